/*
 * Runs the payment screen's state: each event registered in the constructor reaches a handler that
 * copies the state, alters the copy and emits it. The chosen payments and their running sum,
 * payAmount, must change together in one emission, and handlers that alter an amount call
 * settleChange before emitting so that the recorded change follows. Loading the payment types also
 * asks for the QR tile's availability, and an unsettled answer starts a timer and a connectivity
 * subscription that queue the same load again. Handlers for choosing, editing and deleting
 * payments do nothing while the payments are frozen.
 */
#include "features/payment/presentation/bloc/make_payment_bloc.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/async/attempt.h"
#include "core/async/id_generator.h"
#include "core/async/timer_source.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/open_cashbox/public/open_cashbox_repository.h"
#include "features/payment/domain/fiscal_receipt_rules.h"
#include "shared/domain/payment_type_ids.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/payment/domain/repositories/make_payment_repository.h"

namespace marvo {

namespace {

constexpr auto kTag = "MakePaymentBloc";

void report(const QString& what, const std::exception_ptr& error) {
    Log::e(QStringLiteral("%1: %2").arg(QLatin1String(kTag), what), LogError(error));
}


// The credit row is built here rather than loaded, with one constant as both of its ids. It starts
// at amount 0, which _onSetSelectedPayment ignores, so a debt has to bring its own positive
// amount.
PaymentTypeEntity debtType() {
    PaymentTypeEntity debt;
    debt.id = QString::fromLatin1(kDebtPaymentId);
    debt.paymentTypeId = QString::fromLatin1(kDebtPaymentId);
    debt.name = l10n(msgKey("PAYMENT_ON_CREDIT"));
    debt.isEditable = false;
    debt.balance = 0;
    debt.initialAmount = 0;
    return debt;
}

// No cashbox of that id is stored.
class CashboxUnavailable : public std::runtime_error {
public:
    CashboxUnavailable() : std::runtime_error("Current cashbox is unavailable") {}
};

// Turns "nothing stored" into an exception, so that a missing cashbox takes the same failure path
// in _getCashboxIntegration as a read that failed.
QCoro::Task<CashboxEntity> requireCashbox(QCoro::Task<std::optional<CashboxEntity>> read) {
    std::optional<CashboxEntity> cashbox = co_await std::move(read);
    if (!cashbox) throw CashboxUnavailable();
    co_return std::move(*cashbox);
}

// Rethrows to get the type back: the missing cashbox shows its own text, and any other error falls
// through the empty handler to the general conversion.
QString cashboxFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CashboxUnavailable& e) {
        return QString::fromLatin1(e.what());
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(error);
}

}  // namespace

