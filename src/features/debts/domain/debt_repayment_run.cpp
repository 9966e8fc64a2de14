#include "features/debts/domain/debt_repayment_run.h"

#include <QHash>

#include <exception>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

namespace {

// The runs under way in this process, by key. One event loop, one thread: no lock.
QHash<QString, std::weak_ptr<DebtRepaymentRun>>& runsUnderWay() {
    static QHash<QString, std::weak_ptr<DebtRepaymentRun>> runs;
    return runs;
}

bool outcomeUnknown(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DebtPaymentOutcomeUnknown&) {
        return true;
    } catch (...) {
        return false;
    }
}

QStringList transactionIdsOf(const ClientDebtEntity& debt) {
    QStringList ids;
    for (const auto& t : debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{}))
        if (t.id && !t.id->isEmpty()) ids << *t.id;
    return ids;
}

}  // namespace

std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::underWay(const QString& key) {
    auto run = runsUnderWay().value(key).lock();
    return run && !run->isOver() ? run : nullptr;
}

void DebtRepaymentRun::start(const std::shared_ptr<DebtRepaymentRun>& run, Body body) {
    // Known before anything is awaited, so that a sheet opened at once finds it.
    runsUnderWay().insert(run->_key, run);
    startDetached(drive(run, body), QStringLiteral("DebtRepaymentRun"));
}

QCoro::Task<> DebtRepaymentRun::drive(std::shared_ptr<DebtRepaymentRun> self, Body body) {
    RepaymentOutcome outcome;
    try {
        auto working = body(self);
        RepaymentOutcome done = co_await std::move(working);
        outcome = std::move(done);
    } catch (...) {
        // Whatever broke, the repayment may have gone out: it stays in doubt.
        Log::e(QStringLiteral("DebtRepaymentRun: repayment left in doubt"), std::current_exception());
        outcome = RepaymentOutcome{};
    }
    if (auto& runs = runsUnderWay(); runs.value(self->_key).lock() == self) runs.remove(self->_key);
    // The outcome first: whoever waits for the answer of a run without a request finds it over.
    self->_outcome.complete(outcome);
    self->_answered.complete(outcome.verdict);
}

std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::repayDebt(Parts parts, ClientDebtEntity debt, PaymentForDebtEntity payment,
                                                              std::optional<UserEntity> user) {
    const QString debtId = debt.id.value_or(QString());
    std::shared_ptr<DebtRepaymentRun> run(new DebtRepaymentRun(std::move(parts), RepaymentInDoubt::keyOfDebt(debtId)));
    run->_repayment.debtId = debtId;
    run->_repayment.userId = run->_p.repository->currentUserId();
    run->_repayment.payments = payment.payments;
    // The server's transactions of the debt as the sheet last read them: one it had then is not this one.
    run->_repayment.knownTransactions = transactionIdsOf(debt);
    run->_debt = std::move(debt);
    run->_payment = std::move(payment);
    run->_user = std::move(user);
    start(run, &DebtRepaymentRun::payDebt);
    return run;
}

std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::repayCustomer(Parts parts, BulkRepaymentEntity payment, QDateTime since) {
    std::shared_ptr<DebtRepaymentRun> run(new DebtRepaymentRun(std::move(parts), RepaymentInDoubt::keyOfCustomer(payment.customerId)));
    run->_repayment.customerId = payment.customerId;
    run->_repayment.userId = run->_p.repository->currentUserId();
    run->_repayment.payments = payment.payments;
    run->_repayment.since = since.toUTC();
    run->_bulk = std::move(payment);
    start(run, &DebtRepaymentRun::payCustomer);
    return run;
}

std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::settle(Parts parts, RepaymentInDoubt repayment) {
    std::shared_ptr<DebtRepaymentRun> run(new DebtRepaymentRun(std::move(parts), repayment.key()));
    run->_repayment = std::move(repayment);
    start(run, &DebtRepaymentRun::settleDoubt);
    return run;
}

