/*
 * Edits a private copy of the debt filter and hands it out on request. The pickers and fields
 * write each choice straight into the shared copy behind _edited and then call restyleReset, which
 * enables Reset as long as something is chosen. Apply first asks both amount fields whether their
 * text is refused and only then passes the copy to onApply; Reset passes a default filter instead.
 * restyleReset works on _reset, so that button has to exist before a choice can change.
 */
#include "features/debts/presentation/widgets/debt_filter_panel.h"

#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/text_fields/number_field_watch.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo::debts {
namespace {

// One pattern for reading, showing and writing the day. The filter stores the day as text, so a
// different pattern in one of these places would break the way back into the picker.
const QString dayPattern = QStringLiteral("dd.MM.yyyy");

// Missing or blank text means that no day is chosen and never reaches the parser.
std::optional<QDateTime> repaymentDay(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return ParseExtensions::getDateTimeUsing(text, dayPattern);
}

}  // namespace

// A value of 1500.0 becomes the integer Num 1500, while 12.5 stays a floating Num. Text that does
// not read as a number gives no bound.
std::optional<Num> ClientDebtFilter::boundOf(const QString& text) {
    // The lower limit is the negative maximum, so bounds below zero are accepted.
    const FieldNumber read = ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber);
    if (!read.isNumber()) return std::nullopt;
    // A whole amount stays whole (within the range it is exact as a 64-bit integer).
    if (read.value == std::trunc(read.value)) return Num(static_cast<long long>(read.value));
    return Num(read.value);
}

