/*
 * Shows the form for editing a debt and passes what the user does to the controller as events. The
 * constructor builds the widgets from the controller's first state, asks for a fresh load and then
 * starts the page; from there render brings title, seller list, payments and the save button in
 * line with each state. Online the form has two sections behind a switch, offline only the
 * details. Back and cancel go through askToLeave, while a successful save closes the sheet from
 * onEffect. showDebtEditingSheet answers true only for such a save.
 */
#include "features/debts/presentation/debt_editing_sheet.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/debts/presentation/widgets/debt_repayment_payments.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo::debts {

namespace {

// Day, month and year as the date field shows and reads them.
constexpr auto dayPattern = "dd.MM.yyyy";
// The last day that can be chosen, counted from today and included. Opened on 10.03.2025, the form
// takes days up to 10.03.2026. The picker's limits and the check in its callback both use it.
constexpr int daysAhead = 365;

// Keeps the order of the users. A missing id or name becomes an empty string, so no user is left
// out.
std::vector<Option> sellerOptions(const std::vector<UserEntity>& users) {
    std::vector<Option> out;
    for (const auto& u : users) out.push_back({u.id.value_or(QString()), u.name.value_or(QString()), std::nullopt});
    return out;
}

// No seller gives no option, which leaves the field without a choice.
std::optional<Option> sellerOption(const std::optional<ClientDebtCreatedBy>& seller) {
    if (!seller) return std::nullopt;
    return Option{seller->id.value_or(QString()), seller->name.value_or(QString()), std::nullopt};
}

}  // namespace

DebtEditingSheet::DebtEditingSheet(std::shared_ptr<DebtEditingBloc> bloc, QDateTime now, QString currency, QWidget* parent)
    : Page(std::move(bloc), parent), _now(std::move(now)) {
    setObjectName(QStringLiteral("DebtEditingSheet"));
    CircularButton::Params back;
    // Run in _tasks because the question outlives the tap; the destructor ends whatever is still
    // waiting there.
    back.onTap = [this] { _tasks.start(askToLeave(), QStringLiteral("DebtEditingSheet: leave")); };
    CustomTextField::Params comment;
    comment.label = l10n("DEBT_COMMENT");
    comment.hintText = l10n("DEBT_COMMENT_HINT");
    comment.onChanged = [this](const QString& text) { controller().add(SetNewCommentToDebtEvent{text}); };
    _comment = new CustomTextField(comment);
    _comment->setObjectName(QStringLiteral("debtEditComment"));
    SearchOption::Params seller;
    seller.label = l10n("DEBT_SELLER");
    seller.hint = l10n("DEBT_SELLER_HINT");
    // Only the present seller is known here. The list to choose from is set by render once the
    // users have been read.
    seller.initial = sellerOption(controller().state().seller);
    seller.enabled = controller().state().sellerEditable();
    seller.onSelect = [this](const Option& o) {
        controller().add(SetNewSellerToDebtEvent{ClientDebtCreatedBy{o.key, o.name, o.name, QString()}});
    };
    // Clearing sends an empty seller, which the controller stores as none; the next offline save
    // then writes the debt without one.
    seller.onClear = [this] { controller().add(SetNewSellerToDebtEvent{std::nullopt}); };
    _seller = new SearchOption(seller);
    _seller->setObjectName(QStringLiteral("debtEditSeller"));
    _title = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _mode = styledText(QString(), TextStyle::bodySmall, Tone::hint);
    _mode->setWordWrap(true);
    _save = button(l10n("DEBT_SAVE"), ButtonKind::primary, [this] { controller().add(SaveDebtEvent{}); }, {.height = 56});
    _save->setObjectName(QStringLiteral("debtEditSave"));
    _cancel = button(l10n("CANCEL"), ButtonKind::secondary, [this] { _tasks.start(askToLeave(), QStringLiteral("DebtEditingSheet: leave")); },
                     {.height = 56});
    _cancel->setObjectName(QStringLiteral("debtEditCancel"));
    auto* details = layout::Column{
        layout::Row{layout::Cell{datePicker(), 1}, layout::Cell{_seller, 1}}.spacing(Space::l),
        _comment,
        layout::stretch,
    }.spacing(Space::xl).widget();
    // Only the cell around the body stretches, so the header stays at the top and the two buttons
    // at the bottom whatever section is shown.
    layout::Column{
        layout::Row{new CircularButton(back), _title, layout::stretch}.spacing(Space::m),
        _mode,
        layout::Cell{body(details, currency), 1},
        layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_save, 1}}.spacing(Space::l),
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    // The load is requested before start(), and start() comes last because render writes to the
    // title, the mode line, the fields and the save button, which must all exist by then.
    controller().add(LoadDebtForEditEvent{});
    start();
}