QCoro::Task<RepaymentOutcome> DebtRepaymentRun::payDebt(std::shared_ptr<DebtRepaymentRun> self) {
    auto& repository = *self->_p.repository;
    // Written down before it goes out: a crash or a lost answer from here on leaves it in doubt.
    auto keeping = attempt(repository.keepRepaymentInDoubt(self->_repayment));
    const Attempt<void> kept = co_await std::move(keeping);
    if (kept.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the repayment could not be kept first"), kept.failure);
        co_return RepaymentOutcome{RepaymentVerdict::notSent, std::nullopt, std::nullopt};
    }
    auto sending = attempt(repository.makePaymentForDebt(self->_repayment.debtId, self->_payment));
    const Attempt<DebtOperationEntity> sent = co_await std::move(sending);
    if (sent.failure && outcomeUnknown(sent.failure)) {
        Log::e(QStringLiteral("DebtRepaymentRun: the repayment's answer was lost"), sent.failure);
        self->_answered.complete(RepaymentVerdict::inDoubt);
        auto settling = self->settleDebt(self->_repayment);
        co_return co_await std::move(settling);
    }
    if (sent.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the repayment was refused"), sent.failure);
        co_await self->forget();
        co_return RepaymentOutcome{RepaymentVerdict::refused, std::nullopt, std::nullopt};
    }
    self->_answered.complete(RepaymentVerdict::booked);
    // The server took it: from here on nothing may offer to send it again.
    auto recording = attempt(self->recordLocally(*self->_debt, self->_payment));
    const Attempt<void> recorded = co_await std::move(recording);
    if (recorded.failure) Log::e(QStringLiteral("DebtRepaymentRun: local copy of a repayment"), recorded.failure);
    auto reloading = attempt(repository.getOnlineDebtDetails(self->_repayment.debtId));
    const Attempt<ClientDebtEntity> reloaded = co_await std::move(reloading);
    if (reloaded.value) {
        auto storing = valueOrNothing(repository.updateCurrentDebt(*reloaded.value),
                                      QStringLiteral("DebtRepaymentRun: server copy after a repayment"));
        co_await std::move(storing);
    } else {
        Log::e(QStringLiteral("DebtRepaymentRun: server copy after a repayment"), reloaded.failure);
    }
    co_await self->forget();
    co_return RepaymentOutcome{RepaymentVerdict::booked, reloaded.value, std::nullopt};
}

QCoro::Task<RepaymentOutcome> DebtRepaymentRun::payCustomer(std::shared_ptr<DebtRepaymentRun> self) {
    auto& repository = *self->_p.repository;
    auto keeping = attempt(repository.keepRepaymentInDoubt(self->_repayment));
    const Attempt<void> kept = co_await std::move(keeping);
    if (kept.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the bulk repayment could not be kept first"), kept.failure);
        co_return RepaymentOutcome{RepaymentVerdict::notSent, std::nullopt, std::nullopt};
    }
    auto sending = attempt(repository.bulkRepayDebts(self->_bulk));
    const Attempt<DebtOperationEntity> sent = co_await std::move(sending);
    if (sent.failure && outcomeUnknown(sent.failure)) {
        Log::e(QStringLiteral("DebtRepaymentRun: the bulk repayment's answer was lost"), sent.failure);
        self->_answered.complete(RepaymentVerdict::inDoubt);
        auto settling = self->settleCustomer(self->_repayment);
        co_return co_await std::move(settling);
    }
    if (sent.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the bulk repayment was refused"), sent.failure);
        co_await self->forget();
        co_return RepaymentOutcome{RepaymentVerdict::refused, std::nullopt, std::nullopt};
    }
    self->_answered.complete(RepaymentVerdict::booked);
    auto downloading = attempt(repository.getLastDebts());
    const Attempt<std::vector<ClientDebtEntity>> downloaded = co_await std::move(downloading);
    if (downloaded.value) {
        auto storing = valueOrNothing(repository.updateLastDebtChanges(*downloaded.value),
                                      QStringLiteral("DebtRepaymentRun: local copy after a bulk repayment"));
        const std::optional<bool> stored = co_await std::move(storing);
        if (stored && !*stored) Log::e(QStringLiteral("DebtRepaymentRun: local copy after a bulk repayment"), QStringLiteral("not stored"));
    } else {
        Log::e(QStringLiteral("DebtRepaymentRun: debts after a bulk repayment"), downloaded.failure);
    }
    co_await self->forget();
    co_return RepaymentOutcome{RepaymentVerdict::booked, std::nullopt, std::nullopt};
}

QCoro::Task<RepaymentOutcome> DebtRepaymentRun::settleDoubt(std::shared_ptr<DebtRepaymentRun> self) {
    if (self->_repayment.isBulk()) {
        auto settling = self->settleCustomer(self->_repayment);
        co_return co_await std::move(settling);
    }
    auto settling = self->settleDebt(self->_repayment);
    co_return co_await std::move(settling);
}