// _p is declared before _edited and therefore filled first, which the copy of _p.filter relies on.
// Copying the whole filter also carries along the parts this panel offers no field for.
ClientDebtFilter::ClientDebtFilter(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _edited(std::make_shared<ClientDebtsFilterEntity>(_p.filter)) {
    setObjectName(QStringLiteral("debtFilterPanel"));
    auto* shops = multiPicker(_p.choices.shops, &ClientDebtsFilterEntity::selectedShops, "FILTER_SHOP", "FILTER_SHOP_HINT");
    auto* payments = multiPicker(_p.choices.paymentTypes, &ClientDebtsFilterEntity::selectedPayments, "DEBT_PAYMENT_TYPE",
                                 "DEBT_PAYMENT_TYPE_HINT");
    // sumField also registers each field in _bounds, so the order of these two calls is the order
    // in which Apply checks them. It stops at the first refusal, so the lower bound speaks first.
    auto* from = sumField("FILTER_FROM", &ClientDebtsFilterEntity::sumFrom, "debtFilterSumFrom");
    auto* to = sumField("FILTER_TO", &ClientDebtsFilterEntity::sumTo, "debtFilterSumTo");
    // Only the owner is told: the working copy and the fields of this panel are not touched here.
    _reset = button(l10n("FILTER_RESET"), ButtonKind::secondary, [this] {
        if (_p.onApply) _p.onApply(ClientDebtsFilterEntity{});
    });
    _reset->setObjectName(QStringLiteral("debtFilterReset"));
    auto* apply = button(l10n("APPLY"), ButtonKind::primary, [this] {
        // A bound whose text is no amount is said again, never applied as no bound.
        for (auto* bound : _bounds)
            if (bound->refusesAgain()) return;
        // onApply takes the filter by value, so later edits in the panel do not reach the one
        // already applied.
        if (_p.onApply) _p.onApply(*_edited);
    });
    apply->setObjectName(QStringLiteral("debtFilterApply"));
    layout::Column{
        layout::Row{layout::Cell{shops, 1}, layout::Cell{payments, 1}}.spacing(Space::l),
        styledText(l10n("DEBT_AMOUNT"), TextStyle::bodySmall, Tone::strong),
        layout::Row{layout::Cell{from, 1}, layout::Cell{to, 1}}.spacing(Space::l),
        layout::Row{layout::Cell{customerPicker(), 1}, layout::Cell{sellerPicker(), 1}}.spacing(Space::l),
        styledText(l10n("DEBT_REPAYMENT_DATE"), TextStyle::bodySmall, Tone::strong),
        layout::Row{layout::Cell{datePicker(), 1}, layout::stretch, _reset, apply}.spacing(Space::l),
    }
        .margins(Space::l)
        .spacing(Space::m)
        .attachTo(this);
    setSurface(this, Surface::card);
    // Sets the first state of Reset: a panel opened on a filter with choices starts with the
    // button enabled.
    restyleReset();
}

// The member pointer selects which list of the filter is edited, so one function serves shops and
// payment types. The getter's explicit reference return type matters: without it the lambda would
// return a copy, and the picker's changes would never arrive in _edited.
QWidget* ClientDebtFilter::multiPicker(std::vector<Option> options, std::vector<Option> ClientDebtsFilterEntity::*chosen,
                                       const char* label, const char* hint) {
    // The picker keeps its own chips; the copy follows every change.
    return MultiSelectableSearch::editing(
        l10n(label), l10n(hint), std::move(options), [this, chosen]() -> std::vector<Option>& { return (*_edited).*chosen; },
        [this] { restyleReset(); });
}

QWidget* ClientDebtFilter::sumField(const char* label, std::optional<Num> ClientDebtsFilterEntity::*bound, const char* name) {
    CustomTextField::Params p;
    p.label = l10n(label);
    const auto& value = (*_edited).*bound;
    p.initialValue = value ? ParseExtensions::fieldNumberText(value->toDouble()) : QString();
    // The argument true lets a minus through, in line with the negative lower limit used by
    // boundOf and the watch below.
    p.inputFormatters = {std::make_shared<SumTextInputFormatter>(true)};
    // Runs on every change, so the stored bound is dropped while the text is no number, and Reset
    // follows at once.
    p.onChanged = [this, bound](const QString& text) {
        (*_edited).*bound = boundOf(text);
        restyleReset();
    };
    auto* field = new CustomTextField(std::move(p));
    field->setObjectName(QString::fromLatin1(name));
    // Uses the same lower limit as boundOf. If the two differed, a field could pass the check in
    // Apply while its bound had been read as none.
    _bounds.push_back(new NumberFieldWatch(field, -ParseExtensions::maxFieldNumber));
    return field;
}

// The filter keeps the customer as a key and a name, but the search works with customer entities,
// so the choice is converted in both directions.
QWidget* ClientDebtFilter::customerPicker() {
    std::optional<CustomerEntity> initial;
    // An option with an empty key counts as no customer, and the search starts blank.
    if (const auto& c = _edited->selectedClient; c && !c->key.isEmpty()) {
        initial = CustomerEntity{};
        initial->id = c->key;
        // The option holds only the joined name, so all of it goes into firstName and lastName
        // stays unset.
        initial->firstName = c->name;
    }
    auto* search = new CustomerSearch({.initial = initial,
                                       .hint = l10n("DEBT_CLIENT_HINT"),
                                       .label = l10n("DEBT_CLIENT"),
                                       .search = _p.customers,
                                       .onSelect =
                                           [this](const CustomerEntity& c) {
                                               // First and last name are joined with a blank into
                                               // the option's name, which is the text a reopened
                                               // panel starts from.
                                               _edited->selectedClient = Option{
                                                   c.id.value_or(QString()),
                                                   c.firstName.value_or(QString()) + u' ' + c.lastName.value_or(QString()),
                                                   {}};
                                               restyleReset();
                                           },
                                       .onCleared =
                                           [this] {
                                               _edited->selectedClient.reset();
                                               restyleReset();
                                           }});
    search->setObjectName(QStringLiteral("debtFilterCustomer"));
    return search;
}

// Sellers are options in the list and in the filter alike, so the choice is stored without
// conversion.
QWidget* ClientDebtFilter::sellerPicker() {
    SearchOption::Params p;
    p.label = l10n("DEBT_USER");
    p.hint = l10n("DEBT_USER_HINT");
    p.options = _p.choices.sellers;
    p.initial = _edited->selectedSeller;
    p.onSelect = [this](const Option& o) {
        _edited->selectedSeller = o;
        restyleReset();
    };
    p.onClear = [this] {
        _edited->selectedSeller.reset();
        restyleReset();
    };
    return new SearchOption(std::move(p));
}

QWidget* ClientDebtFilter::datePicker() {
    // A QDateTime that was never set is invalid; the clock is then read once, and both date limits
    // are counted from that one moment.
    const QDateTime now = _p.now.isValid() ? _p.now : QDateTime::currentDateTime();
    auto* picker = new DateSelectOverlay({.mode = DateSelectMode::single,
                                          .hint = l10n("DEBT_DATE_HINT"),
                                          .date = repaymentDay(_edited->redumptionDate),
                                          .onChanged =
                                              [this](std::optional<QDateTime> day) {
                                                  // An incomplete or unreadable text is no day.
                                                  _edited->redumptionDate =
                                                      day ? std::optional(day->toString(dayPattern)) : std::nullopt;
                                                  restyleReset();
                                              },
                                          .format = dayPattern,
                                          .minDate = now.addDays(-1000),
                                          .maxDate = now.addDays(1000)});
    picker->setObjectName(QStringLiteral("debtFilterDate"));
    return picker;
}

// Looks only at what this panel can edit; other parts of the filter do not enable Reset. The
// bounds are tested for presence, not value, so a bound of 0 counts as a choice.
void ClientDebtFilter::restyleReset() {
    const auto& f = *_edited;
    const bool any = !f.selectedShops.empty() || !f.selectedPayments.empty() || f.sumFrom || f.sumTo || f.selectedSeller ||
                     f.selectedClient || f.redumptionDate;
    auto p = _reset->params();
    p.isDisabled = !any;
    _reset->setParams(p);
}

}  // namespace marvo::debts
