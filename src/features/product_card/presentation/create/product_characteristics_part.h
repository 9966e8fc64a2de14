#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "features/product_card/presentation/create/create_product_bloc.h"

class QBoxLayout;
class QTextEdit;

namespace marvo {
class MultiSelectableSearch;
}

namespace marvo::product_card {

class CategoryBox;
class ProductCustomFieldSelect;

// The card's characteristics in the full layout: brand and supplier pickers, one picker per custom
// field, the category box and the description. What is chosen here is the form's input; the
// lists come from the controller's state.
class ProductCharacteristicsPart : public QWidget {
public:
    struct Actions {
        std::function<void(const QString&)> createSupplier;
        std::function<void(const QString&)> loadFieldValues;
    };
    explicit ProductCharacteristicsPart(Actions actions, QWidget* parent = nullptr);

    void present(const CreateProductState& state);
    // Writes the chosen brand, supplier, custom-field values, categories and description.
    void fill(CreateProductSubmitted& event) const;

    [[nodiscard]] MultiSelectableSearch* brandPicker() const { return _brand; }
    [[nodiscard]] MultiSelectableSearch* supplierPicker() const { return _supplier; }
    [[nodiscard]] std::vector<ProductCustomFieldSelect*> fieldPickers() const { return _fields; }
    [[nodiscard]] CategoryBox* categoryBox() const { return _categories; }
    [[nodiscard]] QTextEdit* description() const { return _description; }

private:
    enum class Which { brand, supplier };
    void choose(Which which, std::optional<Option> option);
    void rebuildPicker(Which which);
    void rebuildFields(const std::vector<ProductCustomFieldEntity>& fields);

    Actions _actions;
    bool _seeded = false;
    std::vector<Option> _brands, _suppliers;
    std::optional<Option> _brandChoice, _supplierChoice;
    std::optional<QString> _adoptedSupplier;
    bool _supplierBusy = false;
    std::vector<ProductCustomFieldEntity> _fieldList;
    std::map<QString, QString> _fieldValues;
    QBoxLayout* _pickers = nullptr;
    QBoxLayout* _fieldRows = nullptr;
    MultiSelectableSearch* _brand = nullptr;
    MultiSelectableSearch* _supplier = nullptr;
    std::vector<ProductCustomFieldSelect*> _fields;
    CategoryBox* _categories = nullptr;
    QTextEdit* _description = nullptr;
};

}  // namespace marvo::product_card