MakePaymentBloc::MakePaymentBloc(MakePaymentInputs inputs, MakePaymentServices services, TimerSource& timers)
    : Bloc<MakePaymentState, PaymentEffect>(
          [&inputs] {
              // The base class is initialised before the members, so the inputs are still whole
              // here; _in takes them over by move only afterwards.
              MakePaymentState s;
              // Without finances _getCashboxIntegration returns at once and would never move this
              // status on, so it starts as success.
              s.shopEposStatus = inputs.financesEnabled ? Progress::initial : Progress::success;
              s.totalPrice = inputs.totalPrice;
              s.selectedPaymentTypes = inputs.selectedPaymentTypes;
              s.loyaltyProgram = inputs.loyaltyProgram;
              s.customer = inputs.customer;
              s.customerDebt = inputs.customerDebt;
              return s;
          }(),
          timers),
      _in(std::move(inputs)),
      _services(services),
      _timers(timers) {
    // Wraps a plain handler as a coroutine that finishes without suspending, so its read and its
    // emission of the state cannot be interleaved with another handler.
    auto sync = [](auto handle) {
        return [handle](auto event) -> QCoro::Task<> {
            handle(event);
            co_return;
        };
    };
    on<PaymentStatusEvent>(sync([this](const PaymentStatusEvent& e) { _onChangeStatus(e); }));
    on<SelectPaymentEvent>(sync([this](const SelectPaymentEvent& e) { _onSelectPayment(e); }));
    on<DeletePaymentEvent>(sync([this](const DeletePaymentEvent& e) { _onDeletePayment(e); }));
    on<UpdatePaymentEvent>(sync([this](const UpdatePaymentEvent& e) { _onUpdatePayment(e); }));
    on<DoMakePaymentEvent>([this](DoMakePaymentEvent e, Emit emit) { return _onMakePayment(std::move(e), std::move(emit)); },
                           EventMode::droppable);
    on<SetSelectedPaymentEvent>(sync([this](const SetSelectedPaymentEvent& e) { _onSetSelectedPayment(e); }));
    on<PaymentGiftCardEvent>([this](PaymentGiftCardEvent e, Emit emit) { return _onAddGiftCard(std::move(e), std::move(emit)); });
    on<AddDebtEvent>([this](AddDebtEvent e, Emit emit) { return _onAddDebt(std::move(e), std::move(emit)); });
    on<EditDebtEvent>([this](EditDebtEvent e, Emit emit) { return _onEditDebt(std::move(e), std::move(emit)); });
    on<DeleteDebtEvent>([this](DeleteDebtEvent e, Emit emit) { return _onDeleteDebt(std::move(e), std::move(emit)); });
    on<SelectCustomerOnMakePaymentEvent>([this](SelectCustomerOnMakePaymentEvent e, Emit emit) {
        return _onSelectCustomer(std::move(e), std::move(emit));
    });
    on<GetCustomerDebtDetailsEvent>([this](GetCustomerDebtDetailsEvent e, Emit emit) {
        return _onGetCustomerDebtDetails(std::move(e), std::move(emit));
    });
    on<RemoveClientFromMakePaymentEvent>(sync([this](const RemoveClientFromMakePaymentEvent&) { _onRemoveClient(); }));
    on<GetPaymentCashboxIntegration>(
        [this](GetPaymentCashboxIntegration e, Emit emit) { return _getCashboxIntegration(std::move(e), std::move(emit)); });
    on<GetPaymentTypes>([this](GetPaymentTypes e, Emit emit) { return _getPaymentTypes(std::move(e), std::move(emit)); });
}

// The call is qualified because virtual dispatch in a destructor reaches no further than this
// class.
MakePaymentBloc::~MakePaymentBloc() { MakePaymentBloc::close(); }

void MakePaymentBloc::close() {
    // The timer and the subscription both add events, so they go before the base class closes.
    // Stopping them a second time only resets what is already empty.
    _stopMarvoPayRetry();
    Bloc<MakePaymentState, PaymentEffect>::close();
}

// The starting copy for most emissions. The customer action describes a single emission, so it is
// cleared here; otherwise a "deleted" would be repeated by the next unrelated change.
MakePaymentState MakePaymentBloc::_next() const {
    MakePaymentState s = state();
    s.customerAction = MakePaymentCustomerAction::initial;
    return s;
}

// ---- payment types ----------------------------------------------------------------------------

std::vector<PaymentTypeEntity> MakePaymentBloc::initializePaymentTypes(const std::vector<PaymentTypeEntity>& types) const {
    // Keeps the order of the loaded types. A missing isActive counts as inactive, while a missing
    // dontShowInMakePayment counts as shown. Credit is appended last, and only outside refunds for
    // a user with the "order-debt" permission.
    std::vector<PaymentTypeEntity> out;
    for (const auto& type : types) {
        const QString base = type.paymentTypeId.value_or(QString());
        if (base == QLatin1String(kHiddenSystemPaymentTypeA) || base == QLatin1String(kHiddenSystemPaymentTypeB)) continue;
        if (type.dontShowInMakePayment.value_or(false) || !type.isActive.value_or(false)) continue;
        if (isMarvoPayPayment(type)) {
            // The QR type is left out of exchanges, and a refund offers it only while some QR
            // money is still refundable.
            if (_in.saleType == SaleType::exchange) continue;
            if (_in.isRefund && _in.marvoPayRefundableAmount <= 0) continue;
        }
        out.push_back(type);
    }
    if (MapEx::isActive(_in.permissions, QStringLiteral("order-debt")) && !_in.isRefund) out.push_back(debtType());
    return out;
}

