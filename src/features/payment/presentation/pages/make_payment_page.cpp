/*
 * Runs the payment screen of a sale, a return or an exchange, from the opening of its sheet to the
 * outcome handed to the caller. The order is turned into the controller's inputs, the sections are
 * built, and the first events load the cashbox flag, the payment types and the seeds of a refund.
 * After that, clicks and keys become events for the controller, its state comes back through
 * render, and its one-time effects come back through onEffect. A quick payment shows only the
 * paying page and closes by itself on success or failure. Closing goes through one guarded path,
 * and open still asks the store whether the order was paid when the sheet returned no success.
 */
#include "features/payment/presentation/pages/make_payment_page.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/local_source/shop_clock.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/widgets/fiscalization_warning_dialog.h"
#include "features/payment/presentation/widgets/gift_card_dialog.h"
#include "features/payment/presentation/widgets/payment_receipt_box.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/presentation/widgets/receipt.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "features/till/public/discount_limit_errors.h"
#include "shared/presentation/blocs/screen_keyboard_listener/screen_keyboard_listener_bloc.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

constexpr int sheetWidth = 1152;

double roundTo(double value, int places) { return FormatNumber::roundUp(value, places); }

// Builds a payment type that does not come from the loaded list. Both ids get the same constant,
// the tile can be neither edited nor removed, and the amount travels in initialAmount, where
// SetSelectedPaymentEvent expects it.
PaymentTypeEntity syntheticType(const char* id, const char* nameKey, double amount) {
    PaymentTypeEntity t;
    t.id = QString::fromLatin1(id);
    t.paymentTypeId = QString::fromLatin1(id);
    t.name = l10n(nameKey);
    t.isEditable = false;
    t.isRemovable = false;
    t.balance = 0;
    t.initialAmount = amount;
    return t;
}

}  // namespace

// Runs while the page is still being constructed, so it works from the arguments and services
// alone.
std::shared_ptr<MakePaymentBloc> MakePaymentPage::makeBloc(const MakePaymentPageArgs& args,
                                                           const MakePaymentPageServices& services) {
    MakePaymentInputs in;
    const double total = args.order.totalPrice ? args.order.totalPrice->toDouble() : 0;
    // The controller works with a positive total and a separate refund flag: an order total of
    // -45000 becomes totalPrice 45000 with isRefund true.
    in.totalPrice = roundTo(std::abs(total), args.retailPrecision);
    in.shopId = args.shop.id.value_or(QString());
    const bool hasItems = !args.order.items.empty();
    const bool hasReturns = !args.returnItems.empty();
    // The kind follows from the two lists, not from the sign of the total: an exchange whose
    // returned goods cost more is an exchange and a refund at once. With both lists empty it
    // counts as a sale.
    in.saleType = hasItems && hasReturns ? SaleType::exchange : (!hasItems && hasReturns ? SaleType::returnSale : SaleType::sale);
    in.retailPrecision = args.retailPrecision;
    in.isRefund = total < 0;
    in.financesEnabled = args.financesEnabled;
    in.permissions = args.permissions;
    in.parentPayments = args.parentPayments;
    in.marvoPayRefundableAmount = args.marvoPayRefundableAmount;
    in.loyaltyProgram = args.loyaltyProgram;
    in.customer = args.customer;
    in.customerDebt = args.customerDebt;
    in.companyName = args.companyName;
    // The preselected payments (quick cash) go in only when they add up to something.
    PaymentTypeMap<double> preselected;
    double sum = 0;
    for (const auto& [type, amount] : args.selectedPaymentTypes) {
        const double rounded = roundTo(amount, args.retailPrecision);
        preselected[type] = rounded;
        // Absolute values keep amounts of opposite sign from cancelling out: 5000 and -5000 add up
        // to 10000, so both are kept. A lone amount of 0 gives a sum of 0, and nothing is
        // preselected.
        sum += std::abs(rounded);
    }
    if (sum > 0) in.selectedPaymentTypes = preselected;
    // The payments, payment types and cashboxes pointers are dereferenced here, so they must be
    // set. The timers may be null; the shared timer source then stands in.
    return std::make_shared<MakePaymentBloc>(
        std::move(in), MakePaymentServices{*services.payments, *services.paymentTypes, *services.cashboxes, services.availability},
        services.timers ? *services.timers : TimerSource::instance());
}

// The arguments are copied, not moved: makeBloc reads them in the same call, and the order in
// which call arguments are evaluated is not fixed.
MakePaymentPage::MakePaymentPage(MakePaymentPageArgs args, MakePaymentPageServices services, QWidget* parent)
    : MakePaymentPage(args, services, makeBloc(args, services), parent) {}

