/*
 * Drives one QR collection as a state machine: loading, then an invoice on show, then success or
 * failure. Start and retry both run onInitial, which has showInvoice register, create, attach and
 * synchronise before a periodic timer starts asking for the status. Only that poll ends in
 * success; a scan merely submits the buyer's code. _invoiceId ties the handlers together: poll and
 * scan copy it before they wait and compare it afterwards, so an answer about an earlier invoice
 * changes nothing. Two in-flight flags keep polls and scans to one at a time.
 */
#include "features/payment/qr/marvo_pay_bloc.h"

#include "core/async/attempt.h"
#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/payment/public/marvo_pay_repository.h"
#include "features/payment/qr/marvo_pay_repository_impl.h"

namespace marvo {

namespace {

QString optText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString failureText(MarvoPayScanFailure f) {
    switch (f) {
    case MarvoPayScanFailure::unrecognised: return QStringLiteral("MarvoPayScanFailure.unrecognised");
    case MarvoPayScanFailure::undecided: return QStringLiteral("MarvoPayScanFailure.undecided");
    case MarvoPayScanFailure::refused: return QStringLiteral("MarvoPayScanFailure.refused");
    }
    return {};
}

// What a failed scan tells the sheet: its kind and the message to show.
std::pair<MarvoPayScanFailure, std::optional<QString>> scanFailureOf(const std::exception_ptr& failure) {
    // Rethrowing is the way to learn the type behind an exception_ptr. Handlers are tried from the
    // top, so the specific exceptions stand before MarvoPayException; moved below it, they could
    // be swallowed by the general one.
    try {
        std::rethrow_exception(failure);
    } catch (const MarvoPayUndecidedException& e) {
        return {MarvoPayScanFailure::undecided, e.message()};
    } catch (const MarvoPayScanRefusedException& e) {
        return {MarvoPayScanFailure::unrecognised, e.message()};
    } catch (const MarvoPayException& e) {
        return {MarvoPayScanFailure::refused, e.message()};
    } catch (...) {
        return {MarvoPayScanFailure::refused, QString()};
    }
}

// Runs the registration to its end whoever still waits for it, and tells the completer.
QCoro::Task<> registerInto(MarvoPayRepository& repository, QString orderId, Completer<void> done) {
    // Both outcomes settle the completer, as showInvoice waits on its future. The order id and the
    // completer are taken by value because this coroutine may outlive the showInvoice call that
    // started it; the repository is a reference and has to outlive it.
    try {
        auto task = repository.registerPending(orderId);
        co_await task;
        done.complete();
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

}  // namespace

QString marvoPayStateText(const MarvoPayState& state) {
    if (std::holds_alternative<MarvoPayLoading>(state)) return QStringLiteral("MarvoPayState.loading()");
    // All values go into one arg call, which fills the places in a single pass. With chained calls
    // a checkout address containing "%2" would itself be taken for a place to fill.
    if (const auto* s = std::get_if<MarvoPayShowing>(&state))
        return QStringLiteral("MarvoPayState.showing(checkoutUrl: %1, scanError: %2, scanFailure: %3, submitting: %4, "
                              "showAllWallets: %5)")
            .arg(s->checkoutUrl, optText(s->scanError),
                 s->scanFailure ? failureText(*s->scanFailure) : QStringLiteral("null"), boolText(s->submitting),
                 boolText(s->showAllWallets));
    if (const auto* s = std::get_if<MarvoPaySuccess>(&state))
        return QStringLiteral("MarvoPayState.success(invoiceId: %1, receiptUrl: %2)").arg(s->invoiceId, optText(s->receiptUrl));
    const auto& f = std::get<MarvoPayFailed>(state);
    return QStringLiteral("MarvoPayState.failed(message: %1, retryable: %2)").arg(optText(f.message), boolText(f.retryable));
}

MarvoPayBloc::MarvoPayBloc(QString orderId, QString shopId, double amount, MarvoPayFiscalizationMode mode,
                           MarvoPayRepository& repository, MarvoPayOnboardingRepository& onboarding,
                           TimerSource& timers)
    : Bloc(MarvoPayLoading{}, timers),
      _orderId(std::move(orderId)),
      _shopId(std::move(shopId)),
      _amount(amount),
      _mode(mode),
      _repository(repository),
      _onboarding(onboarding),
      _timers(timers) {
    on<MarvoPayInitialEvent>([this](MarvoPayInitialEvent, Emitter<MarvoPayState> emit) { return onInitial(std::move(emit)); });
    on<MarvoPayRetryEvent>([this](MarvoPayRetryEvent, Emitter<MarvoPayState> emit) { return onInitial(std::move(emit)); });
    on<MarvoPayPollTickEvent>(
        [this](MarvoPayPollTickEvent, Emitter<MarvoPayState> emit) { return onPollTick(std::move(emit)); });
    on<MarvoPayScanEvent>(
        [this](MarvoPayScanEvent e, Emitter<MarvoPayState> emit) { return onScan(std::move(e), std::move(emit)); });
    on<MarvoPayShopConfigResolvedEvent>([this](MarvoPayShopConfigResolvedEvent e) -> QCoro::Task<> {
        // Kept in the member as well as in the state: an answer that comes during loading has no
        // shown state to change, and showInvoice reads the member later.
        _showAllWallets = e.showAllWallets;
        if (auto* showing = std::get_if<MarvoPayShowing>(&state())) {
            MarvoPayShowing next = *showing;
            next.showAllWallets = e.showAllWallets;
            emit(next);
        }
        co_return;
    });
    // Started last, when the handler for the event it adds is already registered.
    startDetached(resolveShopConfig(), QStringLiteral("MarvoPayBloc: shop configuration"));
}

MarvoPayBloc::~MarvoPayBloc() {
    // Named with its class because a destructor no longer dispatches to derived overrides. An
    // explicit close beforehand makes this a no-op.
    if (!isClosed()) MarvoPayBloc::close();
}

void MarvoPayBloc::report(std::exception_ptr error) const {
    if (onError) {
        onError(error);
        return;
    }
    Log::e(QStringLiteral("MarvoPayBloc: QR payment failed"), error);
}

void MarvoPayBloc::close() {
    if (isClosed()) return;
    _pollTimer.reset();
    // With an invoice the pending row stays: a paid one is cleared by the payment screen, an
    // unpaid one by the reconciliation at the next start. Without one the removal is asked now,
    // while the repository is surely there: it lands after a registration still under way, and
    // nothing waits past the close for an answer that may come once the repository, or whoever
    // set onError, is gone. Its failure is only logged.
    if (!_paid && !_invoiceId)
        startDetached(_repository.unregisterPending(_orderId), QStringLiteral("MarvoPayBloc: clear pending"));
    Bloc::close();
}

QCoro::Task<> MarvoPayBloc::resolveShopConfig() {
    auto emitter = this->emitter();
    // The wallets the sheet offers follow the service's current shops.
    _onboarding.invalidateShops();
    auto shopsLoad = attempt(_onboarding.getMarvoPayShops());
    // attempt turns an exception into a value, so a failed load is reported and leaves the sheet
    // as it is: the wallets stay at their default and the payment goes on.
    const Attempt<std::vector<MarvoPayShopConfigEntity>> shops = co_await emitter.guard(std::move(shopsLoad));
    if (shops.failure) {
        report(shops.failure);
        co_return;
    }
    const MarvoPayShopConfigEntity* config = nullptr;
    for (const auto& shop : *shops.value) {
        if (shop.shopId == _shopId) {
            config = &shop;
            break;
        }
    }
    // A shop that is not listed, or has neither provider, also keeps the default of all wallets. A
    // shop with Payme alone sends false, one with Multicard sends true.
    if (!config || (!config->hasMulticard() && !config->hasPayme())) co_return;
    if (!isClosed()) add(MarvoPayShopConfigResolvedEvent{config->hasMulticard()});
}

void MarvoPayBloc::startPolling() {
    // The old timer goes first, so two never tick side by side. The callback captures this, which
    // is why close() drops the timer too.
    _pollTimer.reset();
    _pollTimer = _timers.periodic(pollInterval, [this] { add(MarvoPayPollTickEvent{}); });
}

QCoro::Task<> MarvoPayBloc::onInitial(Emitter<MarvoPayState> emit) {
    _pollTimer.reset();
    // A shown invoice is never reused: a retry after a failed or reverted invoice makes a new one.
    // One created but not yet attached or synchronised is read again instead of made twice.
    std::optional<QString> reuse = _invoiceReady ? std::nullopt : _invoiceId;
    // Example: invoice A is created but attaching it fails. _invoiceReady is still false, so a
    // retry passes A on and it is read again. Had A been shown, the retry would pass nothing and a
    // new invoice would be made.
    _invoiceReady = false;
    // Forgetting the old id makes a poll or scan still waiting on it drop its answer, and lets
    // close() remove the pending row if no new invoice comes about.
    if (!reuse) _invoiceId.reset();
    emit(MarvoPayLoading{});
    auto showing = attempt(showInvoice(emit, std::move(reuse)));
    const Attempt<void> shown = co_await emit.guard(std::move(showing));
    if (!shown.failure) co_return;
    report(shown.failure);
    emit(invoiceFailure(shown.failure));
}

// Registers the pending payment, makes (or reads again) the invoice, attaches and synchronises it,
// then shows it and starts asking for its status.
QCoro::Task<> MarvoPayBloc::showInvoice(Emitter<MarvoPayState> emit, std::optional<QString> reuse) {
    Completer<void> registered;
    startDetached(registerInto(_repository, _orderId, registered), QStringLiteral("MarvoPayBloc: register pending"));
    // The pending row must exist before an invoice is asked for, otherwise a crash in between
    // could leave an invoice with no local trace. A failed registration is thrown here and ends
    // the attempt.
    co_await emit.guard(registered.future());
    std::optional<MarvoPayInvoiceEntity> invoice;
    if (!reuse) {
        auto create = emit.guard(
            _repository.createInvoice(_amount, _orderId, _shopId, _mode == MarvoPayFiscalizationMode::viaOfd));
        MarvoPayInvoiceEntity created = co_await create;
        invoice = std::move(created);
    } else {
        auto read = emit.guard(_repository.getInvoiceStatus(*reuse));
        MarvoPayInvoiceEntity readAgain = co_await read;
        invoice = std::move(readAgain);
    }
    // Stored before attaching and synchronising, so that a failure in either leaves the id for the
    // next retry and close() keeps the pending row.
    _invoiceId = invoice->uuid;
    co_await emit.guard(_repository.attachInvoice(invoice->uuid, _orderId));
    co_await emit.guard(_repository.startSync(invoice->uuid));
    _invoiceReady = true;
    emit(MarvoPayShowing{invoice->checkoutUrl, std::nullopt, std::nullopt, false, _showAllWallets});
    // Comes after the shown state is emitted, because onPollTick ignores ticks in any other state.
    startPolling();
}

MarvoPayFailed MarvoPayBloc::invoiceFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        // The one failure that offers no retry. Any other RequestFailure leaves the try block and
        // ends at the last return: no message, retry allowed.
        if (isShopUnknownToProvider(failureBody(failure)))
            return MarvoPayFailed{QStringLiteral("MARVO_PAY_SHOP_UNKNOWN_TO_PROVIDER"), false};
    } catch (const MarvoPayException& e) {
        return MarvoPayFailed{e.message(), true};
    } catch (...) {
    }
    return MarvoPayFailed{std::nullopt, true};
}

QCoro::Task<> MarvoPayBloc::onPollTick(Emitter<MarvoPayState> emit) {
    // A tick is skipped while an earlier request is open. If an answer takes 5 s, the ticks 2 s
    // and 4 s after the request do nothing and the one at 6 s asks again.
    if (!_invoiceId || _pollInFlight || !std::holds_alternative<MarvoPayShowing>(state())) co_return;
    _pollInFlight = true;
    const QString asked = *_invoiceId;
    auto statusRead = attempt(_repository.getInvoiceStatus(asked));
    const Attempt<MarvoPayInvoiceEntity> answer = co_await emit.guard(std::move(statusRead));
    if (answer.failure) report(answer.failure);  // the next tick asks again
    const std::optional<MarvoPayInvoiceEntity>& invoice = answer.value;
    // Cleared before the early return below; otherwise one failed read would stop polling for
    // good.
    _pollInFlight = false;
    if (!invoice || _invoiceId != asked || !std::holds_alternative<MarvoPayShowing>(state())) co_return;
    // A missing status counts as unknown. Like billing, draft and progress, it matches neither
    // branch below, so the timer keeps running.
    const auto status = invoice->status.value_or(MarvoPayInvoiceStatus::unknown);
    if (status == MarvoPayInvoiceStatus::success) {
        _pollTimer.reset();
        _paid = true;
        emit(MarvoPaySuccess{asked, invoice->receiptUrl});
    } else if (status == MarvoPayInvoiceStatus::error || status == MarvoPayInvoiceStatus::revert) {
        _pollTimer.reset();
        emit(MarvoPayFailed{std::nullopt, true});
    }
}

QCoro::Task<> MarvoPayBloc::onScan(MarvoPayScanEvent event, Emitter<MarvoPayState> emit) {
    const auto* showing = std::get_if<MarvoPayShowing>(&state());
    if (!_invoiceId || _scanInFlight || !showing) co_return;
    _scanInFlight = true;
    const QString asked = *_invoiceId;
    // Copied because the emit below replaces the state that showing points into.
    const QString checkoutUrl = showing->checkoutUrl;
    // Clears the error of the previous scan. After an accepted scan submitting stays true, until
    // the poll brings the final state.
    emit(MarvoPayShowing{checkoutUrl, std::nullopt, std::nullopt, true, _showAllWallets});
    auto scanning = attempt(_repository.scanPay(event.code, asked));
    const Attempt<void> scanned = co_await emit.guard(std::move(scanning));
    // Paid: the poll that sees the invoice paid ends the sheet.
    _scanInFlight = false;
    if (!scanned.failure) co_return;
    report(scanned.failure);
    // The failure has been reported by now, but it is shown only if the same invoice is still on
    // show: a poll may have ended the sheet, or a retry replaced the invoice, during the wait.
    if (emit.isDone() || _invoiceId != asked || !std::holds_alternative<MarvoPayShowing>(state())) co_return;
    const auto [kind, error] = scanFailureOf(scanned.failure);
    // _showAllWallets is read afresh, since the shop configuration may have arrived while the scan
    // was under way.
    emit(MarvoPayShowing{checkoutUrl, error, kind, false, _showAllWallets});
}

}  // namespace marvo