std::pair<double, PaymentTypeMap<double>> MakePaymentBloc::_seedParentPayments(
    const std::vector<PaymentTypeEntity>& offered) const {
    // Preselects payments for a refund whose sale was paid at least partly by QR; in other cases
    // there are no seeds. The amounts are cut to what the refund still needs.
    PaymentTypeMap<double> seeds;
    double sum = 0;
    const bool anyQr = std::any_of(_in.parentPayments.begin(), _in.parentPayments.end(), [](const ParentPaymentEntity& p) {
        return p.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId);
    });
    if (!_in.isRefund || !anyQr) return {0, seeds};
    // QR payments go first so that they claim the total before the others. Refunding 100 from a
    // sale paid 50 in cash and 70 by QR seeds QR 70 and cash 30.
    std::vector<ParentPaymentEntity> ordered;
    for (const auto& p : _in.parentPayments)
        if (p.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId)) ordered.push_back(p);
    for (const auto& p : _in.parentPayments)
        if (p.paymentTypeId != QLatin1String(kMarvoPayPaymentTypeId)) ordered.push_back(p);
    const MakePaymentState& s = state();
    for (const auto& parent : ordered) {
        auto found = std::find_if(offered.begin(), offered.end(), [&](const PaymentTypeEntity& t) {
            // Matched by the company's own type id, not by the shared paymentTypeId; a parent type
            // that is no longer offered is passed over.
            return t.id.value_or(QString()) == parent.companyPaymentTypeId;
        });
        if (found == offered.end()) continue;
        if (s.selectedPaymentTypes.contains(*found) || seeds.contains(*found)) continue;
        // payAmount counts what was already chosen, and sum counts the seeds of this run, which
        // are not in the state yet.
        const double remaining = s.totalPrice - s.payAmount - sum;
        if (remaining <= 0) break;
        const double amount = std::min(std::abs(parent.paidAmount.toDouble()), remaining);
        if (amount <= 0) continue;
        PaymentTypeEntity seed = *found;
        seed.initialAmount = amount;
        const bool qr = isMarvoPayPayment(seed);
        // The cashier can neither change nor remove a seeded QR amount; the other seeds stay open
        // to both.
        seed.isEditable = !qr;
        seed.isRemovable = !qr;
        seeds.insert({seed, amount});
        sum += amount;
    }
    return {sum, seeds};
}

QCoro::Task<> MakePaymentBloc::_getPaymentTypes(GetPaymentTypes event, Emit emit) {
    // Without finances no cashbox id is passed on, whatever the event carries.
    const std::optional<QString> cashboxId = _in.financesEnabled ? event.cashboxId : std::nullopt;
    auto companyTypes = attempt(_services.paymentTypes.getCompanyPaymentTypes(cashboxId));
    const Attempt<std::vector<PaymentTypeEntity>> loaded = co_await emit.guard(std::move(companyTypes));
    if (loaded.failure) {
        report(QStringLiteral("payment types could not be loaded"), loaded.failure);
        MakePaymentState s = emit.state();
        s.customerAction = MakePaymentCustomerAction::initial;
        s.errorMessage = ParseToErrorObject::errorMessage(loaded.failure);
        emit(s);
        co_return;
    }
    const std::vector<PaymentTypeEntity>& types = *loaded.value;
    // Stored only after a successful load; the timer and the connectivity listener repeat the load
    // with this id.
    _lastCashboxId = cashboxId;

    const std::vector<PaymentTypeEntity> offered = initializePaymentTypes(types);
    // Nothing suspends between this call and the emission below, so the seeds are added to the
    // same payAmount they were worked out from.
    auto [seedSum, seeds] = _seedParentPayments(offered);
    MakePaymentState s = _next();
    s.paymentTypes = offered;
    for (const auto& [type, amount] : seeds) s.selectedPaymentTypes.insert({type, amount});
    s.payAmount += seedSum;
    emit(s);

    if (std::none_of(offered.begin(), offered.end(), [](const PaymentTypeEntity& t) { return isMarvoPayPayment(t); }))
        co_return;
    // A refund does not ask the QR service: if the type passed the filter it counts as available,
    // and any pending retry ends.
    if (_in.isRefund) {
        _stopMarvoPayRetry();
        MakePaymentState available = _next();
        available.marvoPayAvailability = MarvoPayAvailability::available;
        emit(available);
        co_return;
    }
    if (!_services.marvoPay) co_return;
    // The QR service's answer for the shop; its own failures come back as an availability.
    auto shopAvailability = _services.marvoPay->resolve(_in.shopId);
    const MarvoPayAvailability availability = co_await emit.guard(std::move(shopAvailability));
    // Only these two answers may change by waiting, so only they are retried. An answer such as
    // notOnboarded ends the retries and resets their delay.
    if (availability == MarvoPayAvailability::offline || availability == MarvoPayAvailability::unverified)
        _scheduleMarvoPayRetry();
    else
        _stopMarvoPayRetry();
    // Copied afresh, because the cashier may have changed payments while the answer was awaited;
    // the earlier copy would undo that.
    MakePaymentState after = _next();
    after.paymentTypes = initializePaymentTypes(types);
    after.marvoPayAvailability = availability;
    emit(after);
}

