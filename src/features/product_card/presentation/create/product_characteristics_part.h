#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <set>

#include "features/product_card/domain/entities/product_card_entities.h"
#include "shared/domain/option.h"

class QBoxLayout;

namespace marvo {
class MultiSelectableSearch;
}

namespace marvo::product_card {

class CategoryBox;
class DescriptionEditor;
class ProductCustomFieldSelect;

// The card's characteristics in the full layout: brand and supplier pickers, one picker per custom
// field, the category box and the description. What is chosen here is the form's input; the
// lists come from the controller's state.
class ProductCharacteristicsPart : public QWidget {
public:
    struct Actions {
        std::function<void(const QString&)> createSupplier;  // none: no supplier is made here
        bool mayNameBrand = false;  // a brand typed that matches none is made with the card
        std::function<void(const QString&)> loadFieldValues;
        std::function<void()> addField;  // none: no field is made here
    };
    // The lists the pickers offer, from the controller's state.
    struct Lists {
        std::vector<Option> brands, suppliers;
        bool supplierBusy = false;
        std::optional<Option> createdSupplier;  // chosen once it comes
        std::vector<ProductCustomFieldEntity> customFields;
        std::map<QString, std::vector<Option>> customFieldValues;
        std::set<QString> loadingCustomFieldIds;
        std::vector<CategoryNodeEntity> categoryTree;
    };
    // What the form holds: the values it opens with, and what it hands over.
    struct Chosen {
        std::optional<Option> brand, supplier;
        std::vector<QString> categoryIds;
        std::map<QString, QString> fieldValues;  // by custom-field id
        QString description;
    };
    explicit ProductCharacteristicsPart(Actions actions, QWidget* parent = nullptr);

    // The first call also fills the form with `start`; later ones only update the lists.
    void present(const Lists& lists, const Chosen& start);
    [[nodiscard]] Chosen chosen() const;

    [[nodiscard]] MultiSelectableSearch* brandPicker() const { return _brand; }
    [[nodiscard]] MultiSelectableSearch* supplierPicker() const { return _supplier; }
    [[nodiscard]] std::vector<ProductCustomFieldSelect*> fieldPickers() const { return _fields; }
    [[nodiscard]] CategoryBox* categoryBox() const { return _categories; }
    [[nodiscard]] DescriptionEditor* description() const { return _description; }
    [[nodiscard]] QWidget* addFieldButton() const { return _addField; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int twoAbreast = 760;
    enum class Which { brand, supplier };
    void arrange();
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
    std::vector<QBoxLayout*> _pairs;  // the custom-field pickers, two a row
    MultiSelectableSearch* _brand = nullptr;
    MultiSelectableSearch* _supplier = nullptr;
    std::vector<ProductCustomFieldSelect*> _fields;
    CategoryBox* _categories = nullptr;
    DescriptionEditor* _description = nullptr;
    QWidget* _addField = nullptr;
};

}  // namespace marvo::product_card