// The base class takes its share of the controller before the pointer is moved into _bloc, because
// bases are initialised before members.
MakePaymentPage::MakePaymentPage(MakePaymentPageArgs args, MakePaymentPageServices services,
                                 std::shared_ptr<MakePaymentBloc> bloc, QWidget* parent)
    : Page(bloc, parent), _args(std::move(args)), _services(std::move(services)), _bloc(std::move(bloc)) {
    setObjectName(QStringLiteral("makePaymentPage"));
    setFocusPolicy(Qt::StrongFocus);
    const double total = _args.order.totalPrice ? _args.order.totalPrice->toDouble() : 0;
    _saleType = controller().inputs().saleType;
    _isRefund = total < 0;
    // The payment type ids of the parent payments go to the gate together with the refund flag and
    // the refundable amount.
    QStringList parentTypes;
    for (const auto& p : _args.parentPayments) parentTypes << p.paymentTypeId;
    _gate = std::make_shared<MarvoPayGate>(
        MarvoPayGateSetup{_args.shop.id.value_or(QString()), _args.retailPrecision, _saleType == SaleType::exchange,
                          parentTypes, _isRefund, _args.marvoPayRefundableAmount, _args.financesEnabled},
        *_services.marvoPay, *_services.connectivity);

    // A key listener around a two-column content; quick payment shows only a spinner.
    _keyboard = new ScreenKeyboardListenerBloc(this);
    _keyboard->provideTo(this);
    // The sections must exist before the keyboard listener and the loading events below, since a
    // render writes into them.
    buildSections();
    _keyboardState = _keyboard->stream().listen([this](const ScreenKeyboardListenerState&) { scheduleRender(); });

    startLoading(total);
    start();
}

void MakePaymentPage::buildSections() {
    QLabel* paying = styledText(l10n("MAKE_PAYMENT_PAYING"), TextStyle::sectionTitle, Tone::onPrimary);
    paying->setAlignment(Qt::AlignCenter);
    // The receipt's time is taken once, when the page is built: from the given clock when there is
    // one, otherwise from the shop's clock.
    _receiptBox = new PaymentReceiptBox(ReceiptInputs{_args.cheque, _args.order, _args.shop, _args.cashierName,
                                                      controller().state().customer, _args.totalPriceItems, {},
                                                      _args.returnItems, _isRefund, false, _args.currency,
                                                      _args.retailPrecision},
                                         _services.now ? _services.now() : ShopClock().now());
    _buttons = new ButtonsSection;
    ButtonsSection::Args actions;
    actions.onBack = [this] { requestBack(); };
    // Paying runs among the page's own tasks, which the destructor ends before the widgets go.
    actions.onPay = [this] { _tasks.start(onTapPay(), QStringLiteral("MakePaymentPage: pay")); };
    actions.onSendEposChanged = [this](bool v) { setSendEpos(v); };
    _buttons->setArgs(std::move(actions));
    _prices = new PricesSection;
    _grid = new PaymentTypesWidget([this](const PaymentTypeEntity& t) { onSelectPayment(t); });
    _chosen = new SelectedPaymentTypesWidget(
        {[this](const PaymentTypeEntity& t, double amount) {
             // In a refund the balance share is seeded from the loyalty part being returned, so
             // its tile ignores removal.
             if (isBalancePayment(t) && _isRefund) return;
             // A debt is removed through its own event, whose handler drops the debt and then its
             // payment. Removing only the payment would leave the debt in the state, to be stored
             // with the order.
             if (isDebtPayment(t))
                 controller().add(DeleteDebtEvent{orderId()});
             else
                 controller().add(DeletePaymentEvent{t, amount});
         },
         [this](const PaymentTypeEntity& t, double amount) { controller().add(UpdatePaymentEvent{t, amount}); },
         [this](const PaymentTypeEntity& t) { _tasks.start(openDebt(t, true), QStringLiteral("MakePaymentPage: edit debt")); }});
    auto* body = new QWidget;
    // The event filter finds the body by this name, so the two must change together.
    body->setObjectName(QStringLiteral("makePaymentBody"));
    layout::Row{
        _receiptBox,
        layout::Column{_buttons, _prices, _grid, _chosen, layout::stretch}.spacing(Space::xxl).grow(1),
    }
        .margins(Space::xxxl)
        .spacing(Space::xxxl)
        .attachTo(body);
    body->installEventFilter(this);
    QWidget* sheet = layout::scroll(body, true);
    // The sheet this page opens in is white: the body lays the window's own ground over it, as
    // under the sale page, so that the receipt's white paper and the white chosen tiles stand out.
    body->setAutoFillBackground(true);
    _content = layout::stack({{QStringLiteral("paying"), static_cast<QWidget*>(paying)}, {QStringLiteral("sheet"), sheet}});
    _content->showPage(quickPay() ? QStringLiteral("paying") : QStringLiteral("sheet"));
    layout::Column{_content}.spacing(Space::none).attachTo(this);
}