void MakePaymentBloc::_scheduleMarvoPayRetry() {
    // Drops a pending timer first, so at most one timed retry is waiting.
    _marvoPayRetryTimer.reset();
    // The subscription is made once and survives further retries until _stopMarvoPayRetry drops
    // it.
    if (!_marvoPayConnectivity && _services.marvoPay) {
        // The subscription and the timer are the controller's own and end with it (close() ends
        // them too), so neither calls into a controller that is gone.
        _marvoPayConnectivity = _services.marvoPay->connectivityChanges().listen([this](const bool& online) {
            if (!online || isClosed()) return;
            add(GetPaymentTypes{_lastCashboxId});
        });
    }
    // The waits are 3, 6, 12 and 30 seconds, then 30 each time: the attempt counter stops at 3,
    // the last index.
    static constexpr std::array<int, 4> delays{3, 6, 12, 30};
    const int index = std::clamp(_marvoPayRetryAttempt, 0, 3);
    _marvoPayRetryAttempt = std::clamp(_marvoPayRetryAttempt + 1, 0, 3);
    _marvoPayRetryTimer = _timers.singleShot(std::chrono::seconds(delays[static_cast<std::size_t>(index)]), [this] {
        if (isClosed()) return;
        add(GetPaymentTypes{_lastCashboxId});
    });
}

void MakePaymentBloc::_stopMarvoPayRetry() {
    _marvoPayRetryTimer.reset();
    _marvoPayConnectivity.reset();
    _marvoPayRetryAttempt = 0;
}

QCoro::Task<> MakePaymentBloc::_getCashboxIntegration(GetPaymentCashboxIntegration event, Emit emit) {
    if (!_in.financesEnabled) co_return;
    auto cashboxRead = requireCashbox(_services.cashboxes.getCashbox(event.cashboxId));
    auto tracking = emit.track(
        &MakePaymentState::shopEposStatus, std::move(cashboxRead),
        [](MakePaymentState& s, const CashboxEntity& cashbox) {
            s.customerAction = MakePaymentCustomerAction::initial;
            // A cashbox with no ePos value, or with any value other than 1, counts as having no
            // fiscal module.
            s.hasCashboxEpos = cashbox.ePos && cashbox.ePos->toDouble() == 1;
        },
        [](MakePaymentState& s, const std::exception_ptr& error) {
            s.customerAction = MakePaymentCustomerAction::initial;
            s.errorMessage = cashboxFailureText(error);
            s.hasCashboxEpos = false;
        },
        QStringLiteral("%1: the cashbox could not be read").arg(QLatin1String(kTag)));
    const bool readable = co_await std::move(tracking);
    emit.effect(CashboxChecked{readable});
}

// ---- choosing payments ------------------------------------------------------------------------

std::pair<qint64, qint64> MakePaymentBloc::returnPaymentSeeds(qint64 loyaltyPayment, qint64 total, qint64 debt) const {
    const qint64 l1 = std::min(total, loyaltyPayment);
    const qint64 d1 = std::min(total - l1, debt);
    qint64 step = 1000000;
    for (int i = 0; i < std::max(_in.retailPrecision, 0) && step > 1; ++i) step /= 10;
    step = std::max<qint64>(step, 1);
    // The part not on credit is rounded to the nearest step, the loyalty part down. With precision
    // 2, total 10, loyalty 2.555 and debt 3, n is 7000000 and the result is 2550000 and 3000000.
    const qint64 n = step * ((total + step / 2 - d1) / step);
    const qint64 l2 = step * (l1 / step);
    const qint64 balance = std::min(n, l2);
    // Taken from the state's total rather than the argument, so the rounding difference ends up in
    // the debt.
    const qint64 debtSeed = std::llround(state().totalPrice * 1000000.0) - n;
    return {balance, debtSeed};
}

