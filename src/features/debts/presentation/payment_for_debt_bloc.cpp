#include "features/debts/presentation/payment_for_debt_bloc.h"

#include <QDateTime>

#include <algorithm>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

namespace {

Num sumOf(const std::vector<ChosenRepaymentType>& chosen) {
    Num total(0);
    for (const auto& c : chosen) total = addMoney(total, c.amount);
    return total;
}

bool isNegative(const Num& n) { return n.toDouble() < 0; }

Num atLeastZero(const Num& n) { return isNegative(n) ? Num(0) : n; }

Num smallerOf(const Num& a, const Num& b) { return b.toDouble() < a.toDouble() ? b : a; }

}  // namespace

bool ChosenRepaymentType::operator==(const ChosenRepaymentType& o) const {
    return type.id == o.type.id && type.name == o.type.name && amount == o.amount;
}

Num PaymentForDebtState::limitOf(const QString& typeId) const {
    Num others(0);
    for (const auto& c : selectedPaymentTypes)
        if (c.type.id.value_or(QString()) != typeId) others = addMoney(others, c.amount);
    return atLeastZero(subtractMoney(totalPrice, others));
}

bool PaymentForDebtState::canPay() const {
    return status != Progress::inProgress && !awaitingServerCopy && !repaying && !repaid && payAmount.toDouble() > 0;
}

bool PaymentForDebtState::operator==(const PaymentForDebtState& o) const {
    return totalPrice == o.totalPrice && payAmount == o.payAmount && paymentTypes == o.paymentTypes &&
           selectedPaymentTypes == o.selectedPaymentTypes && status == o.status && debt == o.debt &&
           currentUser == o.currentUser && customerDebtStatistics == o.customerDebtStatistics &&
           awaitingServerCopy == o.awaitingServerCopy && repaying == o.repaying && repaid == o.repaid;
}

PaymentForClientDebtBloc::PaymentForClientDebtBloc(std::shared_ptr<ClientDebtRepository> repository, Num totalPrice,
                                                   Clock& clock)
    : Bloc(PaymentForDebtState{}), _repository(std::move(repository)), _clock(clock) {
    auto initial = state();
    initial.totalPrice = atLeastZero(totalPrice);
    emit(initial);
    on<FetchDebtDetailsEvent>([this](FetchDebtDetailsEvent e, Emit emit) { return onFetchDebt(e.debtId, std::move(emit)); },
                              EventMode::restartable);
    on<FetchCustomerDebtStatisticsEvent>(
        [this](FetchCustomerDebtStatisticsEvent e, Emit emit) { return onCustomerStatistics(e.customerId, std::move(emit)); },
        EventMode::restartable);
    on<FetchCurrentUserDetailsEvent>([this](FetchCurrentUserDetailsEvent, Emit emit) -> QCoro::Task<> {
        auto reading = attempt(_repository->getUser(_repository->currentUserId()));
        const Attempt<std::optional<UserEntity>> read = co_await emit.guard(std::move(reading));
        if (read.failure) {
            Log::e(QStringLiteral("Error while fetching current user details"), read.failure);
            co_return;
        }
        if (!*read.value) co_return;
        auto next = emit.state();
        next.currentUser = *read.value;
        emit(std::move(next));
    });
    on<FetchPaymentTypesEvent>([this](FetchPaymentTypesEvent, Emit emit) -> QCoro::Task<> {
        auto reading = attempt(_repository->getRepaymentTypes());
        const Attempt<std::vector<PaymentTypeEntity>> read = co_await emit.guard(std::move(reading));
        if (read.failure) {
            Log::e(QStringLiteral("PaymentForClientDebtBloc error"), read.failure);
            emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_TYPES_LOAD_FAILED")});
            co_return;
        }
        auto next = emit.state();
        next.paymentTypes = *read.value;
        emit(std::move(next));
    });
    on<SelectPaymentTypeForDebtEvent>([this](SelectPaymentTypeForDebtEvent e, Emit emit) -> QCoro::Task<> {
        choose(emit, [&](std::vector<ChosenRepaymentType>& chosen) {
            const auto found = std::find_if(chosen.begin(), chosen.end(),
                                            [&](const ChosenRepaymentType& c) { return c.type.id == e.paymentType.id; });
            if (found != chosen.end()) {
                chosen.erase(found);
                return;
            }
            const Num open = subtractMoney(emit.state().totalPrice, sumOf(chosen));
            if (open.toDouble() <= 0) return;
            chosen.push_back({e.paymentType, open});
        });
        co_return;
    });
    on<ChangeDebtPayAmountEvent>([this](ChangeDebtPayAmountEvent e, Emit emit) -> QCoro::Task<> {
        if (isNegative(e.payAmount)) co_return;  // a minus is no repayment
        const Num limit = emit.state().limitOf(e.paymentTypeId);
        choose(emit, [&](std::vector<ChosenRepaymentType>& chosen) {
            for (auto& c : chosen)
                if (c.type.id.value_or(QString()) == e.paymentTypeId) c.amount = smallerOf(e.payAmount, limit);
        });
        co_return;
    });
    on<RemoveDebtPaymentTypeEvent>([this](RemoveDebtPaymentTypeEvent e, Emit emit) -> QCoro::Task<> {
        choose(emit, [&](std::vector<ChosenRepaymentType>& chosen) {
            std::erase_if(chosen, [&](const ChosenRepaymentType& c) { return c.type.id.value_or(QString()) == e.paymentTypeId; });
        });
        co_return;
    });
    on<MakePaymentForDebtEvent>([this](MakePaymentForDebtEvent, Emit emit) { return onPay(std::move(emit)); },
                                EventMode::droppable);
    on<BulkRepaymentEvent>([this](BulkRepaymentEvent e, Emit emit) { return onBulk(e.customerId, std::move(emit)); },
                           EventMode::droppable);
}

