/*
 * Holds the choices of the form and rebuilds its pickers around them. New lists arrive through
 * present, user choices through picker callbacks, and both end in members that chosen reads
 * together with the category box and the description. Brand and supplier pickers are replaced by
 * new widgets when their choice changes, so the choice lives here and not in the picker.
 * Custom-field values are likewise kept by field id and outlive the pickers that show them.
 */
#include "features/product_card/presentation/create/product_characteristics_part.h"

#include <QBoxLayout>
#include <QSet>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/product_card/presentation/create/category_box.h"
#include "features/product_card/presentation/create/description_editor.h"
#include "features/product_card/presentation/create/product_custom_field_select.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"

namespace marvo::product_card {

namespace {

// Empties the layout, including the widgets of layouts nested one level deep. Widgets are deleted
// later because a rebuild may run inside one of their own signals, and hidden now so they do not
// show until then.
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
        // A nested layout is its own layout item, so this one delete frees it as well.
        delete item;
    }
}

}  // namespace

ProductCharacteristicsPart::ProductCharacteristicsPart(Actions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
    auto* pickers = layout::Row{}.spacing(Space::l).into(_pickers).widget();
    auto* fields = layout::Column{}.spacing(Space::l).into(_fieldRows).widget();
    QWidget* optional = nullptr;
    // Without the action both the panel and _addField stay null, so addFieldButton() answers null.
    // The lambda calls the member, since the constructor's argument has been moved from.
    if (_actions.addField) {
        _addField = button(l10n("ADD_FIELD"), ButtonKind::secondary, [this] { _actions.addField(); }, {.width = 200, .height = 48});
        _addField->setObjectName(QStringLiteral("productAddField"));
        auto* subtitle = styledText(l10n("OPTIONAL_FIELD_SUBTITLE"), TextStyle::bodySmall, Tone::hint);
        subtitle->setWordWrap(true);
        optional = layout::Row{layout::Cell{layout::Column{styledText(l10n("OPTIONAL_FIELD_TITLE"), TextStyle::body, Tone::strong),
                                                           subtitle}
                                                .spacing(Space::xxs)
                                                .widget(),
                                            1},
                               _addField}
                       .margins(Space::l)
                       .spacing(Space::l)
                       .widget();
        setSurface(optional, Surface::panel);
    }
    _categories = new CategoryBox;
    _description = new DescriptionEditor;
    layout::Column{
        pickers,
        fields,
        optional,
        _categories,
        layout::Column{styledText(l10n("PRODUCT_DESCRIPTION"), TextStyle::bodySmall, Tone::normal), _description}.spacing(Space::s),
    }.spacing(Space::l).attachTo(this);
    // Both need _pickers, set above; they give the part its pickers before the first present.
    rebuildPicker(Which::brand);
    rebuildPicker(Which::supplier);
}

void ProductCharacteristicsPart::present(const Lists& lists, const Chosen& start) {
    // Compared before the members below are overwritten, or no change would be seen.
    bool pickersChanged = lists.brands.size() != _brands.size() || lists.suppliers.size() != _suppliers.size() ||
                          lists.supplierBusy != _supplierBusy;
    _brands = lists.brands;
    _suppliers = lists.suppliers;
    _supplierBusy = lists.supplierBusy;
    // Must come before rebuildFields, which takes each picker's first value from _fieldValues.
    if (!_seeded) {
        // The form opens with these once, not over what is chosen later.
        _seeded = true;
        _brandChoice = start.brand;
        _supplierChoice = start.supplier;
        _categories->setSelected(QSet<QString>(start.categoryIds.begin(), start.categoryIds.end()));
        _fieldValues = start.fieldValues;
        if (!start.description.isEmpty()) _description->setHtml(start.description);
        pickersChanged = true;
    }
    // A created supplier is chosen once per key. If "7" was adopted and the user then picks "3", a
    // later call that still carries "7" leaves "3" in place. Coming after the seeding, it wins
    // over the starting supplier.
    if (lists.createdSupplier && lists.createdSupplier->key != _adoptedSupplier) {
        _adoptedSupplier = lists.createdSupplier->key;
        _supplierChoice = lists.createdSupplier;
        pickersChanged = true;
    }
    if (pickersChanged) {
        rebuildPicker(Which::brand);
        rebuildPicker(Which::supplier);
    }
    // An unchanged field list keeps its pickers, so whatever the user is doing in one of them is
    // not lost.
    if (lists.customFields != _fieldList) rebuildFields(lists.customFields);
    // Runs on every call, after any rebuild, so new pickers also get their options; a field with
    // no values yet gets an empty list.
    for (auto* picker : _fields) {
        const auto known = lists.customFieldValues.find(picker->fieldId());
        picker->setOptions(known == lists.customFieldValues.end() ? std::vector<Option>{} : known->second,
                           lists.loadingCustomFieldIds.contains(picker->fieldId()));
    }
    _categories->setCategories(lists.categoryTree, false);
}

