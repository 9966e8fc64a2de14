// The payment screen's pay flow: the checks before paying, the QR gate with its sheet or warning,
// then the payment event; and the dialogs a tap on a payment type opens.
#include <QDialog>
#include <QTimer>

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/domain/large_change.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/pages/make_payment_page.h"

#include <QApplication>
#include "features/payment/presentation/widgets/fiscalization_warning_dialog.h"
#include "features/payment/presentation/widgets/gift_card_dialog.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "features/till/public/discount_limit_errors.h"
#include "shared/domain/order_debt_without_customer.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

// Does nothing unless the screen was opened with payments already chosen, and runs once: the flag
// is set before the timer is armed, so a second call made before it fires is ignored too.
void MakePaymentPage::startQuickPayment() {
    if (!quickPay() || _quickPaymentStarted) return;
    _quickPaymentStarted = true;
    // A timer of this page's: it does not fire once the page is gone.
    QTimer::singleShot(0, this, [this] {
        // The screen can close between arming the timer and this call, so `_closed` is read again
        // here.
        if (!_closed) _tasks.start(onTapPay(), QStringLiteral("MakePaymentPage: quick payment"));
    });
}

// The checks end in one of three ways: the payment event was sent, a check refused, or something
// threw. A quick payment closes the screen after the last two, while an ordinary one leaves it
// open so that the cashier can correct the payment and tap again.
QCoro::Task<> MakePaymentPage::onTapPay() {
    const MakePaymentState& s = controller().state();
    // `_isPaying` covers the time the checks take, the bloc's status the payment that follows.
    // `success` is refused as well, so an order already paid is not paid twice. The shop's fiscal
    // status must have loaded, because `hasCashboxEpos` goes into both the gate request and the
    // payment event.
    if (s.makePaymentStatus == Progress::inProgress || s.makePaymentStatus == Progress::success ||
        s.shopEposStatus != Progress::success || _isPaying || _closed)
        co_return;
    // Set before the first suspension: a second tap while a dialog or request is pending then
    // returns at the guard above.
    _isPaying = true;
    scheduleRender();  // the payments are frozen from here: the tiles go inert
    // `attempt` hands an exception back as `failure`, so the code below still runs and clears
    // `_isPaying`. Without that the screen would stay frozen.
    auto payChecks = attempt(checksBeforePaying());
    const Attempt<bool> checked = co_await _tasks.guard(std::move(payChecks));
    _isPaying = false;
    const bool sent = checked.value.value_or(false);
    if (checked.failure) {
        Log::e(QStringLiteral("MakePaymentPage: pay checks failed"), checked.failure);
        if (quickPay() && !_closed) {
            notify(l10n("QUICK_CASH_PAY_FAILED"), true);
            closeFailed(l10n("QUICK_CASH_PAY_FAILED"));
        }
        scheduleRender();
        co_return;
    }
    // A refusal, such as a mismatched total or an unpaid QR sheet, closes a quick payment without
    // a result and without a failure text, unlike the exception above.
    if (!sent && quickPay() && !_closed) close(std::nullopt);
    scheduleRender();
}

// Answers true only once the payment event has been added. The screen may close during a wait, so
// `_closed` is tested after each one before the next step begins.
QCoro::Task<bool> MakePaymentPage::checksBeforePaying() {
    // The payments as they stand now are the ones paid: the precheck, the fiscal receipt and the
    // stored order all get these, whatever happens on the screen meanwhile.
    const PaymentTypeMap<double> frozen = controller().state().selectedPaymentTypes;
    if (const auto error = _gate->marvoPayExchangeError()) {
        notify(*error, true);
        co_return false;
    }
    auto asking = changeConfirmed();
    const bool confirmed = co_await _tasks.guard(std::move(asking));
    if (!confirmed || _closed) co_return false;
    // The stored total must equal the total the screen was opened with. The comparison has no
    // tolerance: 50000 stored against 49999.5 in the order stops the payment. An order without a
    // total counts as 0.
    auto storedTotal = controller().getPayAmount(orderId());
    const double stored = co_await _tasks.guard(std::move(storedTotal));
    if (_closed) co_return false;
    const double total = _args.order.totalPrice ? _args.order.totalPrice->toDouble() : 0;
    if (stored != total) {
        notify(Localization::text(QStringLiteral("MAKE_PAYMENT_AMOUNT_MISMATCH"),
                                  {{QStringLiteral("price"), realNumberText(stored)}, {QStringLiteral("total"), realNumberText(total)}}),
               true);
        co_return false;
    }
    // The gate outlives the page while it runs.
    std::shared_ptr<MarvoPayGate> gateHolder = _gate;
    // The gate gets the amounts frozen at the start and the precheck as callbacks, and decides
    // itself whether to call them.
    auto qrGate = gateHolder->resolveMarvoPayPayment(qrGateRequest(frozen), precheckOf(frozen));
    const MarvoPayPaymentGate answer = co_await _tasks.guard(std::move(qrGate));
    if (_closed) co_return false;
    auto qrPart = passQrGate(answer);
    const bool passed = co_await _tasks.guard(std::move(qrPart));
    if (!passed || _closed) co_return false;
    // Added last, because a QR part has to be collected before the order is paid.
    controller().add(paymentEvent(frozen));
    co_return true;
}