void PaymentForClientDebtBloc::choose(Emit& emit, const std::function<void(std::vector<ChosenRepaymentType>&)>& change) {
    auto next = emit.state();
    change(next.selectedPaymentTypes);
    next.payAmount = sumOf(next.selectedPaymentTypes);
    emit(std::move(next));
}

namespace {

// What was chosen before a new amount to repay came may now be more than is owed.
void capChoices(PaymentForDebtState& s) {
    Num room = s.totalPrice;
    for (auto& c : s.selectedPaymentTypes) {
        c.amount = smallerOf(c.amount, room);
        room = atLeastZero(subtractMoney(room, c.amount));
    }
    s.payAmount = sumOf(s.selectedPaymentTypes);
}

}  // namespace

QCoro::Task<> PaymentForClientDebtBloc::onFetchDebt(QString debtId, Emit emit) {
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
    auto settling = settleFirst(RepaymentInDoubt::keyOfDebt(debtId), emit);
    if (co_await std::move(settling)) co_return;
    auto loading = attempt(_repository->getOnlineDebtDetails(debtId));
    const Attempt<ClientDebtEntity> loaded = co_await emit.guard(std::move(loading));
    if (loaded.failure) {
        Log::e(QStringLiteral("PaymentForClientDebtBloc error"), loaded.failure);
        auto next = emit.state();
        next.status = Progress::initial;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_DETAILS_LOAD_FAILED")});
        co_return;
    }
    auto storing = valueOrNothing(_repository->updateCurrentDebt(*loaded.value), QStringLiteral("PaymentForClientDebtBloc: local copy"));
    co_await emit.guard(std::move(storing));
    auto next = emit.state();
    next.debt = *loaded.value;
    next.totalPrice = atLeastZero(loaded.value->openAmount());
    capChoices(next);
    next.status = Progress::success;
    emit(std::move(next));
}

QCoro::Task<> PaymentForClientDebtBloc::onCustomerStatistics(QString customerId, Emit emit) {
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
    auto settling = settleFirst(RepaymentInDoubt::keyOfCustomer(customerId), emit);
    if (co_await std::move(settling)) co_return;
    auto loading = attempt(_repository->getCustomerDebtStatus(customerId));
    const Attempt<CustomerDebtStatisticsEntity> loaded = co_await emit.guard(std::move(loading));
    auto next = emit.state();
    if (loaded.failure) {
        Log::e(QStringLiteral("PaymentForClientDebtBloc error"), loaded.failure);
        next.status = Progress::initial;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_CLIENT_STATISTICS_LOAD_FAILED")});
        co_return;
    }
    next.customerDebtStatistics = *loaded.value;
    next.totalPrice = atLeastZero(loaded.value->totalActiveDebtAmount);
    capChoices(next);
    next.status = Progress::success;
    emit(std::move(next));
}

QCoro::Task<bool> PaymentForClientDebtBloc::settleFirst(QString key, Emit emit) {
    if (auto running = DebtRepaymentRun::underWay(key)) {
        auto following = follow(running, emit);
        co_await std::move(following);
        // Booked, or the server could not be asked just now: nothing to load or ask again.
        if (emit.state().repaid || emit.state().awaitingServerCopy) co_return true;
    }
    auto looking = attempt(_repository->repaymentInDoubt(_repository->currentCompanyId(), key));
    const Attempt<std::optional<RepaymentInDoubt>> looked = co_await emit.guard(std::move(looking));
    if (looked.failure) {
        // Whether one is kept cannot be told: nothing may go out from this sheet.
        Log::e(QStringLiteral("PaymentForClientDebtBloc: the repayments in doubt could not be read"), looked.failure);
        auto locked = emit.state();
        locked.awaitingServerCopy = true;
        locked.status = Progress::failure;
        emit(std::move(locked));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_IN_DOUBT")});
        co_return true;
    }
    const std::optional<RepaymentInDoubt>& doubt = *looked.value;
    if (!doubt) co_return false;
    auto locked = emit.state();
    locked.awaitingServerCopy = true;
    emit(std::move(locked));
    auto following = follow(DebtRepaymentRun::settle(runParts(), *doubt), emit);
    co_await std::move(following);
    // Settled either way, the server's copy read to settle it is what the sheet shows.
    const auto& now = emit.state();
    co_return now.repaid || now.awaitingServerCopy || (doubt->isBulk() ? now.customerDebtStatistics.has_value() : now.debt.has_value());
}