void MakePaymentPage::startLoading(double total) {
    // The cashbox's fiscal flag, the payment types, the seeds of a refund, the fiscal choice.
    if (_args.financesEnabled && _args.cashboxId) controller().add(GetPaymentCashboxIntegration{*_args.cashboxId});
    // Without finances the payment types are asked for with no cashbox id, even when the arguments
    // carry one.
    controller().add(GetPaymentTypes{_args.financesEnabled ? _args.cashboxId : std::nullopt});
    if (_isRefund) {
        // Money goes into the split as whole millionths, so that it is done on integers: 12500.25
        // becomes 12500250000, and dividing by 1000000 below brings it back.
        const auto micro = [](double v) { return static_cast<qint64>(std::llround(v * 1000000)); };
        const auto [balance, debt] =
            controller().returnPaymentSeeds(micro(_args.returnLoyaltyPayment), micro(std::abs(total)), micro(_args.debtAmount));
        // Both seeds are sent for each refund, also when one of them is zero.
        controller().add(SetSelectedPaymentEvent{syntheticType(kBalancePaymentId, "PAYMENT_BALANCE", balance / 1000000.0)});
        controller().add(SetSelectedPaymentEvent{syntheticType(kDebtPaymentId, "PAYMENT_ON_CREDIT", debt / 1000000.0)});
    }
    bool ok = false;
    // A shop without a rate counts as "0" and sets _nds to 0; a text that is not a number leaves
    // _nds as it was.
    const double nds = _args.shop.nds.value_or(QStringLiteral("0")).toDouble(&ok);
    if (ok) _nds = nds;
    // An order the fiscal module cannot register (an exchange) or has nothing to register against
    // (a refund of a sale taken without a fiscal receipt) starts with the box off and locked, so
    // the cashier sees it before paying rather than a refusal after.
    if (!_args.financesEnabled || !fiscalisable() || refundOfUnfiscalSale()) _sendEpos = false;
    // Without finances there is no cashbox answer to wait for, so a quick payment starts at once.
    // With finances it starts from CashboxChecked in onEffect.
    if (!_args.financesEnabled && quickPay()) startQuickPayment();
}

MakePaymentPage::~MakePaymentPage() {
    _tasks.end();  // the page's own work ends here, before its widgets go
    _keyboardState.cancel();
    // The page can be destroyed without close() having run, so the filter is removed here as well;
    // removing it twice does no harm.
    qApp->removeEventFilter(this);
    // The amount tiles leave the keypad router as they go: they go first.
    delete _content;
    // The controller and the keyboard close after the widgets are gone, because the callbacks of
    // those widgets reach both.
    controller().close();
    _keyboard->close();
}

QCoro::Task<PaymentOutcome> MakePaymentPage::open(QWidget* context, MakePaymentPageArgs args,
                                                 MakePaymentPageServices services) {
    // These values are read before the arguments and services are moved into the page.
    const bool quick = !args.selectedPaymentTypes.empty();
    const QString orderId = args.order.orderId.value_or(QString());
    MakePaymentRepository* payments = services.payments;
    auto* page = new MakePaymentPage(std::move(args), std::move(services));
    // The failure text is shared with the page, because the page may be gone by the time the
    // sheet's result arrives.
    const std::shared_ptr<QString> failure = page->_failure;
    ModalSheetOptions o;
    o.width = sheetWidth;
    o.height = context && context->window() ? context->window()->height() : std::optional<int>();
    // A quick payment cannot be dismissed by a tap outside; it ends by its own success or failure.
    o.barrierDismissible = !quick;
    o.backgroundColor = quick ? QColor(Qt::transparent) : QColor(Qt::white);
    auto shown = showModalSheet(context, page, o);
    const std::optional<QVariant> result = co_await shown;
    if (result && result->toString() == QLatin1String("success")) co_return PaymentOutcome::paid();
    // The sheet can close while its payment is being stored (closed from outside, its controller
    // gone mid-write). A payment the store committed is still a completed payment: the caller
    // prints its receipt and starts the next sale instead of keeping a paid order in the cart.
    if (payments && !orderId.isEmpty()) {
        // Asked for any result other than "success", provided the order has an id to ask by.
        auto outcome = payments->paymentOutcome(orderId);
        if (co_await outcome) co_return PaymentOutcome::paid();
    }
    // The failure text counts only after the store has said the order is not paid, so a stored
    // payment wins over an error shown earlier.
    if (!failure->isEmpty()) co_return PaymentOutcome::failed(*failure);
    co_return PaymentOutcome::cancelled();
}

void MakePaymentPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    setFocus();
    // Installed on show rather than in the constructor; a second show does not make the filter run
    // twice, as Qt keeps one entry per filter object.
    qApp->installEventFilter(this);  // the screen's key listener wraps all its content
    // A tap outside the sheet closes it like Back, so it is refused the same way while paying.
    if (auto* sheet = ModalSheet::of(this)) sheet->installEventFilter(this);
}

Receipt* MakePaymentPage::receipt() const { return _receiptBox->receipt(); }

bool MakePaymentPage::isPaymentRunning() const {
    // Either sign is enough: the page's own flag or the controller's status. Back, taps outside
    // the sheet and the inert tiles all rely on this one answer.
    return _isPaying || controller().state().makePaymentStatus == Progress::inProgress;
}

// Returns true only when this call closed the page. A refused or repeated request returns false,
// and handleKey passes that on as "key not used".
bool MakePaymentPage::requestBack() {
    if (_closed) return false;
    if (isPaymentRunning()) {
        // Closing now would hide a payment that still completes; the cashier could pay twice.
        notify(l10n("MAKE_PAYMENT_IN_PROGRESS"), false);
        return false;
    }
    close(std::nullopt);
    return true;
}

void MakePaymentPage::close(std::optional<QString> result) {
    if (_closed) return;
    // Set before the sheet is told to close, so that a call coming back in during the closing
    // returns at once and the result is delivered once.
    _closed = true;
    _result = result;
    qApp->removeEventFilter(this);
    if (auto* sheet = ModalSheet::of(this)) {
        sheet->removeEventFilter(this);
        sheet->close(result ? std::optional<QVariant>(*result) : std::nullopt);
        return;
    }
    // Reached only when the page stands in no sheet; the result then goes to the callback.
    if (onClose) onClose(result);
}

// The text is stored before closing because open reads it once the sheet is gone. The result stays
// empty, so this ending cannot be taken for a success.
void MakePaymentPage::closeFailed(QString message) {
    if (_closed) return;
    *_failure = std::move(message);
    close(std::nullopt);
}

void MakePaymentPage::notify(const QString& message, bool error, std::optional<int> width) {
    // Work that finishes after the closing shows no message; callers must therefore notify before
    // they close.
    if (_closed) return;
    AppFlashBar::show(this, message, error ? FlashBarType::error : FlashBarType::success, width);
}

void MakePaymentPage::setSendEpos(bool value) {
    // While locked, neither the box nor the saved setting changes. The saved setting thus gets
    // only what the cashier chose, not the "off" forced by startLoading.
    if (isEposLocked()) return;
    _sendEpos = value;
    if (_services.setEposCheckBox) _services.setEposCheckBox(value);
    scheduleRender();
}

bool MakePaymentPage::fiscalisable() const {
    // An empty method name means that the fiscal module has no operation for this order type; a
    // missing type is looked up as an empty string.
    return !MakePaymentBloc::fiscalMethodFor(_args.order.orderType.value_or(QString())).isEmpty();
}

bool MakePaymentPage::refundOfUnfiscalSale() const {
    return MakePaymentBloc::refundOfUnfiscalSale(_args.order.orderType.value_or(QString()), _args.eposInfo);
}

// Only the two locks known from the order have a text. The lock that comes from the chosen
// payments, in isEposLocked, gives an empty reason.
QString MakePaymentPage::eposLockedReason() const {
    if (!fiscalisable()) return l10n("MAKE_PAYMENT_EPOS_EXCHANGE_UNSUPPORTED");
    if (refundOfUnfiscalSale()) return l10n("MAKE_PAYMENT_EPOS_SALE_NOT_FISCAL");
    return {};
}