QCoro::Task<RepaymentOutcome> DebtRepaymentRun::settleDebt(RepaymentInDoubt repayment) {
    auto& repository = *_p.repository;
    auto reading = attempt(repository.getOnlineDebtDetails(repayment.debtId));
    const Attempt<ClientDebtEntity> read = co_await std::move(reading);
    if (read.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the debt of a repayment in doubt could not be read"), read.failure);
        co_return RepaymentOutcome{RepaymentVerdict::inDoubt, std::nullopt, std::nullopt};
    }
    auto storing = valueOrNothing(repository.updateCurrentDebt(*read.value), QStringLiteral("DebtRepaymentRun: server copy"));
    co_await std::move(storing);
    const bool booked = bookedIn(repayment, *read.value);
    Log::i(QStringLiteral("DebtRepaymentRun: a repayment in doubt was %1 [debt=%2]")
               .arg(booked ? QStringLiteral("booked") : QStringLiteral("not booked"), repayment.debtId));
    co_await forget();
    co_return RepaymentOutcome{booked ? RepaymentVerdict::booked : RepaymentVerdict::notBooked, read.value, std::nullopt};
}

QCoro::Task<RepaymentOutcome> DebtRepaymentRun::settleCustomer(RepaymentInDoubt repayment) {
    auto& repository = *_p.repository;
    if (!repayment.since) co_return RepaymentOutcome{};
    auto reading = attempt(repository.getOnlineDebtsChangedSince(*repayment.since));
    const Attempt<std::vector<ClientDebtEntity>> changed = co_await std::move(reading);
    auto summing = attempt(repository.getCustomerDebtStatus(repayment.customerId));
    const Attempt<CustomerDebtStatisticsEntity> summary = co_await std::move(summing);
    if (changed.failure || summary.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the debts of a bulk repayment in doubt could not be read"),
               changed.failure ? changed.failure : summary.failure);
        co_return RepaymentOutcome{RepaymentVerdict::inDoubt, std::nullopt, std::nullopt};
    }
    std::vector<ClientDebtEntity> customers;
    for (const auto& d : *changed.value)
        if (d.customer && d.customer->id.value_or(QString()) == repayment.customerId) customers.push_back(d);
    const bool booked = bulkBookedIn(repayment, customers);
    if (!customers.empty()) {
        auto storing = valueOrNothing(repository.updateLastDebtChanges(customers), QStringLiteral("DebtRepaymentRun: server copies"));
        co_await std::move(storing);
    }
    Log::i(QStringLiteral("DebtRepaymentRun: a bulk repayment in doubt was %1 [customer=%2]")
               .arg(booked ? QStringLiteral("booked") : QStringLiteral("not booked"), repayment.customerId));
    co_await forget();
    co_return RepaymentOutcome{booked ? RepaymentVerdict::booked : RepaymentVerdict::notBooked, std::nullopt, *summary.value};
}

QCoro::Task<> DebtRepaymentRun::recordLocally(ClientDebtEntity debt, PaymentForDebtEntity payment) {
    ClientDebtTransactionEntity t;
    const auto& user = _user;
    t.shop = ClientDebtShop{user ? user->currentShopId.value_or(QString()) : QString(),
                            user ? user->shopName.value_or(QString()) : QString()};
    t.createdBy = ClientDebtCreatedBy{user ? user->id.value_or(QString()) : QString(),
                                      user ? user->name.value_or(QString()) : QString(), std::nullopt, std::nullopt};
    t.createdAt = _p.clock.nowUtc().toString(Qt::ISODateWithMs);
    for (const auto& p : payment.payments) t.payments.push_back({p.companyPaymentTypeId, p.amount, std::nullopt});
    t.amount = payment.amount;
    auto transactions = debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{});
    transactions.push_back(t);
    Num paid(0);
    for (const auto& x : transactions) paid = addMoney(paid, moneyOf(x.amount));
    debt.paidAmount = paid;
    if (paid.toDouble() >= moneyOf(debt.amount).toDouble()) debt.status = QStringLiteral("fully_paid");
    debt.transactions = std::move(transactions);
    auto storing = _p.repository->updateCurrentDebt(std::move(debt));
    co_await std::move(storing);
}

QCoro::Task<> DebtRepaymentRun::forget() {
    auto forgetting = attempt(_p.repository->forgetRepaymentInDoubt(_key));
    const Attempt<void> forgot = co_await std::move(forgetting);
    // Kept by mistake, it is settled again when the sheet opens next: nothing goes out twice.
    if (forgot.failure) Log::e(QStringLiteral("DebtRepaymentRun: a settled repayment is still kept"), forgot.failure);
}

}  // namespace marvo::debts