void MakePaymentBloc::_onSetSelectedPayment(const SetSelectedPaymentEvent& event) {
    const PaymentTypeEntity& type = event.paymentType;
    const double amount = type.initialAmount.toDouble();
    // Accepts only loyalty balance and credit, with an amount above 0; other types come in through
    // _onSelectPayment.
    if (!(isBalancePayment(type) || isDebtPayment(type)) || amount <= 0 || paymentsFrozen()) return;
    MakePaymentState s = _next();
    auto found = s.selectedPaymentTypes.find(type);
    if (found != s.selectedPaymentTypes.end()) found.value() = amount;
    else s.selectedPaymentTypes.insert({type, amount});
    s.payAmount += amount;
    settleChange(s);
    emit(s);
}

void MakePaymentBloc::_onSelectPayment(const SelectPaymentEvent& event) {
    const PaymentTypeEntity& p = event.paymentType;
    const MakePaymentState& current = state();
    if (paymentsFrozen()) return;
    // On a sale the QR type can be chosen only while available; otherwise the tile's hint is shown
    // as the error and the payments stay as they are.
    if (isMarvoPayPayment(p) && !_in.isRefund && current.marvoPayAvailability != MarvoPayAvailability::available) {
        MakePaymentState s = _next();
        s.errorMessage = l10n(marvoPayAvailabilityKey(current.marvoPayAvailability));
        emit(s);
        return;
    }
    if (current.selectedPaymentTypes.contains(p)) return;
    MakePaymentState s = _next();
    if (isBalancePayment(p)) {
        // Cashback may cover only a percentage of the total. A total of 200 at 30 percent caps it
        // at 60: a balance of 45 pays 45, a balance of 80 pays 60. Without a programme the cap is
        // 0 and nothing is chosen.
        const double percent =
            s.loyaltyProgram && s.loyaltyProgram->cashbackPaymentPercent ? s.loyaltyProgram->cashbackPaymentPercent->toDouble() : 0;
        const double cap = s.totalPrice * percent / 100;
        const double balance = p.balance.toDouble();
        if (balance <= 0 || cap <= 0) return;
        const double amount = cap > balance ? balance : cap;
        PaymentTypeEntity chosen = p;
        chosen.initialAmount = amount;
        s.selectedPaymentTypes.insert({chosen, amount});
        s.payAmount += amount;
    } else if (isDebtPayment(p)) {
        // Credit enters with the amount it brings, not with the remainder of the total.
        const double amount = p.initialAmount.toDouble();
        s.selectedPaymentTypes.insert({p, amount});
        s.payAmount += amount;
    } else {
        // Any other type takes what is still unpaid: with a total of 100 and 30 already chosen it
        // starts at 70.
        const double remaining = s.totalPrice - s.payAmount;
        PaymentTypeEntity chosen = p;
        chosen.initialAmount = remaining;
        s.selectedPaymentTypes.insert({chosen, remaining});
        s.payAmount += remaining;
    }
    settleChange(s);
    emit(s);
}

void MakePaymentBloc::_onUpdatePayment(const UpdatePaymentEvent& event) {
    const PaymentTypeEntity& p = event.paymentType;
    const double amount = event.amount;
    if (paymentsFrozen()) return;
    if (!(amount >= 0)) {
        // A negative (or not a number) amount would pass every sum check: refuse it, keep the payments.
        MakePaymentState refused = _next();
        refused.errorMessage = l10n(msgKey("MAKE_PAYMENT_NEGATIVE_AMOUNT"));
        emit(refused);
        return;
    }
    PaymentTypeMap<double> work = state().selectedPaymentTypes;
    const auto existing = work.find(p);
    // Read before the map is written, because the running sum below needs the replaced amount; a
    // type not chosen yet counts as 0.
    const double old = existing != work.end() ? existing->second : 0;
    auto at = work.find(p);
    if (at != work.end()) at.value() = amount;
    else work.insert({p, amount});

    MakePaymentState s = _next();
    s.selectedPaymentTypes = std::move(work);
    // Swaps the old amount for the new one: 100 with a payment lowered from 40 to 25 becomes 85.
    s.payAmount = s.payAmount - old + amount;
    settleChange(s);
    emit(s);
}