ProductCharacteristicsPart::Chosen ProductCharacteristicsPart::chosen() const {
    Chosen out;
    out.brand = _brandChoice;
    // A supplier without a key is left out, while a brand without one is handed over: that is how
    // a newly named brand looks.
    if (_supplierChoice && !_supplierChoice->key.isEmpty()) out.supplier = _supplierChoice;
    out.categoryIds = _categories->selectedIds();
    out.fieldValues = _fieldValues;
    out.description = _description->html().value_or(QString());
    return out;
}

void ProductCharacteristicsPart::choose(Which which, std::optional<Option> option) {
    (which == Which::brand ? _brandChoice : _supplierChoice) = std::move(option);
    rebuildPicker(which);
}

// A change of the choice gives a fresh picker that shows the one chosen option.
void ProductCharacteristicsPart::rebuildPicker(Which which) {
    const bool brand = which == Which::brand;
    // A reference to the member, so the assignment at the end updates _brand or _supplier itself.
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
    if (brand && _actions.mayNameBrand) {
        // A brand new to the company is made when the card is created, never sent as a name.
        p.onCreate = [this](const QString& name) { choose(Which::brand, Option{QString(), name.trimmed(), std::nullopt}); };
    } else if (!brand && _actions.createSupplier) {
        p.onCreate = [this](const QString& name) { _actions.createSupplier(name); };
        p.isBusy = _supplierBusy;
    }
    auto* fresh = new MultiSelectableSearch(std::move(p));
    fresh->setObjectName(brand ? QStringLiteral("productBrand") : QStringLiteral("productSupplier"));
    if (picker) {
        // replaceWidget keeps the place and stretch in the row, but the new item has no alignment,
        // so it is set again.
        delete _pickers->replaceWidget(picker, fresh);  // the old widget's layout item is ours
        _pickers->setAlignment(fresh, Qt::AlignTop);
        picker->hide();
        // The old picker may be the one whose callback led here through choose, so it must outlive
        // this call.
        picker->deleteLater();
    } else {
        _pickers->addWidget(fresh, 1, Qt::AlignTop);
    }
    picker = fresh;
}

void ProductCharacteristicsPart::rebuildFields(const std::vector<ProductCustomFieldEntity>& fields) {
    _fieldList = fields;
    dropAll(_fieldRows);
    // The pointers must go along with the widgets, or present and arrange would use deleted
    // objects.
    _fields.clear();
    _pairs.clear();
    QBoxLayout* row = nullptr;
    for (const auto& field : fields) {
        ProductCustomFieldSelect::Params p;
        p.field = field;
        p.value = _fieldValues.contains(field.id) ? _fieldValues.at(field.id) : QString();
        // The callbacks run long after the loop, so they capture a copy of the id and not the
        // field.
        const QString id = field.id;
        p.onChanged = [this, id](const QString& value) { _fieldValues[id] = value; };
        p.onOpen = [this, id] {
            if (_actions.loadFieldValues) _actions.loadFieldValues(id);
        };
        auto* picker = new ProductCustomFieldSelect(std::move(p));
        _fields.push_back(picker);
        // Three fields give a full row and a row with one picker.
        if (!row || row->count() == 2) {
            _fieldRows->addWidget(layout::Row{}.spacing(Space::l).into(row).widget());
            _pairs.push_back(row);
        }
        row->addWidget(picker, 1);
    }
    // The stretch takes the place of the missing second picker, so a lone one keeps half the
    // width. Added only after the loop, it never counts as a picker there.
    if (row && row->count() == 1) row->addStretch(1);
    // New rows start side by side, and no resize need follow, so the direction is set here.
    arrange();
}

void ProductCharacteristicsPart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Pickers stand two abreast where two fit their hints, one above the other otherwise.
void ProductCharacteristicsPart::arrange() {
    // At a width of 760 they stand side by side, at 759 they are stacked.
    const auto direction = width() >= twoAbreast ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    _pickers->setDirection(direction);
    for (QBoxLayout* pair : _pairs) pair->setDirection(direction);
}

}  // namespace marvo::product_card