// The tasks end first, so that a leave question still open does not resume in a sheet that is
// being destroyed. The controller closes with its sheet and cannot be used for another one.
DebtEditingSheet::~DebtEditingSheet() {
    _tasks.end();
    controller().close();
}

// Decides the form's shape once, from the offline flag at construction; a later change of that
// flag would not rebuild it. On the early return _payments, _views and _switch are not created,
// which is why render checks _payments before using it.
QWidget* DebtEditingSheet::body(QWidget* details, const QString& currency) {
    if (controller().state().offline) return details;  // offline only the details change
    _payments = new DebtRepaymentPayments(
        {.onAddType = [this](const QString& id, const PaymentTypeEntity& type) { controller().add(AddDebtTransactionPaymentTypeEvent{id, type}); },
         .onAmount = [this](const QString& id, int index, const Num& amount) {
             controller().add(SetDebtTransactionPaymentAmountEvent{id, index, amount});
         }},
        currency);
    auto* payments = layout::Column{_payments, layout::stretch}.widget();
    // The page names are the keys showSection uses; a name changed here has to change there as
    // well.
    auto* views = layout::stack({{QStringLiteral("payments"), layout::scroll(payments)}, {QStringLiteral("details"), details}});
    _views = views;
    _switch = new MultiOptionSwitch(sectionSwitchParams(0));
    _switch->setObjectName(QStringLiteral("debtEditSections"));
    views->showPage(QStringLiteral("payments"));
    return layout::Column{_switch, layout::Cell{views, 1}}.spacing(Space::l).widget();
}

// Builds the full set anew for each index, since the switch takes its parameters as a whole. The
// labels' order fixes the meaning of the index: 0 is the repayments, 1 the details.
MultiOptionSwitch::Params DebtEditingSheet::sectionSwitchParams(int index) {
    return {.labels = {l10n("DEBT_REPAYMENT_HISTORY"), l10n("DEBT_DETAILS")},
            .onChanged = [this](int chosen) { showSection(chosen); },
            .selectedIndex = index};
}

void DebtEditingSheet::showSection(int index) {
    // The switch moves only when given its new index.
    _views->showPage(index == 0 ? QStringLiteral("payments") : QStringLiteral("details"));
    // The new parameters carry the same callback, so the next tap comes back here.
    _switch->setParams(sectionSwitchParams(index));
}

// Today is the day handed in when the sheet was opened, so the limits do not move if the sheet
// stays open past midnight. The callback checks the range itself in addition to the picker's
// limits. An empty day is ignored too, so the due date can be replaced here but not removed.
QWidget* DebtEditingSheet::datePicker() {
    const QDateTime from(_now.date(), QTime(0, 0));
    // The due date is passed on as it is, even if it lies before today, as with an overdue debt.
    // render does not touch this field, so the day shown at the start comes from the state the
    // controller was created with.
    const auto& due = controller().state().repaymentDate;
    _date = new DateSelectOverlay({.mode = DateSelectMode::single,
                                   .label = l10n("DEBT_REPAYMENT_DATE_LABEL"),
                                   .hint = l10n("DEBT_DATE_HINT"),
                                   .date = due ? std::optional(QDateTime(*due, QTime(0, 0))) : std::nullopt,
                                   .onChanged =
                                       [this, from](std::optional<QDateTime> day) {
                                           // A partly typed day, or one outside the year ahead, changes nothing.
                                           if (!day || day->date() < from.date() || day->date() > from.date().addDays(daysAhead)) return;
                                           // Only the date goes on; the time of day is dropped.
                                           controller().add(SetRepaymentDateToDebtEvent{day->date()});
                                       },
                                   .format = QString::fromLatin1(dayPattern),
                                   .minDate = from,
                                   .maxDate = from.addDays(daysAhead)});
    _date->setObjectName(QStringLiteral("debtEditDate"));
    return _date;
}

