/*
 * Draws one order from the bloc's state and turns taps into bloc events, awaited flows or a
 * request to close. A new state goes through render(), which fills the header, hands a slice to
 * both sections and lets showBody() pick the loading, details or errors view. One-time results
 * reach onEffect() and become a flash bar, a dialog or a coroutine started on _tasks. Those
 * coroutines wait through _tasks.guard() and use the page again afterwards, so the task scope has
 * to end before the page's members go. The choice between details and cards is kept in the page,
 * not in the bloc's state.
 */
#include "features/order_view/presentation/order_page.h"

#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/order_view/presentation/change_client_sheet.h"
#include "features/order_view/presentation/order_details_section.h"
#include "features/order_view/presentation/order_error_section.h"
#include "features/order_view/presentation/order_refusal_dialogs.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/connection_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/outbound_status_views.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::order_view {

namespace {

// Whatever is neither SALE nor RETURN reads as an exchange, so a new order type needs its own line
// here.
QString typeText(const OrderEntity& order) {
    if (order.orderType == QStringLiteral("SALE")) return l10n("ORDER_TYPE_SALE");
    if (order.orderType == QStringLiteral("RETURN")) return l10n("ORDER_TYPE_RETURN");
    return l10n("ORDER_TYPE_EXCHANGE");
}

// Gives the untranslated key; onEffect() passes it through l10n(). debtUnknown leaves the switch
// by break and takes the key after it.
const char* refusalKey(DeleteRefusal reason) {
    switch (reason) {
    case DeleteRefusal::saleWithReturns: return "ORDER_DELETE_WITH_RETURNS_ERROR";
    case DeleteRefusal::paidByQr: return "MARVO_PAY_ORDER_LOCKED";
    case DeleteRefusal::debtUnknown:
    case DeleteRefusal::noConnection:  // told by their dialogs
    case DeleteRefusal::debtRepaid: break;
    }
    return "ORDER_DELETE_DEBT_UNKNOWN";
}

}  // namespace

// Builds the widgets once; later states only refill them. render() uses them without null checks,
// so they must all exist before the first state is drawn, which is why start() comes last.
OrderPage::OrderPage(std::shared_ptr<OrderBloc> bloc, OrderPageParams params, QWidget* parent)
    : Page(std::move(bloc), parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("OrderPage"));
    _title = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _total = styledText(QString(), TextStyle::body, Tone::primary);
    _pill = styledText(QString(), TextStyle::bodySmall, Tone::accent);
    // The icon's column hands its layout to _pillIcon, so that showPill() can empty and refill it
    // without rebuilding the pill.
    _pillBox = layout::Row{layout::Column{}.into(_pillIcon).widget(), _pill}.spacing(Space::s).margins(Space::m, Space::xs).widget();
    _pillBox->setObjectName(QStringLiteral("orderStatusPill"));
    setSurface(_pillBox, Surface::panel);
    CircularButton::Params closing;
    closing.icon = AppIcons::close();
    closing.onTap = [this] { close(QString()); };
    // switchParams() is called here before the views exist. That works because it reads just
    // _detailsToggle now, and its tap handler runs later.
    _switch = new CustomSwitch(switchParams());
    _switch->setObjectName(QStringLiteral("orderBodySwitch"));
    _details = new OrderDetailsSection;
    ConflictCardLinks links;
    // A link is set only when the page was given the matching callback; render() reports the same
    // two conditions to the section as canOpenProduct and canGoToProducts.
    if (_p.openProduct)
        links.openProduct = [this](const QString& productId) {
            _tasks.start(openProductFlow(productId), QStringLiteral("OrderPage: open product"));
        };
    if (_p.goToProducts) links.goToProducts = [this] { goToProducts(); };
    _errors = new ErrorsSection([this](const CardAction& action) { onCardAction(action); }, std::move(links));
    // showBody() selects the views by these names, so a name changed here must be changed there
    // too.
    _views = layout::stack({{QStringLiteral("loading"), new MainLoader},
                            {QStringLiteral("details"), layout::scroll(_details)},
                            {QStringLiteral("errors"), layout::scroll(_errors)}});
    _printButton = button(l10n("ORDER_PRINT_RECEIPT"), ButtonKind::secondary, [this] {
        const OrderEntity order = controller().state().order;
        _tasks.start(_p.print->printReceipt(order.id, order), QStringLiteral("OrderPage: print"));
    }, {.height = 56});
    _printButton->setObjectName(QStringLiteral("orderPrint"));
    _deleteButton = button(l10n("DELETE"), ButtonKind::danger, [this] {
        // Asked again at the tap, with the order as it is then; the disabled look comes from the
        // last render.
        if (mayDeleteOrder(controller().state().order, _p.canDelete)) controller().add(RequestDelete{});
    }, {.height = 56});
    _deleteButton->setObjectName(QStringLiteral("orderDelete"));
    if (!_p.canDelete) _deleteButton->hide();  // shown before it is in the row, it would be a window of its own
    _editButton = button(l10n("ORDER_EDIT"), ButtonKind::secondary, [this] {
        const OrderEntity order = controller().state().order;
        // The order is copied out of the state at the tap, so the edit flow works on one fixed
        // version while later states arrive.
        if (!isActionLocked(order) && _p.edit) _tasks.start(editFlow(order), QStringLiteral("OrderPage: edit"));
    }, {.height = 56});
    _editButton->setObjectName(QStringLiteral("orderEdit"));
    _actions = layout::Row{_printButton, _editButton, _deleteButton, layout::stretch}.spacing(Space::m).widget();
    layout::Column{
        layout::Row{layout::Column{_title, _total}.spacing(Space::xs), layout::stretch, new CircularButton(closing)},
        layout::Row{_pillBox, layout::stretch},
        _switch,
        layout::Cell{_views, 1},
        _actions,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    // The stream brings print states of all kinds; one with an empty failureKey carries no failure
    // and shows nothing.
    if (_p.print)
        _printFailures = _p.print->stream().listen([this](const PrintReceiptState& s) {
            if (!s.failureKey.isEmpty()) AppFlashBar::show(this, l10n(s.failureKey), FlashBarType::error);
        });
    controller().add(GetCompany{_p.companyId});
    controller().watchOrder(_p.orderId);
    start();
}

