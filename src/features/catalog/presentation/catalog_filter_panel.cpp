/*
 * Lets the user narrow the catalogue: the pickers, price bounds, delivery states and free-price
 * choice all edit one copy of the filter, held in _edited. Nothing leaves the panel until a button
 * hands a filter to onApply: Apply passes the copy, Reset passes a default one. Every edit ends in
 * restyleButtons, which weighs the copy against the filter the panel was given and decides which
 * buttons can be pressed.
 */
#include "features/catalog/presentation/catalog_filter_panel.h"

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/number_field_watch.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/text_fields/page_search_bar.h"

namespace marvo {
namespace {

std::vector<Option> optionsOf(const std::vector<CatalogChoice>& choices) {
    std::vector<Option> out;
    out.reserve(choices.size());
    for (const auto& c : choices) out.push_back(Option{c.id, c.name, {}});
    return out;
}

// The chosen ids as their options (an id the lists no longer hold shows as itself).
std::vector<Option> chosenOf(const std::vector<CatalogChoice>& choices, const std::vector<QString>& ids) {
    // The options keep the order of the ids, because a removal comes back as a position and is
    // applied to the id list. With ids 7 and 9 and only 7 listed, as Tea, the field shows Tea and
    // 9.
    std::vector<Option> out;
    for (const auto& id : ids) {
        const auto it = std::find_if(choices.begin(), choices.end(), [&id](const CatalogChoice& c) { return c.id == id; });
        out.push_back(Option{id, it == choices.end() ? id : it->name, {}});
    }
    return out;
}

}  // namespace

// Empty or unreadable text and zero all mean no bound, so typing 0 as the lowest price does not
// narrow the list.
std::optional<double> CatalogFilterPanel::boundOf(const QString& text) {
    const FieldNumber read = ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber);
    if (!read.isNumber() || read.value == 0) return std::nullopt;
    return read.value;
}