void MakePaymentBloc::_onDeletePayment(const DeletePaymentEvent& event) {
    if (paymentsFrozen()) return;
    MakePaymentState s = _next();
    s.selectedPaymentTypes.erase(event.paymentType);
    // Subtracts the amount given by the event, not the stored one, so the sender must pass exactly
    // what the payment holds or the sum and the map drift apart.
    s.payAmount -= event.amount;
    settleChange(s);
    emit(s);
}

void MakePaymentBloc::settleChange(MakePaymentState& s) {
    // Whatever payment changed, the change is worked out again from all of them: lowering the
    // card under a cash overpayment must lower the change too. It is taken from the cash
    // payments in their order, never more than a cash payment holds; below the total there is
    // none. (The float noise of the running sum is cut off at a millionth.)
    double over = std::round((s.payAmount - s.totalPrice) * 1e6) / 1e6;
    // The change is recorded in the map's key, which cannot be altered in place, so the map is
    // built anew in the same order.
    PaymentTypeMap<double> rebuilt;
    for (const auto& [key, value] : s.selectedPaymentTypes) {
        PaymentTypeEntity type = key;
        if (isCashPayment(type)) {
            if (over >= 0) {
                // A change once recorded goes to 0 rather than away; none is recorded for nothing.
                const double change = std::clamp(over, 0.0, std::max(value, 0.0));
                if (change > 0 || type.returnedAmount) type.returnedAmount = Num(change);
                over -= change;
            } else {
                type.returnedAmount.reset();
            }
        }
        // The value stays the amount handed over; only the key carries the change.
        rebuilt.insert({type, value});
    }
    s.selectedPaymentTypes = std::move(rebuilt);
}

bool MakePaymentBloc::settles(const MakePaymentState& s) {
    // Both sides are rounded to three decimals, so that noise in the double sums cannot make a
    // settled payment look unsettled.
    return FormatNumber::roundUp(netReceived(s.selectedPaymentTypes), 3) == FormatNumber::roundUp(s.totalPrice, 3);
}

void MakePaymentBloc::_onChangeStatus(const PaymentStatusEvent& event) {
    MakePaymentState s = _next();
    if (event.makePaymentStatus) {
        s.makePaymentStatus = *event.makePaymentStatus;
        // A failure reason belongs to the failure status alone, so any other status clears it.
        if (s.makePaymentStatus != Progress::failure) s.paymentFailure = PaymentFailure::none;
    }
    if (event.addGiftCardStatus) s.addGiftCardStatus = *event.addGiftCardStatus;
    if (event.debtActionStatus) s.debtActionStatus = *event.debtActionStatus;
    emit(s);
}

void MakePaymentBloc::_onRemoveClient() {
    // Copies the state directly instead of using _next, since this emission sets the customer
    // action itself.
    MakePaymentState s = state();
    s.customer = CustomerEntity{};
    s.customerDebt = CustomerDebtEntity{};
    s.customerAction = MakePaymentCustomerAction::deleted;
    emit(s);
    effect(CustomerChanged{s.customer});
    // A debt given on this screen belongs to the removed customer, so its deletion is queued as an
    // event of its own, after the customer is already gone from the state.
    const auto debt = state().createdDebt;
    if (debt && !debt->orderId.isEmpty()) add(DeleteDebtEvent{debt->orderId});
}

// A failed read is logged and answered with 0, which the caller cannot tell from an order that has
// no stored total.
QCoro::Task<double> MakePaymentBloc::getPayAmount(QString orderId) {
    try {
        auto read = _services.payments.getTotalOrderPrice(orderId);
        const double total = co_await read;
        co_return total;
    } catch (...) {
        report(QStringLiteral("the stored order total could not be read"), std::current_exception());
    }
    co_return 0.0;
}

}  // namespace marvo
