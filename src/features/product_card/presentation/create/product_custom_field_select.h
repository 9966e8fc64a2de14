#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/product_card/domain/entities/product_card_entities.h"
#include "features/product_card/presentation/create/custom_field_choices.h"
#include "shared/domain/option.h"

class QLabel;

namespace marvo {
class CustomButton;
class CustomTextField;
template <typename T>
class SearchFieldWithOverlay;
}  // namespace marvo

namespace marvo::product_card {

// The picker of one custom field's value: a type-ahead over the values the owner knows for the
// field and those typed here, the chosen value as a chip with a clear mark. The owner hears of
// every change ("" when cleared) and is asked once, on the first focus, to load the values.
class ProductCustomFieldSelect : public QWidget {
public:
    struct Params {
        ProductCustomFieldEntity field;
        QString value;  // read once, when the picker is made
        std::function<void(const QString&)> onChanged;
        std::function<void()> onOpen;
    };
    explicit ProductCustomFieldSelect(Params params, QWidget* parent = nullptr);

    // The owner's values for the field and whether they are being loaded.
    void setOptions(std::vector<Option> options, bool loading);

    void acceptValue(const QString& text);
    void clearSelection();

    [[nodiscard]] const QString& fieldId() const { return _p.field.id; }
    [[nodiscard]] QString value() const { return _choices.selected().value_or(QString()); }
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] SearchFieldWithOverlay<Option>* search() const { return _search; }
    [[nodiscard]] CustomButton* clearButton() const { return _clear; }

private:
    void redraw();

    Params _p;
    CustomFieldChoices _choices;
    std::vector<Option> _options;
    bool _loading = false;
    bool _asked = false;
    CustomTextField* _field = nullptr;
    SearchFieldWithOverlay<Option>* _search = nullptr;
    QWidget* _chip = nullptr;
    QLabel* _chipText = nullptr;
    CustomButton* _clear = nullptr;
    QLabel* _arrow = nullptr;
};

}  // namespace marvo::product_card
