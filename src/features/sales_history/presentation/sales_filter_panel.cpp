/*
 * Builds the filter form so that every control writes into one working FilterModel, held in
 * _edited. The helpers take a pointer to member, which lets one function serve both sums and
 * another both user pickers. Each edit ends in restyleReset, which derives the look of Reset and
 * of the fiscal kind buttons from the model. Nothing leaves the panel until Apply passes a copy of
 * the model to onApply, or Reset passes a default one. The buttons must exist before restyleReset
 * first runs, because it uses _reset without a check.
 */
#include "features/sales_history/presentation/sales_filter_panel.h"

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/text_fields/number_field_watch.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo::sales_history {
namespace {

// A missing id or name becomes an empty string, so the list keeps one option for each item, in the
// same order.
template <typename T>
std::vector<Option> optionsOf(const std::vector<T>& items) {
    std::vector<Option> out;
    for (const T& item : items) out.push_back(Option{item.id.value_or(QString()), item.name.value_or(QString()), {}});
    return out;
}

}  // namespace

std::optional<double> SalesFilterPanel::boundOf(const QString& text) {
    // The negated maximum is also the limit given to the watch in sumField. The two must agree, or
    // Apply could let through a text that is read here as no bound.
    const FieldNumber read = ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber);
    return read.isNumber() ? std::optional(read.value) : std::nullopt;
}