// The destructor's body runs before the members are destroyed. Ending the tasks here keeps a
// suspended flow from resuming with _p, the buttons or the controller already gone.
OrderPage::~OrderPage() { _tasks.end(); }

// One sign is enough: a failed or blocked delivery, a customer conflict or a product conflict. An
// order whose status is synced but which has one product conflict therefore still counts as a
// problem.
bool OrderPage::syncProblem(const OrderState& state) const {
    const auto status = controller().statusOfOrder();
    return status == OutboundEntityStatus::failed || status == OutboundEntityStatus::blockedByConflict ||
           state.customerConflict.has_value() || !state.productConflicts.empty();
}

// Both sections get their slice whichever view is on show, so a tap on the switch needs only
// showBody() and no new state.
void OrderPage::render(const OrderState& state) {
    const OrderEntity& order = state.order;
    _title->setText(typeText(order) + QStringLiteral(" #") + order.orderNumber.value_or(QString()));
    // An order without details or without a total price is shown with a total of 0.
    const double total = order.orderDetail && order.orderDetail->totalPrice ? order.orderDetail->totalPrice->toDouble() : 0;
    _total->setText(FormatNumber::formatMoneyWithCurrency(total, _p.currency));
    _details->present({order, state.cashbox ? state.cashbox->name : std::nullopt,
                       state.company && state.company->financesEnabled, _p.currency});
    // The cards get the result of mayDeleteOrder(), not the bare permission, so they offer
    // deletion under the same rule as the delete button's tap.
    _errors->present({order, state.errorSellers, state.customer, state.customerConflict, state.productConflicts,
                      state.productConflictsChecked, _p.currency, mayDeleteOrder(order, _p.canDelete),
                      static_cast<bool>(_p.openProduct), static_cast<bool>(_p.goToProducts)});
    // The current params are copied and one field is changed, which keeps the label, the tap
    // handler and the height given in the constructor. The button is also disabled while an action
    // runs, so a second deletion is not requested during the first.
    auto params = _deleteButton->params();
    params.isDisabled = isActionLocked(order) || state.actionStatus == Progress::inProgress;
    _deleteButton->setParams(params);
    // A QPointer turns null once its dialog is destroyed, so this block is skipped when no
    // question is open.
    if (_deleteDialog) {
        auto confirm = _deleteDialog->confirmButton()->params();
        confirm.isLoading = state.actionStatus == Progress::inProgress;
        _deleteDialog->confirmButton()->setParams(confirm);
    }
    auto editParams = _editButton->params();
    editParams.isDisabled = isActionLocked(order);
    _editButton->setParams(editParams);
    // Editing needs both the state's consent and a callback that can open the edit screen.
    _editButton->setVisible(state.canEdit && static_cast<bool>(_p.edit));
    showBody(state);
}