// Refunds are not asked about. With 120000 received for a sale of 12000 the change is 108000;
// `changeAsksFirst` decides whether that needs the question.
QCoro::Task<bool> MakePaymentPage::changeConfirmed() {
    const MakePaymentState& s = controller().state();
    const double change = FormatNumber::roundUp(s.payAmount - s.totalPrice, 3);
    if (_isRefund || !changeAsksFirst(s.totalPrice, change, _args.currency)) co_return true;
    // A change far above the sale is more likely a mistyped amount than money handed over: the
    // cashier says which before anything is paid.
    auto* dialog = new CommonAlertDialog(
        {.title = Localization::text(QStringLiteral("MAKE_PAYMENT_LARGE_CHANGE_TITLE"),
                                     {{QStringLiteral("change"), FormatNumber::formatWithCurrency(change, _args.currency)}}),
         .text = Localization::text(QStringLiteral("MAKE_PAYMENT_LARGE_CHANGE_TEXT"),
                                    {{QStringLiteral("received"), FormatNumber::formatWithCurrency(s.payAmount, _args.currency)},
                                     {QStringLiteral("total"), FormatNumber::formatWithCurrency(s.totalPrice, _args.currency)}}),
         .cancelText = l10n("MAKE_PAYMENT_LARGE_CHANGE_FIX"),
         .confirmText = l10n("MAKE_PAYMENT_LARGE_CHANGE_PAY"),
         .onConfirm = [](QWidget* d) { closeDialogOf(d, 1); }});
    dialog->setObjectName(QStringLiteral("makePaymentLargeChangeDialog"));
    auto shown = showDialogCustom(this, dialog);
    // Only the confirm button closes the dialog with 1; another answer counts as a wish to correct
    // the amount.
    const int answer = co_await _tasks.guard(std::move(shown));
    if (answer == 1 || _closed) co_return answer == 1;
    // Back to the amount to put it right: the cash amount that holds the change, selected whole.
    QPointer<MakePaymentPage> self(this);
    // Run from the event loop because `_isPaying` is still set here: the false returned below has
    // to reach `onTapPay`, which clears it, before the tiles accept input.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->_closed || self->isPaymentRunning()) return;
        self->renderNow();  // the tiles are live again
        for (const auto& [type, amount] : self->controller().state().selectedPaymentTypes)
            if (isCashPayment(type) && type.returnedAmount && type.returnedAmount->toDouble() > 0)
                if (auto* tile = self->_chosen->tile(type.id.value_or(QString()))) {
                    // Stops at the first cash payment that gives change, so one tile takes the
                    // focus.
                    tile->takeFocusForRetyping();
                    return;
                }
    });
    co_return false;
}

// The QR amount comes from the frozen payments, the sale total and the cashbox's fiscal flag from
// the current state. Without a QR payment `qrPart` keeps its default.
MarvoPayGateRequest MakePaymentPage::qrGateRequest(const PaymentTypeMap<double>& frozen) const {
    const MakePaymentState& s = controller().state();
    MarvoPayGateRequest request;
    request.orderId = orderId();
    for (const auto& [type, amount] : frozen)
        if (isMarvoPayPayment(type)) {
            request.qrPart = amount;
            break;
        }
    request.totalPrice = s.totalPrice;
    request.hasCashboxEpos = s.hasCashboxEpos;
    request.sendEpos = _sendEpos;
    request.withoutCashback = _withoutCashback;
    return request;
}