bool MakePaymentPage::isEposLocked() const {
    if (!fiscalisable() || refundOfUnfiscalSale()) return true;
    // A sale is not locked past this point, nor is a refund whose returned lines have a fiscal
    // code error, so there the cashier can still switch the receipt off.
    if (!_isRefund || MakePaymentBloc::fiscalCodesError(_args.returnItems)) return false;
    // This part depends on the payments chosen at the moment, so the answer can change between two
    // renders and is worked out anew each time.
    for (const auto& [type, amount] : controller().state().selectedPaymentTypes)
        if (isMarvoPayPayment(type)) return true;
    return false;
}

bool MakePaymentPage::handleKey(int key) {
    if (!takesKeys()) return false;
    if (key == Qt::Key_B) return requestBack();
    const MakePaymentState& s = controller().state();
    if (key == Qt::Key_L) {
        // The key pays only when the net amount received reaches the total and the payments settle
        // it. It counts as used either way, so the letter does not end up in an amount field.
        if (MakePaymentBloc::netReceived(s.selectedPaymentTypes) >= s.totalPrice && MakePaymentBloc::settles(s))
            _tasks.start(onTapPay(), QStringLiteral("MakePaymentPage: pay"));
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F17) {
        // F1 is index 0 and F17 index 16. With two payment types on offer, F2 picks the second,
        // while F3 picks nothing and is still used up.
        const auto n = static_cast<std::size_t>(key - Qt::Key_F1);
        if (n < s.paymentTypes.size()) onSelectPayment(s.paymentTypes[n]);
        return true;
    }
    return false;
}

void MakePaymentPage::keyPressEvent(QKeyEvent* event) {
    // Repeats of a held key are passed on, so holding one down does not pay or select again and
    // again.
    if (!event->isAutoRepeat() && handleKey(event->key())) return;
    Page::keyPressEvent(event);
}

bool MakePaymentPage::eventFilter(QObject* watched, QEvent* event) {
    if (auto* sheet = ModalSheet::of(this); sheet && watched == sheet && event->type() == QEvent::MouseButtonRelease &&
                                            isPaymentRunning()) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Only a release outside the panel is swallowed; clicks inside still reach the widgets
        // while a payment runs.
        if (!sheet->panelTarget().contains(m->position().toPoint())) return true;  // no closing mid-payment
    }
    if (event->type() == QEvent::KeyPress && !_closed) {
        // The screen's key listener wraps all its content, amount fields included.
        auto* target = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // The filter sits on the whole application, so the target must be this page or a widget
        // inside it. Keys typed in a separate dialog window are left alone.
        if (target && (target == this || isAncestorOf(target)) && !key->isAutoRepeat() && handleKey(key->key()))
            return true;
    }
    // A press on the body's free space hides the on-screen keyboard; the event is not consumed and
    // goes on as usual.
    if (event->type() == QEvent::MouseButtonPress && watched == findChild<QWidget*>(QStringLiteral("makePaymentBody")) &&
        _keyboard->state().isKeyboardVisible)
        _keyboard->add(ForceCloseKeyboardEvent{});
    return Page::eventFilter(watched, event);
}

// Handles each one-time effect once. A GiftCardLooked matches no branch here and passes without
// action.
void MakePaymentPage::onEffect(const PaymentEffect& effect) {
    if (const auto* completed = std::get_if<PaymentCompleted>(&effect)) {
        if (_services.sendAnalyticsEvent)
            _services.sendAnalyticsEvent(_saleType == SaleType::sale         ? QStringLiteral("new_sale_successful_sale")
                                         : _saleType == SaleType::returnSale ? QStringLiteral("new_sale_return_payment")
                                                                             : QStringLiteral("new_sale_exchange_payment"));
        // Stored beyond the shelf: the cashier is told what went short, as a warning.
        if (completed->notice.isEmpty()) notify(l10n("MAKE_PAYMENT_SALE_SUCCESS"), false);
        else if (!_closed) AppFlashBar::show(this, completed->notice, FlashBarType::warning);
        // Taking the id out of the member means the pending mark is cleared once. The work is
        // detached because the page closes next, and its own tasks end with it.
        if (const auto id = std::exchange(_marvoPayOrderId, std::nullopt))
            startDetached(_gate->clearMarvoPayPending(*id), QStringLiteral("MakePaymentPage: clear QR pending"));
        close(QStringLiteral("success"));
    } else if (const auto* failed = std::get_if<PaymentFailed>(&effect)) {
        if (_services.sendAnalyticsEvent) _services.sendAnalyticsEvent(QStringLiteral("new_sale_payment_failed"));
        const QString text = failureText(failed->kind, failed->message);
        notify(text, true);
        // Puts the status back to initial, so that the screen no longer stands at failure and the
        // payment can be tried again.
        controller().add(PaymentStatusEvent{Progress::initial, std::nullopt, std::nullopt});
        // A quick payment has no sheet content to return to, so it closes and hands the text to
        // open.
        if (quickPay()) closeFailed(text);
    } else if (const auto* cashbox = std::get_if<CashboxChecked>(&effect)) {
        // Only a quick payment waits for this effect; the ordinary screen takes the flag from the
        // state in render.
        if (!quickPay()) return;
        if (cashbox->readable) {
            startQuickPayment();
        } else {
            notify(l10n("CASHBOX_JOIN_FAILED"), true);
            closeFailed(l10n("CASHBOX_JOIN_FAILED"));
        }
    } else if (const auto* debt = std::get_if<DebtSettled>(&effect)) {
        if (debt->given)
            notify(l10n("MAKE_PAYMENT_SUCCESS"), false, std::nullopt);
        else
            notify(debt->message, true, std::nullopt);
        // Only the debt status is given; the other two fields stay empty and so name no change.
        controller().add(PaymentStatusEvent{std::nullopt, std::nullopt, Progress::initial});
    } else if (const auto* customer = std::get_if<CustomerChanged>(&effect)) {
        if (_args.onClientSelected) _args.onClientSelected(customer->customer);
    }
}

