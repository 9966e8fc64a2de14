#include "features/product_card/presentation/create/product_characteristics_part.h"

#include <QBoxLayout>
#include <QSet>
#include <QTextEdit>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/product_card/presentation/create/category_box.h"
#include "features/product_card/presentation/create/product_custom_field_select.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"

namespace marvo::product_card {

namespace {

void dropAll(QBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (child->widget()) {
                    child->widget()->hide();
                    child->widget()->deleteLater();
                }
                delete child;
            }
        }
        delete item;
    }
}

}  // namespace

ProductCharacteristicsPart::ProductCharacteristicsPart(Actions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
    auto* pickers = layout::Row{}.spacing(Space::l).into(_pickers).widget();
    auto* fields = layout::Column{}.spacing(Space::l).into(_fieldRows).widget();
    _categories = new CategoryBox;
    _description = new QTextEdit;
    _description->setAcceptRichText(false);
    _description->setMinimumHeight(120);
    layout::Column{
        pickers,
        fields,
        _categories,
        layout::Column{styledText(l10n("PRODUCT_DESCRIPTION"), TextStyle::bodySmall, Tone::normal), _description}.spacing(Space::s),
    }.spacing(Space::l).attachTo(this);
    rebuildPicker(Which::brand);
    rebuildPicker(Which::supplier);
}

void ProductCharacteristicsPart::present(const CreateProductState& state) {
    if (state.status == CreateProductStatus::loading) return;
    bool pickersChanged = state.brands.size() != _brands.size() || state.suppliers.size() != _suppliers.size() ||
                          state.supplierInProgress != _supplierBusy;
    _brands = state.brands;
    _suppliers = state.suppliers;
    _supplierBusy = state.supplierInProgress;
    if (!_seeded) {
        // The registry's record fills the form once, not over what is chosen later.
        _seeded = true;
        _brandChoice = state.draft.brand;
        QSet<QString> categories;
        for (const auto& c : state.draft.categories)
            if (!c.key.isEmpty()) categories.insert(c.key);
        _categories->setSelected(categories);
        for (const auto& [systemName, value] : {std::pair{QStringLiteral("CLASS_CODE"), state.draft.ikpu},
                                                std::pair{QStringLiteral("PACKAGE_CODE_OFD"), state.draft.packageCode}})
            for (const auto& f : state.customFields)
                if (value && f.systemName == systemName) _fieldValues[f.id] = value->trimmed();
        pickersChanged = true;
    }
    if (state.createdSupplier && state.createdSupplier->key != _adoptedSupplier) {
        _adoptedSupplier = state.createdSupplier->key;
        _supplierChoice = state.createdSupplier;
        pickersChanged = true;
    }
    if (pickersChanged) {
        rebuildPicker(Which::brand);
        rebuildPicker(Which::supplier);
    }
    if (state.customFields != _fieldList) rebuildFields(state.customFields);
    for (auto* picker : _fields) {
        const auto known = state.customFieldValues.find(picker->fieldId());
        picker->setOptions(known == state.customFieldValues.end() ? std::vector<Option>{} : known->second,
                           state.loadingCustomFieldIds.contains(picker->fieldId()));
    }
    _categories->setCategories(state.categoryTree, false);
}

void ProductCharacteristicsPart::fill(CreateProductSubmitted& event) const {
    if (_brandChoice) {
        event.brandKey = _brandChoice->key;
        event.brandName = _brandChoice->name;
    }
    if (_supplierChoice && !_supplierChoice->key.isEmpty()) event.supplierKey = _supplierChoice->key;
    event.categoryIds = _categories->selectedIds();
    event.customFieldValues = _fieldValues;
    event.description = _description->toPlainText().trimmed().isEmpty() ? QString() : _description->toPlainText();
}

void ProductCharacteristicsPart::choose(Which which, std::optional<Option> option) {
    (which == Which::brand ? _brandChoice : _supplierChoice) = std::move(option);
    rebuildPicker(which);
}

// A change of the choice gives a fresh picker that shows the one chosen option.
void ProductCharacteristicsPart::rebuildPicker(Which which) {
    const bool brand = which == Which::brand;
    MultiSelectableSearch*& picker = brand ? _brand : _supplier;
    const std::optional<Option>& choice = brand ? _brandChoice : _supplierChoice;
    MultiSelectableSearch::Params p;
    p.label = l10n(brand ? "BRAND" : "SUPPLIER");
    p.hint = l10n(brand ? "ENTER_BRAND" : "ENTER_SUPPLIER");
    p.options = brand ? _brands : _suppliers;
    if (choice) p.chosen = {*choice};
    p.onSelect = [this, which](const Option& o) { choose(which, o); };
    p.onRemove = [this, which](int) { choose(which, std::nullopt); };
    p.onClearAll = [this, which] { choose(which, std::nullopt); };
    if (brand) {
        // A brand new to the company is made when the card is created, never sent as a name.
        p.onCreate = [this](const QString& name) { choose(Which::brand, Option{QString(), name.trimmed(), std::nullopt}); };
    } else {
        p.onCreate = [this](const QString& name) {
            if (_actions.createSupplier) _actions.createSupplier(name);
        };
        p.isBusy = _supplierBusy;
    }
    auto* fresh = new MultiSelectableSearch(std::move(p));
    fresh->setObjectName(brand ? QStringLiteral("productBrand") : QStringLiteral("productSupplier"));
    if (picker) {
        delete _pickers->replaceWidget(picker, fresh);  // the old widget's layout item is ours
        _pickers->setAlignment(fresh, Qt::AlignTop);
        picker->hide();
        picker->deleteLater();
    } else {
        _pickers->addWidget(fresh, 1, Qt::AlignTop);
    }
    picker = fresh;
}

void ProductCharacteristicsPart::rebuildFields(const std::vector<ProductCustomFieldEntity>& fields) {
    _fieldList = fields;
    dropAll(_fieldRows);
    _fields.clear();
    QBoxLayout* row = nullptr;
    for (const auto& field : fields) {
        ProductCustomFieldSelect::Params p;
        p.field = field;
        p.value = _fieldValues.contains(field.id) ? _fieldValues.at(field.id) : QString();
        const QString id = field.id;
        p.onChanged = [this, id](const QString& value) { _fieldValues[id] = value; };
        p.onOpen = [this, id] {
            if (_actions.loadFieldValues) _actions.loadFieldValues(id);
        };
        auto* picker = new ProductCustomFieldSelect(std::move(p));
        _fields.push_back(picker);
        if (!row || row->count() == 2) {
            _fieldRows->addWidget(layout::Row{}.spacing(Space::l).into(row).widget());
        }
        row->addWidget(picker, 1);
    }
    if (row && row->count() == 1) row->addStretch(1);
}

}  // namespace marvo::product_card