// Runs for each new state, also for those caused by the user's own typing, so input fields are
// written only under a condition.
void DebtEditingSheet::render(const DebtEditingState& state) {
    _title->setText(l10n("DEBT_EDITING_TITLE") + u' ' +
                    Localization::text(QStringLiteral("DEBT_NUMBER"), {{QStringLiteral("id"), state.clientDebt.externalId.value_or(QString())}}));
    _mode->setText(state.offline ? l10n("DEBT_EDIT_OFFLINE_NOTE") : l10n("DEBT_EDIT_ONLINE_NOTE"));
    // The note is put in once. Writing it on each state would interfere with the text while it is
    // being typed.
    if (!_filled) {
        _filled = true;
        _comment->setText(state.note);
    }
    // The seller field is rebuilt only when the list of users changes, so that typing a note or
    // changing a payment does not reset a search in progress. It takes the seller from the current
    // state, so a choice made before the users arrived is kept.
    if (_shownUsers != state.users) {
        _shownUsers = state.users;
        SearchOption::Params seller;
        seller.label = l10n("DEBT_SELLER");
        seller.hint = l10n("DEBT_SELLER_HINT");
        seller.initial = sellerOption(state.seller);
        // Online the field is locked, so it gets no options and merely shows the seller.
        seller.options = state.sellerEditable() ? sellerOptions(state.users) : std::vector<Option>{};
        seller.enabled = state.sellerEditable();
        seller.onSelect = [this](const Option& o) {
            controller().add(SetNewSellerToDebtEvent{ClientDebtCreatedBy{o.key, o.name, o.name, QString()}});
        };
        seller.onClear = [this] { controller().add(SetNewSellerToDebtEvent{std::nullopt}); };
        _seller->update(std::move(seller));
    }
    if (_payments) {
        // A failed load counts as read as well. The payments widget can thus tell a load that is
        // still running from a debt without repayments, which also arrives as an empty list.
        const bool read = state.getDebtStatus == Progress::success || state.getDebtStatus == Progress::failure;
        _payments->present({read, state.clientDebt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{}), state.paymentTypes});
    }
    // Starts from the button's present parameters, so that label, height and handler survive and
    // only the loading mark changes.
    auto params = _save->params();
    params.isLoading = state.editDebtStatus == Progress::inProgress;
    _save->setParams(params);
}

// Asks each time, whether or not anything was changed. Only the confirm button closes the dialog
// with 1; another answer leaves the sheet open with its input.
QCoro::Task<> DebtEditingSheet::askToLeave() {
    auto* dialog = new CommonAlertDialog({.icon = QStringLiteral("warning_circular"),
                                          .title = l10n("DEBT_EXIT_TITLE"),
                                          .text = l10n("DEBT_EXIT_DESCRIPTION"),
                                          .cancelText = l10n("DEBT_EXIT_STAY"),
                                          .confirmText = l10n("DEBT_EXIT_LEAVE"),
                                          .onConfirm = [](QWidget* d) { closeDialogOf(d, 1); }});
    dialog->setObjectName(QStringLiteral("debtEditExitDialog"));
    auto shown = showDialogCustom(this, dialog);
    // The sheet may be destroyed while the dialog is open; the guard ties the wait to _tasks,
    // which the destructor ends.
    const int answer = co_await _tasks.guard(std::move(shown));
    if (answer != 1) co_return;
    // Closed without a value, which showDebtEditingSheet reports as false.
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

// A failure leaves the sheet open so that the user can correct the input and save again. Success
// closes it with true.
void DebtEditingSheet::onEffect(const DebtEditingEffect& effect) {
    if (const auto* failed = std::get_if<DebtEditFailed>(&effect)) {
        AppFlashBar::show(this, l10n(failed->message), FlashBarType::error);
        return;
    }
    // Shown on the window and not on the sheet, because the sheet is closed right after and the
    // message has to remain visible.
    AppFlashBar::show(window(), l10n("DEBT_EDIT_SUCCESS"), FlashBarType::success);
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(QVariant(true));
}

// The caller waits here until the sheet is closed. The context must be a live widget, as its
// window gives the size.
QCoro::Task<bool> showDebtEditingSheet(QWidget* context, std::shared_ptr<DebtEditingBloc> bloc, QDateTime now, QString currency) {
    auto* sheet = new DebtEditingSheet(std::move(bloc), std::move(now), std::move(currency));
    ModalSheetOptions options;
    // At most 768 wide and never wider than the window: a window of 1024 gives 768, one of 600
    // gives 600. The height is that of the window.
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    options.barrierDismissible = false;  // leaving asks first
    auto shown = showModalSheet(context, sheet, options);
    const auto result = co_await std::move(shown);
    // Leaving without a save brings no value and counts as false, so the caller reads the debt
    // again only after a real change.
    co_return result && result->toBool();
}

}  // namespace marvo::debts