// Chooses the view and everything that depends on it; called by render() and by the switch. With a
// failed delivery and the toggle off, problem is true and details false: the cards show at width
// 1152, the switch is visible and the actions are hidden. After a tap the toggle is on: details
// show at 768 with the actions back.
void OrderPage::showBody(const OrderState& state) {
    const auto status = controller().statusOfOrder();
    const bool problem = syncProblem(state);
    // Without a delivery state to switch from, the conflicts' cards are all there is to show.
    const bool details = !problem || (_detailsToggle && status != OutboundEntityStatus::notQueued);
    const bool loading = state.getOrderStatus == Progress::inProgress || state.getCustomerStatus == Progress::inProgress;
    // Loading wins over both other views, and a customer still being read counts as loading too.
    _views->showPage(loading ? QStringLiteral("loading") : details ? QStringLiteral("details") : QStringLiteral("errors"));
    // The pill needs a queued order without a problem and the switch needs one with a problem, so
    // the two are not on show together.
    showPill(status, status != OutboundEntityStatus::notQueued && !problem);
    // The details read at the narrow width, the cards with their tables at the wide one.
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->setWidth(details ? 768 : 1152);
    _switch->setVisible(status != OutboundEntityStatus::notQueued && problem);
    // The params are sent again so that the selected half follows _detailsToggle after a tap.
    _switch->setParams(switchParams());
    _actions->setVisible(details && !loading);
}

// Any status other than synced gets the in-progress text. The caller hides the pill for the
// statuses where that text would not fit.
void OrderPage::showPill(OutboundEntityStatus status, bool shown) {
    _pillBox->setVisible(shown);
    _pill->setText(status == OutboundEntityStatus::synced ? l10n("ORDER_SYNC_SUCCESS") : l10n("ORDER_SYNC_IN_PROGRESS"));
    // Visibility and text are set before this return because they can change while the status
    // stays the same; only the icon depends on the status alone. _pillStatus starts empty, so the
    // first call builds the icon.
    if (_pillStatus == status) return;
    _pillStatus = status;
    layout::clear(_pillIcon);
    _pillIcon->addWidget(new OutboundStatusIcon(status));
}

// Index 0 is the errors half and index 1 the details half.
CustomSwitch::Params OrderPage::switchParams() {
    auto* self = this;
    return {.firstLabel = l10n("SYNC_ERRORS_DIALOG_TITLE"),
            .secondLabel = l10n("ORDER_TRANSACTION_DETAILS"),
            .onTap = [self] {
                // The tap flips the flag and does not ask which half was hit, then redraws the
                // body from the current state.
                self->_detailsToggle = !self->_detailsToggle;
                self->showBody(self->controller().state());
            },
            .height = 56,
            .width = std::nullopt,
            .selectedIndex = _detailsToggle ? 1 : 0};
}

// The generic lambda is compiled for every alternative of CardAction, so a new alternative must be
// an event the controller's add() accepts.
void OrderPage::onCardAction(const CardAction& action) {
    std::visit([this](const auto& event) { controller().add(event); }, action);
}

void OrderPage::onEffect(const OrderEffect& effect) {
    if (std::holds_alternative<OrderDeleted>(effect)) {
        // Shown on the window, because the page that would carry the notice is closed on the next
        // line.
        AppFlashBar::show(window(), l10n("ORDER_DELETE_SUCCESS"), FlashBarType::success);
        close(QStringLiteral("deleted"));
    } else if (std::holds_alternative<ServerVersionKept>(effect)) {
        AppFlashBar::show(this, l10n("ORDER_SERVER_VERSION_ACCEPTED"), FlashBarType::success);
    } else if (const auto* failed = std::get_if<OrderActionFailed>(&effect)) {
        // The message is shown as it came, while the other notices here are looked up by key.
        AppFlashBar::show(this, failed->message, FlashBarType::error);
    } else if (const auto* refused = std::get_if<DeletionRefused>(&effect)) {
        // Offline and a sale whose debt was repaid in part are told by a dialog, the rest by a notice.
        if (refused->reason == DeleteRefusal::noConnection)
            _tasks.start(showActionRequiresInternetConnectionDialog(this), QStringLiteral("OrderPage: offline"));
        else if (refused->reason == DeleteRefusal::debtRepaid)
            _tasks.start(showCannotDeleteOrderWithParitallyPayedDebt(this), QStringLiteral("OrderPage: repaid debt"));
        else
            AppFlashBar::show(this, l10n(refusalKey(refused->reason)), FlashBarType::error);
    } else if (const auto* confirm = std::get_if<ConfirmDeletion>(&effect)) {
        _tasks.start(confirmDeletion(confirm->deleteLocal), QStringLiteral("OrderPage: confirm deletion"));
    } else if (const auto* replace = std::get_if<ChooseReplacementCustomer>(&effect)) {
        _tasks.start(replaceCustomerFlow(replace->order), QStringLiteral("OrderPage: replace customer"));
    }
}