// _edited is filled from _p.filter, not from params, which has been moved from by then. This
// relies on _p being declared before _edited.
SalesFilterPanel::SalesFilterPanel(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _edited(std::make_shared<FilterModel>(_p.filter)) {
    setObjectName(QStringLiteral("salesFilterPanel"));
    // The null pointer also picks the layout below. Shops already in the filter stay in the
    // working copy even when no picker shows them.
    QWidget* shops = _p.chooseShops ? multiPicker(optionsOf(_p.shops), &FilterModel::selectedShops, "FILTER_SHOP", "FILTER_SHOP_HINT")
                                    : nullptr;
    QWidget* payments = multiPicker(optionsOf(_p.paymentTypes), &FilterModel::selectedPayments, "ALL_SALES_FILTER_PAYMENT_TYPE",
                              "ALL_SALES_FILTER_PAYMENT_TYPE_HINT");
    // From is created before To, and Apply asks the watches in that order.
    auto* from = sumField("FILTER_FROM", &FilterModel::sumFrom);
    from->setObjectName(QStringLiteral("salesFilterSumFrom"));
    auto* to = sumField("FILTER_TO", &FilterModel::sumTo);
    auto* seller = userPicker("ALL_SALES_FILTER_SELLER", "ALL_SALES_FILTER_SELLER_HINT", &FilterModel::selectedSeller);
    auto* cashier = userPicker("ALL_SALES_FILTER_CASHIER", "ALL_SALES_FILTER_CASHIER_HINT", &FilterModel::selectedCashier);
    // Only the callback gets the empty filter; _edited and the controls here are left as they are.
    _reset = button(l10n("FILTER_RESET"), ButtonKind::secondary, [this] {
        if (_p.onApply) _p.onApply(FilterModel{});
    });
    _reset->setObjectName(QStringLiteral("salesFilterReset"));
    // The first bound that refuses ends the press, so one field at most complains each time.
    // onApply takes the filter by value, so later edits in this panel do not reach what was
    // applied.
    auto* apply = button(l10n("APPLY"), ButtonKind::primary, [this] {
        // A bound whose text is no amount is said again, never applied as no bound.
        for (auto* bound : _bounds)
            if (bound->refusesAgain()) return;
        if (_p.onApply) _p.onApply(*_edited);
    });
    apply->setObjectName(QStringLiteral("salesFilterApply"));
    auto* sumTitle = styledText(l10n("ALL_SALES_FILTER_RECEIPT_SUM"), TextStyle::bodySmall, Tone::strong);
    auto* buttons = layout::Row{transactionTypeRow(), layout::stretch, _reset, apply}.spacing(Space::l).widget();
    if (shops) {
        // Four pickers in one row are too narrow for their hints at the smallest window: three
        // share the first row, the cashier opens the second beside the receipt total's range.
        auto* sum = layout::Column{sumTitle, layout::Row{layout::Cell{from, 1}, layout::Cell{to, 1}}.spacing(Space::l)}
                        .spacing(Space::m)
                        .widget();
        // The weights 1 and 2 put the cashier roughly under the first picker and the range under
        // the other two. The sum column has a title on top, hence the bottom alignment of the
        // cashier.
        layout::Column{
            layout::Row{layout::Cell{shops, 1}, layout::Cell{payments, 1}, layout::Cell{seller, 1}}.spacing(Space::l),
            layout::Row{layout::Cell{cashier, 1, Qt::AlignBottom}, layout::Cell{sum, 2}}.spacing(Space::l),
            buttons,
        }
            .margins(Space::l)
            .spacing(Space::m)
            .attachTo(this);
    } else {
        layout::Column{
            layout::Row{layout::Cell{payments, 1}, layout::Cell{seller, 1}, layout::Cell{cashier, 1}}.spacing(Space::l),
            sumTitle,
            layout::Row{layout::Cell{from, 1}, layout::Cell{to, 1}, layout::stretch}.spacing(Space::l),
            buttons,
        }
            .margins(Space::l)
            .spacing(Space::m)
            .attachTo(this);
    }
    setSurface(this, Surface::card);
    // An already applied filter must show at once: with a seller set, Reset starts enabled.
    restyleReset();
}

// The picker is given a way to reach the model's own vector, so its changes need no copying back
// and the callback only restyles. Both lambdas hold this, so the picker must not outlive the
// panel.
QWidget* SalesFilterPanel::multiPicker(std::vector<Option> options, std::vector<Option> FilterModel::*chosen,
                                       const char* label, const char* hint) {
    // The picker keeps its own chips; the copy follows every change.
    return MultiSelectableSearch::editing(
        l10n(label), l10n(hint), std::move(options), [this, chosen]() -> std::vector<Option>& { return (*_edited).*chosen; },
        [this] { restyleReset(); });
}

CustomTextField* SalesFilterPanel::sumField(const char* label, std::optional<double> FilterModel::*bound) {
    CustomTextField::Params p;
    p.label = l10n(label);
    p.initialValue = (*_edited).*bound ? ParseExtensions::fieldNumberText(*((*_edited).*bound)) : QString();
    // The model follows each keystroke. Typing 12 stores 12; a letter after it turns the bound
    // back into none at once, and only the watch then keeps Apply from going ahead.
    p.onChanged = [this, bound](const QString& text) {
        (*_edited).*bound = boundOf(text);
        restyleReset();
    };
    auto* field = new CustomTextField(std::move(p));
    // Apply checks just the fields listed in _bounds, so a new sum field has to be added here too.
    _bounds.push_back(new NumberFieldWatch(field, -ParseExtensions::maxFieldNumber));
    return field;
}

QWidget* SalesFilterPanel::userPicker(const char* label, const char* hint, std::optional<Option> FilterModel::*chosen) {
    SearchOption::Params p;
    p.label = l10n(label);
    p.hint = l10n(hint);
    p.options = optionsOf(_p.users);
    p.initial = (*_edited).*chosen;
    p.onSelect = [this, chosen](const Option& o) {
        (*_edited).*chosen = o;
        restyleReset();
    };
    // Clearing empties the optional instead of storing a blank Option, since restyleReset counts
    // any held value as a choice.
    p.onClear = [this, chosen] {
        ((*_edited).*chosen).reset();
        restyleReset();
    };
    return new SearchOption(std::move(p));
}

QWidget* SalesFilterPanel::transactionTypeRow() {
    // The order must match the table in restyleReset, which pairs buttons and kinds by index.
    const std::pair<const char*, std::optional<TransactionType>> kinds[] = {
        {"ALL_SALES_ALL", std::nullopt},
        {"ALL_SALES_FILTER_EPOS", TransactionType::epos},
        {"ALL_SALES_FILTER_NON_EPOS", TransactionType::nonEpos}};
    QBoxLayout* row = nullptr;
    auto* holder = layout::Row{}.spacing(Space::s).into(row).widget();
    for (const auto& [key, kind] : kinds) {
        // The kind is copied into the handler because the table is local and gone by the first
        // click.
        auto* b = button(l10n(key), ButtonKind::secondary, [this, kind = kind] {
            _edited->transactionType = kind;
            restyleReset();
        });
        _kinds.push_back(b);
        row->addWidget(b);
    }
    return holder;
}

void SalesFilterPanel::restyleReset() {
    // The sums are tested for presence, not value, so a bound of 0 also enables Reset.
    const FilterModel& f = *_edited;
    // The fiscal kind alone is no reason to reset.
    const bool any = !f.selectedShops.empty() || !f.selectedPayments.empty() || f.selectedSeller || f.selectedCashier ||
                     f.sumFrom || f.sumTo;
    // The parameters are read, changed in one place and written back, so that the label and the
    // handler survive.
    auto p = _reset->params();
    p.isDisabled = !any;
    _reset->setParams(p);
    // With nonEpos chosen, the button at index 2 becomes primary and the other two secondary; no
    // kind at all matches index 0.
    const std::optional<TransactionType> kinds[] = {std::nullopt, TransactionType::epos, TransactionType::nonEpos};
    for (std::size_t i = 0; i < _kinds.size(); ++i) {
        auto kp = _kinds[i]->params();
        applyButtonKind(kp, f.transactionType == kinds[i] ? ButtonKind::primary : ButtonKind::secondary);
        _kinds[i]->setParams(kp);
    }
}

}  // namespace marvo::sales_history