QCoro::Task<> PaymentForClientDebtBloc::follow(std::shared_ptr<DebtRepaymentRun> run, Emit emit) {
    _lastRun = run;
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    busy.repaying = true;
    emit(std::move(busy));
    auto answering = emit.guard(run->answered());
    const RepaymentVerdict answer = co_await std::move(answering);
    if (answer == RepaymentVerdict::inDoubt && !run->isOver()) {
        auto next = emit.state();
        next.awaitingServerCopy = true;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_UNKNOWN")});
    }
    auto ending = emit.guard(run->outcome());
    const RepaymentOutcome outcome = co_await std::move(ending);
    apply(outcome, emit);
}

void PaymentForClientDebtBloc::apply(const RepaymentOutcome& outcome, Emit& emit) {
    auto next = emit.state();
    next.repaying = false;
    next.awaitingServerCopy = outcome.verdict == RepaymentVerdict::inDoubt || outcome.verdict == RepaymentVerdict::unclear;
    if (outcome.debt) {
        next.debt = *outcome.debt;
        next.totalPrice = atLeastZero(outcome.debt->openAmount());
    }
    if (outcome.statistics) {
        next.customerDebtStatistics = *outcome.statistics;
        next.totalPrice = atLeastZero(outcome.statistics->totalActiveDebtAmount);
    }
    if (outcome.verdict != RepaymentVerdict::booked) capChoices(next);
    switch (outcome.verdict) {
    case RepaymentVerdict::booked:
        next.repaid = true;
        next.status = Progress::success;
        emit(std::move(next));
        emit.effect(DebtRepaid{});
        return;
    case RepaymentVerdict::inDoubt:
        next.status = Progress::failure;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_IN_DOUBT")});
        return;
    case RepaymentVerdict::unclear:
        next.status = Progress::failure;
        emit(std::move(next));
        // A repayment like it may be another till's: the cashier is told so, not only that the
        // records are unclear.
        emit.effect(DebtRepaymentNotice{outcome.why == UnclearWhy::lookalike ? QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE")
                                                                             : QStringLiteral("DEBT_PAYMENT_UNSETTLED")});
        return;
    case RepaymentVerdict::refused:
    case RepaymentVerdict::notBooked:
    case RepaymentVerdict::notSent:
        next.status = Progress::failure;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_FAILED")});
        return;
    }
}

QCoro::Task<> PaymentForClientDebtBloc::onPay(Emit emit) {
    const auto& now = emit.state();
    if (!now.canPay() || !now.debt || now.debt->id.value_or(QString()).isEmpty()) co_return;
    PaymentForDebtEntity payment;
    for (const auto& c : now.selectedPaymentTypes)
        if (c.amount.toDouble() > 0) payment.payments.push_back({c.amount, c.type.id.value_or(QString())});
    for (const auto& p : payment.payments) payment.amount = addMoney(payment.amount, p.amount);
    if (payment.payments.empty()) co_return;
    payment.shopId = now.currentUser ? now.currentUser->currentShopId.value_or(QString()) : QString();
    const ClientDebtEntity debt = *now.debt;
    const std::optional<UserEntity> user = now.currentUser;
    // Another sheet may have sent one meanwhile whose answer was lost: then this press only
    // settles it, and the cashier looks again.
    const auto before = _lastRun;
    auto settling = settleFirst(RepaymentInDoubt::keyOfDebt(debt.id.value_or(QString())), emit);
    co_await std::move(settling);
    if (_lastRun != before || !emit.state().canPay()) co_return;
    auto following = follow(DebtRepaymentRun::repayDebt(runParts(), debt, std::move(payment), user), emit);
    co_await std::move(following);
}

QCoro::Task<> PaymentForClientDebtBloc::onBulk(QString customerId, Emit emit) {
    const auto& now = emit.state();
    if (!now.canPay() || customerId.isEmpty()) co_return;
    BulkRepaymentEntity payment;
    payment.customerId = customerId;
    for (const auto& c : now.selectedPaymentTypes)
        if (c.amount.toDouble() > 0) payment.payments.push_back({c.amount, c.type.id.value_or(QString())});
    if (payment.payments.empty()) co_return;
    // Another sheet may have sent one meanwhile whose answer was lost: then this press only
    // settles it, and the cashier looks again.
    const auto before = _lastRun;
    auto settling = settleFirst(RepaymentInDoubt::keyOfCustomer(customerId), emit);
    co_await std::move(settling);
    if (_lastRun != before || !emit.state().canPay()) co_return;
    auto following = follow(DebtRepaymentRun::repayCustomer(runParts(), std::move(payment)), emit);
    co_await std::move(following);
}

}  // namespace marvo::debts
