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
    return status != Progress::inProgress && !awaitingServerCopy && payAmount.toDouble() > 0;
}

bool PaymentForDebtState::operator==(const PaymentForDebtState& o) const {
    return totalPrice == o.totalPrice && payAmount == o.payAmount && paymentTypes == o.paymentTypes &&
           selectedPaymentTypes == o.selectedPaymentTypes && status == o.status && debt == o.debt &&
           currentUser == o.currentUser && customerDebtStatistics == o.customerDebtStatistics &&
           awaitingServerCopy == o.awaitingServerCopy;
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

QCoro::Task<> PaymentForClientDebtBloc::onFetchDebt(QString debtId, Emit emit) {
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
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
    next.awaitingServerCopy = false;
    // What was chosen before the server's copy came may now be more than is owed.
    Num room = next.totalPrice;
    for (auto& c : next.selectedPaymentTypes) {
        c.amount = smallerOf(c.amount, room);
        room = atLeastZero(subtractMoney(room, c.amount));
    }
    next.payAmount = sumOf(next.selectedPaymentTypes);
    next.status = Progress::success;
    emit(std::move(next));
}

QCoro::Task<> PaymentForClientDebtBloc::onCustomerStatistics(QString customerId, Emit emit) {
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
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
    next.awaitingServerCopy = false;
    next.status = Progress::success;
    emit(std::move(next));
}

QCoro::Task<> PaymentForClientDebtBloc::recordLocally(ClientDebtEntity debt, PaymentForDebtEntity payment) {
    ClientDebtTransactionEntity t;
    const auto& user = state().currentUser;
    t.shop = ClientDebtShop{user ? user->currentShopId.value_or(QString()) : QString(),
                            user ? user->shopName.value_or(QString()) : QString()};
    t.createdBy = ClientDebtCreatedBy{user ? user->id.value_or(QString()) : QString(),
                                      user ? user->name.value_or(QString()) : QString(), std::nullopt, std::nullopt};
    t.createdAt = _clock.nowUtc().toString(Qt::ISODateWithMs);
    for (const auto& p : payment.payments) t.payments.push_back({p.companyPaymentTypeId, p.amount, std::nullopt});
    t.amount = payment.amount;
    auto transactions = debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{});
    transactions.push_back(t);
    Num paid(0);
    for (const auto& x : transactions) paid = addMoney(paid, moneyOf(x.amount));
    debt.paidAmount = paid;
    if (paid.toDouble() >= moneyOf(debt.amount).toDouble()) debt.status = QStringLiteral("fully_paid");
    debt.transactions = std::move(transactions);
    auto storing = _repository->updateCurrentDebt(std::move(debt));
    co_await storing;
}

template <typename Reread>
QCoro::Task<bool> PaymentForClientDebtBloc::submit(QCoro::Task<DebtOperationEntity> sending, Reread reread, Emit emit) {
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
    auto asking = attempt(std::move(sending));
    const Attempt<DebtOperationEntity> sent = co_await emit.guard(std::move(asking));
    if (!sent.failure) co_return true;
    Log::e(QStringLiteral("PaymentForClientDebtBloc error"), sent.failure);
    bool unknown = false;
    try {
        std::rethrow_exception(sent.failure);
    } catch (const DebtPaymentOutcomeUnknown&) {
        unknown = true;
    } catch (...) {
    }
    auto next = emit.state();
    next.status = Progress::failure;
    next.awaitingServerCopy = unknown;
    emit(std::move(next));
    emit.effect(DebtRepaymentNotice{unknown ? QStringLiteral("DEBT_PAYMENT_UNKNOWN") : QStringLiteral("DEBT_PAYMENT_FAILED")});
    if (unknown) add(std::move(reread));
    co_return false;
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
    const QString debtId = *debt.id;
    auto submitting = submit(_repository->makePaymentForDebt(debtId, payment), FetchDebtDetailsEvent{debtId}, emit);
    if (!co_await std::move(submitting)) co_return;
    // The server took it: from here on nothing may offer to send it again.
    auto recording = attempt(recordLocally(debt, payment));
    const Attempt<void> recorded = co_await emit.guard(std::move(recording));
    if (recorded.failure) Log::e(QStringLiteral("PaymentForClientDebtBloc: local copy of a repayment"), recorded.failure);
    auto reloading = attempt(_repository->getOnlineDebtDetails(debtId));
    const Attempt<ClientDebtEntity> reloaded = co_await emit.guard(std::move(reloading));
    if (reloaded.value) {
        auto storing = valueOrNothing(_repository->updateCurrentDebt(*reloaded.value),
                                      QStringLiteral("PaymentForClientDebtBloc: server copy after a repayment"));
        co_await emit.guard(std::move(storing));
    } else {
        Log::e(QStringLiteral("PaymentForClientDebtBloc: server copy after a repayment"), reloaded.failure);
    }
    auto next = emit.state();
    next.status = Progress::success;
    if (reloaded.value) next.debt = *reloaded.value;
    emit(std::move(next));
    emit.effect(DebtRepaid{});
}

QCoro::Task<> PaymentForClientDebtBloc::onBulk(QString customerId, Emit emit) {
    const auto& now = emit.state();
    if (!now.canPay() || customerId.isEmpty()) co_return;
    BulkRepaymentEntity payment;
    payment.customerId = customerId;
    for (const auto& c : now.selectedPaymentTypes)
        if (c.amount.toDouble() > 0) payment.payments.push_back({c.amount, c.type.id.value_or(QString())});
    if (payment.payments.empty()) co_return;
    auto submitting = submit(_repository->bulkRepayDebts(payment), FetchCustomerDebtStatisticsEvent{customerId}, emit);
    if (!co_await std::move(submitting)) co_return;
    auto downloading = attempt(_repository->getLastDebts());
    const Attempt<std::vector<ClientDebtEntity>> downloaded = co_await emit.guard(std::move(downloading));
    if (downloaded.value) {
        auto storing = valueOrNothing(_repository->updateLastDebtChanges(*downloaded.value),
                                      QStringLiteral("PaymentForClientDebtBloc: local copy after a bulk repayment"));
        const std::optional<bool> stored = co_await emit.guard(std::move(storing));
        if (stored && !*stored) Log::e(QStringLiteral("PaymentForClientDebtBloc: local copy after a bulk repayment"), QStringLiteral("not stored"));
    } else {
        Log::e(QStringLiteral("PaymentForClientDebtBloc: debts after a bulk repayment"), downloaded.failure);
    }
    auto next = emit.state();
    next.status = Progress::success;
    emit(std::move(next));
    emit.effect(DebtRepaid{});
}

}  // namespace marvo::debts