// _edited is copied from _p, since params has already been moved from. _p.filter itself is not
// edited afterwards: it is what the edits are compared with.
CatalogFilterPanel::CatalogFilterPanel(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _edited(std::make_shared<CatalogSearchFilter>(_p.filter)) {
    setObjectName(QStringLiteral("catalogFilterPanel"));
    const CatalogFilterChoices& c = _p.choices;
    auto* shops = picker(c.shops, &CatalogSearchFilter::shopIds, "FILTER_SHOP", "FILTER_SHOP_HINT", "catalogFilterShops");
    auto* categories = picker(c.categories, &CatalogSearchFilter::categoryIds, "FILTER_CATEGORY", "FILTER_CATEGORY_HINT",
                              "catalogFilterCategories");
    auto* skus = picker(c.skus, &CatalogSearchFilter::skus, "FILTER_ARTICULE", "FILTER_ARTICULE_HINT", "catalogFilterSkus");
    auto* brands = picker(c.brands, &CatalogSearchFilter::brandIds, "FILTER_BRAND", "FILTER_BRAND_HINT", "catalogFilterBrands");
    auto* suppliers = picker(c.suppliers, &CatalogSearchFilter::supplierIds, "FILTER_SUPPLIER", "FILTER_SUPPLIER_HINT",
                             "catalogFilterSuppliers");
    auto* units = picker(c.units, &CatalogSearchFilter::measurementUnitIds, "FILTER_MEASUREMENT_UNIT",
                         "FILTER_MEASUREMENT_UNIT_HINT", "catalogFilterUnits");
    // Each price range adds its two fields to _bounds, so Apply has six texts to check.
    auto* supply = priceRange(&CatalogSearchFilter::supplyPrice, "FILTER_SUPPLY_PRICE", "catalogFilterSupply");
    auto* retail = priceRange(&CatalogSearchFilter::retailPrice, "FILTER_RETAIL_PRICE", "catalogFilterRetail");
    auto* wholesale = priceRange(&CatalogSearchFilter::wholesalePrice, "FILTER_WHOLESALE_PRICE", "catalogFilterWholesale");
    // Reset does not wait for Apply: it hands over a default filter at once, and leaves _edited
    // and the fields as they are.
    _reset = button(l10n("FILTER_RESET_ALL"), ButtonKind::secondary, [this] {
        if (_p.onApply) _p.onApply(CatalogSearchFilter{});
    });
    _reset->setObjectName(QStringLiteral("catalogFilterResetAll"));
    // The first bound that refuses ends the press, so onApply is not called while such a text
    // stands in a field.
    _apply = button(l10n("FILTER_APPLY"), ButtonKind::primary, [this] {
        // A bound whose text is no amount is said again, never applied as no bound.
        for (auto* bound : _bounds)
            if (bound->refusesAgain()) return;
        if (_p.onApply) _p.onApply(*_edited);
    });
    _apply->setObjectName(QStringLiteral("catalogFilterApply"));
    // Four to a row, so that the panel leaves room for the grid on the smaller till screen.
    const Qt::Alignment top = Qt::AlignTop;
    // Four equal shares, held to the top so that a field shorter than its neighbours stays level
    // with them.
    const auto fourths = [top](QWidget* a, QWidget* b, QWidget* c, QWidget* d) {
        return layout::Row{layout::Cell{a, 1, top}, layout::Cell{b, 1, top}, layout::Cell{c, 1, top},
                           layout::Cell{d, 1, top}}
            .spacing(Space::l);
    };
    layout::Column{
        fourths(shops, categories, skus, brands),
        fourths(suppliers, units, deliveryStates(), freePrice()),
        layout::Row{layout::Cell{supply, 1}, layout::Cell{retail, 1}, layout::Cell{wholesale, 1},
                    layout::Cell{_reset, 0, Qt::AlignBottom}, layout::Cell{_apply, 0, Qt::AlignBottom}}
            .spacing(Space::l),
    }
        .margins(Space::l)
        .spacing(Space::m)
        .attachTo(this);
    setSurface(this, Surface::card);
    // Comes last because it needs both buttons. The copy still equals the given filter here, so
    // Apply starts out disabled.
    restyleButtons();
}

// Ties one multiple-choice field to one id list of the filter. The list is named by a pointer to
// member, so the same code serves shops, categories, articles, brands, suppliers and units, and
// the callbacks look it up in _edited each time they run.
QWidget* CatalogFilterPanel::picker(const std::vector<CatalogChoice>& choices, IdList chosen, const char* label,
                                    const char* hint, const char* name) {
    MultiSelectableSearch::Params p;
    p.label = l10n(label);
    p.hint = l10n(hint);
    p.options = optionsOf(choices);
    p.chosen = chosenOf(choices, (*_edited).*chosen);
    p.onSelect = [this, chosen](const Option& o) {
        auto& ids = (*_edited).*chosen;
        // An id already in the list is not added twice; a new one goes to the end, which keeps the
        // list in the order of picking.
        if (std::find(ids.begin(), ids.end(), o.key) == ids.end()) ids.push_back(o.key);
        restyleButtons();
    };
    p.onRemove = [this, chosen](int index) {
        auto& ids = (*_edited).*chosen;
        // The index is a position among the chosen options, which were filled in the order of the
        // ids. One outside the list is ignored.
        if (index >= 0 && index < int(ids.size())) ids.erase(ids.begin() + index);
        restyleButtons();
    };
    p.onClearAll = [this, chosen] {
        ((*_edited).*chosen).clear();
        restyleButtons();
    };
    auto* search = new MultiSelectableSearch(std::move(p));
    search->setObjectName(QString::fromLatin1(name));
    return search;
}

// Builds the two fields of one range under a shared title. Their object names come from the base
// name: catalogFilterSupply gives catalogFilterSupplyFrom and catalogFilterSupplyTo.
QWidget* CatalogFilterPanel::priceRange(Range range, const char* title, const char* name) {
    const QString base = QString::fromLatin1(name);
    auto* from = bound(range, &CatalogPriceRange::min, "FILTER_FROM", base + QStringLiteral("From"));
    auto* to = bound(range, &CatalogPriceRange::max, "FILTER_TO", base + QStringLiteral("To"));
    return layout::Column{
        styledText(l10n(title), TextStyle::bodySmall, Tone::strong),
        layout::Row{layout::Cell{from, 1}, layout::Cell{to, 1}}.spacing(Space::s),
    }
        .spacing(Space::xs)
        .widget();
}

// One end of a price range: `range` picks the price and `side` its min or max, so both ends share
// this code.
QWidget* CatalogFilterPanel::bound(Range range, std::optional<double> CatalogPriceRange::*side, const char* hint,
                                   const QString& name) {
    CustomTextField::Params p;
    p.hintText = l10n(hint);
    const auto& shown = (*_edited).*range;
    // Text is filled in only when the range exists and this side of it is set; otherwise the field
    // is left to its hint.
    if (shown && (*shown).*side) p.initialValue = ParseExtensions::fieldNumberText(*((*shown).*side));
    p.inputFormatters = {std::make_shared<SumTextInputFormatter>(true)};
    // A typed text keeps the range even when emptied again: the other bound may still hold.
    p.onChanged = [this, range, side](const QString& text) {
        auto& edited = (*_edited).*range;
        // The first edit of an unset range creates it. Typing 5 as the lower bound sets min to 5
        // and leaves max as a new range has it.
        if (!edited) edited = CatalogPriceRange{};
        (*edited).*side = boundOf(text);
        restyleButtons();
    };
    auto* field = new CustomTextField(std::move(p));
    field->setObjectName(name);
    // boundOf turns an unreadable text into no bound, so _edited alone cannot tell it from an
    // empty field. The watch is kept for Apply to ask, and takes the same limit as boundOf so that
    // both judge a text alike.
    _bounds.push_back(new NumberFieldWatch(field, -ParseExtensions::maxFieldNumber));
    return field;
}

// The three delivery states of cards made here, keyed by their names.
QWidget* CatalogFilterPanel::deliveryStates() {
    // Static because the select callback reads this table long after the function has returned;
    // being static, it needs no capture.
    static const std::vector<std::pair<CatalogSyncStatus, const char*>> states{
        {CatalogSyncStatus::synced, "FILTER_SYNC_STATUS_SYNCED"},
        {CatalogSyncStatus::notSynced, "FILTER_SYNC_STATUS_NOT_SYNCED"},
        {CatalogSyncStatus::syncError, "FILTER_SYNC_STATUS_ERROR"}};
    // The key is what follows the first dot in the status's text. The options, the chosen ones and
    // the select callback all use it, so their keys match.
    const auto keyOf = [](CatalogSyncStatus status) { return toText(status).section(QStringLiteral("."), 1); };
    MultiSelectableSearch::Params p;
    p.label = l10n("FILTER_SYNC_STATUS");
    p.hint = l10n("FILTER_SYNC_STATUS_HINT");
    for (const auto& [status, name] : states) p.options.push_back(Option{keyOf(status), l10n(name), {}});
    // The outer loop runs over the filter's statuses, not the table, so the chosen options stand
    // in the order by which onRemove erases.
    for (const CatalogSyncStatus chosen : _edited->syncStatuses)
        for (const auto& [status, name] : states)
            if (status == chosen) p.chosen.push_back(Option{keyOf(status), l10n(name), {}});
    p.onSelect = [this, keyOf](const Option& o) {
        // An option carries only its key, so the status is found again by comparing keys; one
        // already chosen is not added again.
        for (const auto& [status, name] : states) {
            auto& chosen = _edited->syncStatuses;
            if (keyOf(status) == o.key && std::find(chosen.begin(), chosen.end(), status) == chosen.end())
                chosen.push_back(status);
        }
        restyleButtons();
    };
    p.onRemove = [this](int index) {
        auto& chosen = _edited->syncStatuses;
        if (index >= 0 && index < int(chosen.size())) chosen.erase(chosen.begin() + index);
        restyleButtons();
    };
    p.onClearAll = [this] {
        _edited->syncStatuses.clear();
        restyleButtons();
    };
    auto* search = new MultiSelectableSearch(std::move(p));
    search->setObjectName(QStringLiteral("catalogFilterSyncStatuses"));
    return search;
}

// The free-price title with its reset, over a two-sided choice that shows no side while either
// kind of product is listed.
QWidget* CatalogFilterPanel::freePrice() {
    auto* reset = new AppTextButton(l10n("FILTER_RESET"), AppColors::color(AppColors::link), [this] {
        _edited->showFreePrice = ShowFreePrice::all;
        showFreePriceChoice();
        restyleButtons();
    });
    reset->setObjectName(QStringLiteral("catalogFilterFreePriceReset"));
    // An empty holder that stays in the layout, so the choice inside can be replaced without
    // rebuilding the panel. It must exist before showFreePriceChoice, which clears and fills it.
    _freePriceHolder = layout::Column{}.spacing(Space::none).widget();
    showFreePriceChoice();
    return layout::Column{
        layout::Row{styledText(l10n("FILTER_FREE_PRICE"), TextStyle::bodySmall, Tone::strong), layout::stretch, reset},
        _freePriceHolder,
    }
        .spacing(Space::xs)
        .widget();
}

// Draws the choice anew from _edited: the holder is emptied and a new widget put in, so
// _freePriceChoice points to the latest one only.
void CatalogFilterPanel::showFreePriceChoice() {
    layout::clear(_freePriceHolder->layout());
    const ShowFreePrice shown = _edited->showFreePrice;
    PageTabSelection::Params p;
    p.tabs = {l10n("FILTER_OFF"), l10n("FILTER_ON")};
    // Off is tab 0 and on is tab 1; with all, -1 selects neither, which is also how the choice
    // looks after its reset.
    p.selectedIndex = shown == ShowFreePrice::off ? 0 : shown == ShowFreePrice::on ? 1 : -1;
    // Redrawing replaces the very widget whose callback is running, hence the queued call. With
    // the panel as its context, Qt drops the call if the panel is destroyed first.
    p.onTabSelected = [this](int side) {
        // The choice is drawn again after this tap has been handled.
        QMetaObject::invokeMethod(
            this,
            [this, side] {
                _edited->showFreePrice = side == 0 ? ShowFreePrice::off : ShowFreePrice::on;
                showFreePriceChoice();
                restyleButtons();
            },
            Qt::QueuedConnection);
    };
    _freePriceChoice = new PageTabSelection(std::move(p));
    _freePriceChoice->setObjectName(QStringLiteral("catalogFilterFreePrice"));
    _freePriceHolder->layout()->addWidget(_freePriceChoice);
}

// Reset can be pressed while the copy narrows anything, Apply while it differs from the given
// filter. Picking a shop enables Apply; removing that shop again disables it, as the list is back
// to what it was.
void CatalogFilterPanel::restyleButtons() {
    // The button's present parameters are taken and only the disabled flag is changed, so its text
    // and action are kept.
    auto reset = _reset->params();
    reset.isDisabled = !narrowsByFilter(*_edited);
    _reset->setParams(reset);
    auto apply = _apply->params();
    apply.isDisabled = sameNarrowing(*_edited, _p.filter);
    _apply->setParams(apply);
}

}  // namespace marvo