QString MakePaymentPage::failureText(PaymentFailure kind, const QString& message) const {
    switch (kind) {
    case PaymentFailure::orderUnreadable:
    case PaymentFailure::notStored:
        // A fault of the till's own store: its text is for the log; the cashier reads what failed.
        return l10n(_saleType == SaleType::sale         ? "MAKE_PAYMENT_SALE_PAYMENT_ERROR"
                    : _saleType == SaleType::returnSale ? "MAKE_PAYMENT_RETURN_PAYMENT_ERROR"
                                                        : "MAKE_PAYMENT_EXCHANGE_PAYMENT_ERROR");
    case PaymentFailure::none:
    case PaymentFailure::missingFiscalCodes:
    case PaymentFailure::unsupportedOrderType:
    case PaymentFailure::fiscalModule:
        // These kinds show the message they came with. Each kind is listed and there is no default
        // label, so a compiler can point out a new one.
        break;
    }
    return message;
}

void MakePaymentPage::render(const MakePaymentState& s) {
    // A quick payment stays on the paying page whatever the state says, and the sections below are
    // not updated.
    if (quickPay()) {
        _content->showPage(QStringLiteral("paying"));
        return;
    }
    // While a payment runs the amounts cannot change: the grid, the tiles and the keypad go inert.
    const bool paying = isPaymentRunning();
    // The receipt is shown as fiscal only when the cashbox offers it and the box is ticked; either
    // one alone is not enough.
    _receiptBox->present({s.customer, s.selectedPaymentTypes, s.hasCashboxEpos && _sendEpos,
                          _keyboard->state().isKeyboardVisible, paying});
    const auto& keys = _keyboard->state();
    // Null when no field is active.
    QWidget* typedInto = keys.activeFieldId ? keys.registeredFields.value(*keys.activeFieldId).controller.data() : nullptr;
    _receiptBox->keypad()->keepFocusOn(typedInto);
    PaymentActionsLook actions;
    actions.eposOffered = s.hasCashboxEpos;
    actions.isSendEposLocked = isEposLocked();
    actions.sendEposLockedReason = eposLockedReason();
    // The buttons show loading for the payment itself, for the reading of the cashbox and for the
    // page's own part of paying.
    actions.isLoading = s.makePaymentStatus == Progress::inProgress || s.shopEposStatus == Progress::inProgress || _isPaying;
    // Pay only when the payments, net of the change handed back, come to the total.
    actions.isPayEnabled = s.shopEposStatus == Progress::success && MakePaymentBloc::settles(s);
    actions.sendEpos = _sendEpos;
    _buttons->present(actions);
    _prices->present({_isRefund, s.payAmount, s.totalPrice, _args.currency});
    // The second value says the total is covered: with a total of 45000, a paid amount of 45000
    // gives true and 44000 gives false.
    _grid->present({s.paymentTypes, s.totalPrice <= s.payAmount, true, s.selectedPaymentTypes, s.marvoPayAvailability,
                    _args.currency, paying});
    _chosen->present({s.paymentTypes, s.selectedPaymentTypes, _isRefund, !_isRefund, _args.currency, paying});
}

}  // namespace marvo