// The callbacks capture copies and the shared bloc, never `this`, since the gate may still run
// them after the page is gone.
MarvoPayPrecheck MakePaymentPage::precheckOf(const PaymentTypeMap<double>& frozen) const {
    std::vector<SaleOrderItemEntity> lines = _args.order.items;
    // Returned lines are checked for fiscal codes along with the sold ones: three sold and one
    // returned make four lines.
    lines.insert(lines.end(), _args.returnItems.begin(), _args.returnItems.end());
    // The controller outlives the page while the precheck runs.
    std::shared_ptr<MakePaymentBloc> bloc = _bloc;
    const QString comment = _args.order.comment.value_or(QString());
    const QString id = orderId();
    const bool withoutCashback = _withoutCashback;
    return MarvoPayPrecheck{
        [lines] { return MakePaymentBloc::fiscalCodesError(lines); },
        [bloc, comment, id, withoutCashback, frozen](bool skipOfd) -> QCoro::Task<MarvoPayPrecheckOutcome> {
            using K = MarvoPayPrecheckOutcome::Kind;
            // Stays at its default when the server gives no code. The three exceptions caught
            // below become kinds the gate can answer; others are not caught here.
            MarvoPayPrecheckOutcome outcome;
            try {
                auto serverPrecheck = bloc->precheckOrder(comment, false, id, frozen, skipOfd, withoutCashback);
                const std::optional<qint64> code = co_await serverPrecheck;
                if (code) outcome = {K::code, static_cast<int>(*code), {}};
            } catch (const OrderDebtWithoutCustomer&) {
                outcome.kind = K::debtWithoutCustomer;
            } catch (const OrderPrecheckUnavailable&) {
                outcome.kind = K::unavailable;
            } catch (const DiscountLimitException& e) {
                outcome = {K::discountLimit, 0, discountLimitMessage(e.violation(), e.productNames())};
            }
            co_return outcome;
        }};
}

// `answer` is taken by value so that it lives in the coroutine's frame: the `get_if` pointers
// below are used after a suspension.
QCoro::Task<bool> MakePaymentPage::passQrGate(MarvoPayPaymentGate answer) {
    if (const auto* collect = std::get_if<MarvoPayPaymentNeedsCollection>(&answer)) {
        MarvoPayQrView::Args qr{collect->orderId, collect->shopId, collect->amount, collect->withOfd, _args.isQaEnvironment};
        // Without an `openQrSheet` override, `marvoPay` and `onboarding` are dereferenced and must
        // be set; `timers` may be null.
        auto qrSheet = _services.openQrSheet
                           ? _services.openQrSheet(this, qr)
                           : MarvoPayQrView::open(this, qr, *_services.marvoPay, *_services.onboarding,
                                                  _services.timers ? *_services.timers : TimerSource::instance());
        const MarvoPayResult paid = co_await _tasks.guard(std::move(qrSheet));
        if (!paid.paid) co_return false;
        // Recorded only once the sheet reports the money as paid.
        _marvoPayOrderId = collect->orderId;
    } else if (const auto* blocked = std::get_if<MarvoPayPaymentBlockedByFiscalization>(&answer)) {
        auto warning = _services.showFiscalizationWarning
                           ? _services.showFiscalizationWarning(this, blocked->warning)
                           : FiscalizationWarningDialog::open(this, blocked->warning, _services.supportPhone);
        // The warning is only waited for: however it is closed, this attempt to pay ends.
        co_await _tasks.guard(std::move(warning));
        co_return false;
    } else if (const auto* refused = std::get_if<MarvoPayPaymentRejected>(&answer)) {
        notify(refused->message, true);
        co_return false;
    } else if (const auto* allowed = std::get_if<MarvoPayPaymentAllowed>(&answer)) {
        // An answer without an order id leaves the one recorded earlier in place.
        if (allowed->orderId) _marvoPayOrderId = allowed->orderId;
    }
    co_return true;
}

DoMakePaymentEvent MakePaymentPage::paymentEvent(const PaymentTypeMap<double>& frozen) const {
    DoMakePaymentEvent event;
    event.order = _args.order;
    event.withoutCashback = _withoutCashback;
    event.isRefund = _isRefund;
    event.comment = _args.order.comment;
    event.orderType = _args.order.orderType.value_or(QString());
    // The fiscal box counts only where the cashbox has a fiscal module: ticked without one gives
    // false.
    event.sendEpos = controller().state().hasCashboxEpos && _sendEpos;
    event.cashierName = _args.cashierName;
    event.nds = _nds;
    event.chequeId = _args.cheque ? _args.cheque->id : std::nullopt;
    event.eposInfo = _args.eposInfo;
    event.inn = _args.shop.inn;
    event.returnItems = _args.returnItems;
    event.payments = frozen;
    return event;
}