// The order is taken by value: the effect it came from may be gone while the sheet and the dialog
// are open.
QCoro::Task<> OrderPage::replaceCustomerFlow(OrderEntity order) {
    std::optional<CustomerEntity> chosen;
    std::optional<CustomerEntity> deleted;
    // closeSheet is needed to build the sheet, so it cannot capture the sheet itself. It shares
    // this holder, which is filled after construction; while the holder is null, closeSheet does
    // nothing.
    auto held = std::make_shared<QPointer<QWidget>>();  // the sheet, once built
    auto closeSheet = [held] {
        if (*held)
            if (ModalSheet* modal = ModalSheet::of(*held)) modal->close();
    };
    auto* sheet = new ChangeClientSheet({.order = order,
                                         .search = _p.searchCustomers,
                                         .onApply = [&chosen, &deleted, closeSheet](const CustomerEntity& c,
                                                                                    const CustomerEntity& d) {
                                             chosen = c;
                                             deleted = d;
                                             closeSheet();
                                         },
                                         .onClose = closeSheet});
    *held = sheet;
    ModalSheetOptions options;
    // At most 384, less in a narrow window: a window 300 wide gives 300, one 1200 wide gives 384.
    options.width = std::min(384, window()->width());
    options.fullHeight = true;
    options.isFirstLayer = false;
    auto shown = showModalSheet(this, sheet, options);
    co_await _tasks.guard(std::move(shown));
    // A sheet closed without applying leaves both empty, and the order keeps its customer.
    if (!chosen || !deleted) co_return;
    const double debt = order.debt && order.debt->amount ? order.debt->amount->toDouble() : 0;
    auto* question = new ChangingClientAlertDialog(*chosen, *deleted, debt, _p.currency);
    auto answering = showDialogCustom(this, question, std::nullopt, /*barrierDismissible=*/false);
    const int answer = co_await _tasks.guard(std::move(answering));
    // Only the answer 1 sends the change; any other way out of the dialog drops the choice.
    if (answer == 1) controller().add(ChangeCustomerOrderEvent{*chosen});
}

// Asks first, then sends one of two events: SafeDelete when deleteLocal is set, DeleteOrder
// otherwise.
QCoro::Task<> OrderPage::confirmDeletion(bool deleteLocal) {
    bool confirmed = false;
    auto* dialog = new CommonAlertDialog({.icon = QStringLiteral("warning_circular"),
                                          .title = l10n("ORDER_DELETE_SALE_TITLE"),
                                          .text = l10n("ORDER_DELETE_SALE_DESCRIPTION"),
                                          .cancelText = l10n("PRINT_CANCEL"),
                                          .confirmText = l10n("DELETE"),
                                          .onConfirm = [&confirmed](QWidget* d) {
                                              // Set before the dialog closes, since the code after
                                              // the wait reads this flag and not the dialog's
                                              // answer.
                                              confirmed = true;
                                              closeDialogOf(d, 1);
                                          },
                                          .isLoading = controller().state().actionStatus == Progress::inProgress});
    // Makes the dialog known to render(), which keeps its confirm button's loading mark in step
    // with the state.
    _deleteDialog = dialog;
    dialog->setObjectName(QStringLiteral("orderDeleteDialog"));
    auto shown = showDialogCustom(this, dialog);
    co_await _tasks.guard(std::move(shown));
    if (!confirmed) co_return;
    // DeleteOrder takes the order from the state after the answer, so changes that arrived while
    // the question was open are included.
    if (deleteLocal) controller().add(SafeDelete{true});
    else controller().add(DeleteOrder{controller().state().order});
}

// A cancelled edit returns false and leaves the page open; a saved one closes it with "edited".
QCoro::Task<> OrderPage::editFlow(OrderEntity order) {
    auto editing = _p.edit(this, std::move(order));
    const bool saved = co_await _tasks.guard(std::move(editing));
    if (saved) close(QStringLiteral("edited"));
}

QCoro::Task<> OrderPage::openProductFlow(QString productId) {
    auto opening = _p.openProduct(this, std::move(productId));
    const OpenedProduct opened = co_await _tasks.guard(std::move(opening));
    switch (opened) {
    case OpenedProduct::missing: AppFlashBar::show(this, l10n("PRODUCT_NOT_FOUND_IN_CATALOG"), FlashBarType::error); break;
    case OpenedProduct::saved: AppFlashBar::show(this, l10n("PRODUCT_EDIT_SAVED"), FlashBarType::success); break;
    case OpenedProduct::deleted:
        // The card this sale waited on is gone: the sale's view goes with it.
        AppFlashBar::show(window(), l10n("PRODUCT_DELETED"), FlashBarType::success);
        close(QStringLiteral("deleted"));
        break;
    // Nothing was changed, so there is nothing to tell.
    case OpenedProduct::closed: break;
    }
}

void OrderPage::goToProducts() {
    // The page may go with the route it was opened over: the way out is held here.
    const auto leave = _p.goToProducts;
    // From here on no member may be touched; only the local copy is used.
    close(QString());
    leave();
}

// Without a callback the page stays as it is; what closing means is left to whoever built the
// page.
void OrderPage::close(const QString& result) {
    if (_p.close) _p.close(result);
}

}  // namespace marvo::order_view