void MakePaymentPage::onSelectPayment(const PaymentTypeEntity& type) {
    if (isPaymentRunning()) return;  // the payments are frozen while paying
    if (_services.sendAnalyticsEvent) _services.sendAnalyticsEvent(QStringLiteral("new_sale_debt_payment_selected"));
    const MakePaymentState& s = controller().state();
    // With nothing left to collect the tap is ignored: 50000 chosen for a sale of 50000, or more.
    if (s.totalPrice <= s.payAmount) return;
    // Refunds skip the availability check.
    if (isMarvoPayPayment(type) && !_isRefund && s.marvoPayAvailability != MarvoPayAvailability::available) {
        notify(l10n(marvoPayAvailabilityKey(s.marvoPayAvailability)), true);
        return;
    }
    if (hasId(type, kGiftCardPaymentId)) {
        openGiftCard();
        return;
    }
    if (isDebtPayment(type)) {
        _tasks.start(openDebt(type, false), QStringLiteral("MakePaymentPage: debt"));
        return;
    }
    controller().add(SelectPaymentEvent{type});
}

void MakePaymentPage::openGiftCard() {
    auto* dialog = new GiftCardDialog(controller());
    dialog->onClose = [dialog](bool added) {
        if (auto* d = qobject_cast<QDialog*>(dialog->window())) d->done(added ? QDialog::Accepted : QDialog::Rejected);
    };
    // The widgets are passed as parameters, not captured: the lambda object dies at the end of
    // this statement, while parameters are kept in the coroutine's frame.
    _tasks.start(
        [](QWidget* context, QWidget* content) -> QCoro::Task<> {
            auto giftCardDialog = showDialogCustom(context, content);
            co_await giftCardDialog;
        }(this, dialog),
        QStringLiteral("MakePaymentPage: gift card"));
}

QCoro::Task<> MakePaymentPage::openDebt(PaymentTypeEntity debtType, bool isEdit) {
    const MakePaymentState& s = controller().state();
    double current = 0;
    if (auto it = s.selectedPaymentTypes.find(debtType); it != s.selectedPaymentTypes.end()) current = it->second;
    // An edit may reuse the debt already entered. With a total of 100000 and 70000 chosen, 30000
    // of it debt, a new debt is limited to 30000 and an edited one to 60000.
    DebtSheetArgs a{s.totalPrice - s.payAmount + (isEdit ? current : 0), orderId(), isEdit, isEdit ? current : 0};
    std::optional<double> amount;
    // The screen's keys stay with the sheet while it is open.
    _debtSheetOpen = true;
    if (_services.openDebtSheet) {
        auto debtSheet = _services.openDebtSheet(this, a);
        amount = co_await _tasks.guard(std::move(debtSheet));
    } else {
        NewDebtPageArgs d;
        d.maxAmount = a.maxAmount;
        d.orderId = a.orderId;
        d.isEdit = a.isEdit;
        d.editAmount = a.editAmount;
        d.orderNumber = _args.order.orderNumber.value_or(QString());
        d.shopId = _args.shop.id.value_or(QString());
        d.shopName = _args.shop.name.value_or(QString());
        d.cashierName = _args.cashierName;
        d.userId = _args.userId;
        d.currency = _args.currency;
        d.showBalance = _args.internetConnection;
        d.searchCustomers = _services.searchCustomers;
        auto debtSheet = NewDebtPage::open(this, std::move(d), _bloc);
        amount = co_await _tasks.guard(std::move(debtSheet));
    }
    _debtSheetOpen = false;
    // The sheet took the field that held the keys with it: the screen takes them back, so that its
    // letters (L pays, B goes back) and F keys work at once.
    if (const QWidget* focus = QApplication::focusWidget(); !_closed && (!focus || (focus != this && !isAncestorOf(focus))))
        setFocus(Qt::OtherFocusReason);
    // No amount means the sheet was left without an answer, so the chosen payments stay as they
    // were.
    if (!amount) co_return;
    if (isEdit) {
        controller().add(UpdatePaymentEvent{debtType, *amount});
    } else {
        PaymentTypeEntity chosen = debtType;
        // A new debt carries its amount inside the payment type, on a copy; an edit sends it
        // beside the type.
        chosen.initialAmount = *amount;
        controller().add(SelectPaymentEvent{chosen});
    }
}


}  // namespace marvo
