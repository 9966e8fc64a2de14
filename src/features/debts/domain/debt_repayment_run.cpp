/*
 * Sends a repayment, or settles one whose answer was lost, so that the same money does not go out
 * twice. A paying run reads the server's state, keeps a record of the repayment and only then
 * sends; after a lost answer a later read is compared with that record. start registers the run by
 * key and drive gives it turns in one shared queue. Waiters learn the request's fate from
 * _answered, the result of the first turn from _firstReading and the final one from _outcome. The
 * record goes once the matter is decided and stays otherwise.
 */
#include "features/debts/domain/debt_repayment_run.h"

#include <QHash>

#include <exception>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/async/serial_queue.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

namespace {

// The runs under way in this process, by key. One event loop, one thread: no lock.
QHash<QString, std::weak_ptr<DebtRepaymentRun>>& runsUnderWay() {
    // Weak pointers, so the map does not keep a finished run alive; while a run works, its own
    // coroutine holds it. An entry may therefore have expired, and each reader has to lock it and
    // test the result.
    static QHash<QString, std::weak_ptr<DebtRepaymentRun>> runs;
    return runs;
}

// The runs take turns: a settlement reads the server only between this till's other repayments,
// never while one of them has gone out and its transaction is not yet known as its own.
SerialQueue& runsInTurn() {
    static SerialQueue queue;
    return queue;
}

// The type behind an exception_ptr can only be told by rethrowing it, so failure must not be null.
// The callers take every other exception as a refusal and drop the record: whatever leaves it open
// whether the server took the money has to arrive as DebtPaymentOutcomeUnknown.
bool outcomeUnknown(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DebtPaymentOutcomeUnknown&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Only this type lets settleDebt close a doubt without reading the debt; any other failure of the
// read leaves the repayment in doubt.
bool notOnServer(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DebtNotOnServer&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A transaction without an id or time is kept with empty strings, not dropped, because this list
// is the baseline that later reads are compared with.
std::vector<KnownTransaction> transactionsOf(const ClientDebtEntity& debt) {
    std::vector<KnownTransaction> out;
    const QString debtId = debt.id.value_or(QString());
    for (const auto& t : debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{}))
        out.push_back({debtId, t.id.value_or(QString()), moneyOf(t.amount), t.createdAt.value_or(QString())});
    return out;
}

// The read of changed debts is not limited to one customer, so it is narrowed down here. Debts
// without a customer are left out.
std::vector<ClientDebtEntity> debtsOfCustomer(const std::vector<ClientDebtEntity>& debts, const QString& customerId) {
    std::vector<ClientDebtEntity> out;
    for (const auto& d : debts)
        if (d.customer && d.customer->id.value_or(QString()) == customerId) out.push_back(d);
    return out;
}

// Wording for the log. The switch has no default, so a compiler that checks enum switches can
// point out a reading added later.
QString readingName(SettlementReading reading) {
    switch (reading) {
    case SettlementReading::booked: return QStringLiteral("booked");
    case SettlementReading::notBooked: return QStringLiteral("not booked");
    case SettlementReading::inFlight: return QStringLiteral("still in flight");
    case SettlementReading::debtClosed: return QStringLiteral("paid off");
    case SettlementReading::unclear: break;
    }
    return QStringLiteral("unclear");
}

// inFlight turns into inDoubt, the verdict on which drive may read again. unclear keeps a verdict
// of its own, which ends that loop and leaves the decision to a person.
RepaymentVerdict verdictOf(SettlementReading reading) {
    switch (reading) {
    case SettlementReading::booked: return RepaymentVerdict::booked;
    case SettlementReading::notBooked: return RepaymentVerdict::notBooked;
    case SettlementReading::inFlight: return RepaymentVerdict::inDoubt;
    case SettlementReading::debtClosed: return RepaymentVerdict::closed;
    case SettlementReading::unclear: break;
    }
    return RepaymentVerdict::unclear;
}

// Whether a reading ends the doubt: what stays unclear waits for a person, what may still be in
// flight for a later read.
bool settles(SettlementReading reading) { return reading != SettlementReading::unclear && reading != SettlementReading::inFlight; }

// Runs one body under a catch-all, holding the run through self for as long as the body is
// suspended. After an exception it returns a default outcome, which sets no time to read again,
// and it removes no record, so the repayment can still be settled later.
QCoro::Task<RepaymentOutcome> guarded(std::shared_ptr<DebtRepaymentRun> self, QCoro::Task<RepaymentOutcome> (*body)(std::shared_ptr<DebtRepaymentRun>)) {
    try {
        auto working = body(std::move(self));
        RepaymentOutcome done = co_await std::move(working);
        co_return done;
    } catch (...) {
        // Whatever broke, the repayment may have gone out: it stays in doubt.
        Log::e(QStringLiteral("DebtRepaymentRun: repayment left in doubt"), std::current_exception());
    }
    co_return RepaymentOutcome{};
}

}  // namespace

// An unknown key yields an empty weak pointer, so a run that is missing, expired or over comes
// back as null in each case.
std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::underWay(const QString& key) {
    auto run = runsUnderWay().value(key).lock();
    return run && !run->isOver() ? run : nullptr;
}

// An empty debtId asks about the customer as a whole, otherwise about that one debt. The customer
// id goes along in both cases, because the record of a bulk repayment has no debt id to compare.
std::vector<std::shared_ptr<DebtRepaymentRun>> DebtRepaymentRun::underWayFor(const QString& debtId, const QString& customerId) {
    std::vector<std::shared_ptr<DebtRepaymentRun>> out;
    for (const auto& weak : runsUnderWay()) {
        auto run = weak.lock();
        if (!run || run->isOver()) continue;
        const RepaymentInDoubt& r = run->_repayment;
        const bool mayPay = debtId.isEmpty() ? r.mayHavePaidFor(customerId) : r.mayHavePaid(debtId, customerId);
        if (mayPay) out.push_back(run);
    }
    return out;
}

// Ends a doubt by a person's answer. The record is removed first and the answer logged after it,
// so a failed removal reaches the caller as an exception and no answer is logged. The answer
// itself is not stored: it only decides the wording of the log line.
QCoro::Task<> DebtRepaymentRun::answerDoubt(Parts parts, RepaymentInDoubt repayment, bool booked, UserEntity by) {
    auto forgetting = parts.repository->forgetRepaymentInDoubt(repayment.companyId, repayment.key());
    co_await std::move(forgetting);
    Log::i(QStringLiteral("DebtRepaymentRun: a repayment in doubt of %1 answered \"%2\" by %3 (%4) at %5 [%6]")
               .arg(repayment.total().toString(), booked ? QStringLiteral("booked") : QStringLiteral("not booked"),
                    by.id.value_or(QString()), by.name.value_or(QString()), parts.clock.nowUtc().toString(Qt::ISODateWithMs),
                    repayment.key()));
}

void DebtRepaymentRun::start(const std::shared_ptr<DebtRepaymentRun>& run, Body body) {
    // Known before anything is awaited, so that a sheet opened at once finds it.
    runsUnderWay().insert(run->_key, run);
    // Nobody awaits this task. drive takes the run by value and so keeps it alive to the end, even
    // if whoever started it has let go.
    startDetached(drive(run, body), QStringLiteral("DebtRepaymentRun"));
}

// Takes one run from its first turn to its end. The body given by start runs once; all further
// turns only read.
QCoro::Task<> DebtRepaymentRun::drive(std::shared_ptr<DebtRepaymentRun> self, Body body) {
    auto turn = [self, body] { return guarded(self, body); };
    auto running = runsInTurn().run(turn);
    RepaymentOutcome outcome = co_await std::move(running);
    // Completed before any waiting begins. settleAll relies on this, otherwise it would have to
    // sit through each repayment's flight.
    self->_firstReading.complete(outcome);
    // While the back office may still be carrying it out, the run waits out its flight (not in
    // its turn: the till's other repayments go on) and reads again.
    while (outcome.verdict == RepaymentVerdict::inDoubt && outcome.readAgainAt) {
        // A time already past gives 0 and reads at once. With 90,500 ms to go the run sleeps all
        // of them, while the log shows 90 s after whole-number division.
        const qint64 wait = std::max<qint64>(0, self->_p.clock.nowUtc().msecsTo(*outcome.readAgainAt));
        Log::i(QStringLiteral("DebtRepaymentRun: reads a repayment in doubt again in %1 s [%2]").arg(wait / 1000).arg(self->_key));
        auto sleeping = TimerSource::instance().sleepFor(std::chrono::milliseconds(wait));
        co_await std::move(sleeping);
        // Another company signed in meanwhile: its own session settles it when it comes back.
        if (self->_p.repository->currentCompanyId() != self->_repayment.companyId) {
            outcome = RepaymentOutcome{};
            break;
        }
        // Always settleDoubt, whatever body the run began with: the request may already have gone
        // out, and running payDebt or payCustomer again would send it twice.
        auto again = [self] { return guarded(self, &DebtRepaymentRun::settleDoubt); };
        auto reading = runsInTurn().run(again);
        outcome = co_await std::move(reading);
    }
    // A newer run may have taken over the key in the meantime. Removing the entry without this
    // comparison would hide that run from underWay.
    if (auto& runs = runsUnderWay(); runs.value(self->_key).lock() == self) runs.remove(self->_key);
    // The outcome first: whoever waits for the answer of a run without a request finds it over.
    self->_outcome.complete(outcome);
    self->_answered.complete(outcome.verdict);
}

// Fills in who pays what, as known at this moment; the server's figures follow in payDebt. The run
// is returned at once, while its work goes on in the background.
std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::repayDebt(Parts parts, ClientDebtEntity debt, PaymentForDebtEntity payment,
                                                              std::optional<UserEntity> user) {
    const QString debtId = debt.id.value_or(QString());
    std::shared_ptr<DebtRepaymentRun> run(new DebtRepaymentRun(std::move(parts), RepaymentInDoubt::keyOfDebt(debtId)));
    auto& r = run->_repayment;
    // Fixed at the start, so that drive can notice after a wait that another company has signed
    // in. It is read through run->_p because parts has been moved from.
    r.companyId = run->_p.repository->currentCompanyId();
    r.debtId = debtId;
    r.customerId = debt.customer ? debt.customer->id.value_or(QString()) : QString();
    r.userId = run->_p.repository->currentUserId();
    r.shopId = payment.shopId;
    // Copied before payment is moved away: the record needs the payments for a later settlement,
    // while _payment is what gets sent.
    r.payments = payment.payments;
    run->_payment = std::move(payment);
    run->_user = std::move(user);
    start(run, &DebtRepaymentRun::payDebt);
    return run;
}

// The bulk record carries no debt and no shop and is keyed by the customer. The key is the same
// each time, and keeping a record replaces the one before it, so there is room for one per
// customer.
std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::repayCustomer(Parts parts, BulkRepaymentEntity payment) {
    std::shared_ptr<DebtRepaymentRun> run(new DebtRepaymentRun(std::move(parts), RepaymentInDoubt::keyOfCustomer(payment.customerId)));
    auto& r = run->_repayment;
    r.companyId = run->_p.repository->currentCompanyId();
    r.customerId = payment.customerId;
    r.userId = run->_p.repository->currentUserId();
    r.payments = payment.payments;
    run->_bulk = std::move(payment);
    start(run, &DebtRepaymentRun::payCustomer);
    return run;
}

// Takes up a kept record, with the baseline it was stored with, and sends nothing: no payment is
// set and the body only reads.
std::shared_ptr<DebtRepaymentRun> DebtRepaymentRun::settle(Parts parts, RepaymentInDoubt repayment) {
    std::shared_ptr<DebtRepaymentRun> run(new DebtRepaymentRun(std::move(parts), repayment.key()));
    run->_repayment = std::move(repayment);
    run->_settlement = true;
    start(run, &DebtRepaymentRun::settleDoubt);
    return run;
}

QCoro::Task<int> DebtRepaymentRun::settleAll(Parts parts) {
    const QString company = parts.repository->currentCompanyId();
    // With nobody signed in there is no company whose records could be listed, and 0 reports
    // nothing left.
    if (company.isEmpty()) co_return 0;
    auto listing = parts.repository->repaymentsInDoubt(company);
    const std::vector<RepaymentInDoubt> doubts = co_await std::move(listing);
    int left = 0;
    for (const auto& doubt : doubts) {
        // A run already working on this key is joined, not doubled; it may even be the one that
        // sent the repayment a moment ago.
        std::shared_ptr<DebtRepaymentRun> run = underWay(doubt.key());
        if (!run) run = settle(parts, doubt);
        // One still in flight reads again by itself once its flight is over: not waited for here.
        auto reading = run->firstReading();
        const RepaymentOutcome outcome = co_await std::move(reading);
        // Records that read booked, in flight and unclear give 2: in flight counts as left,
        // although its run goes on and may still settle it.
        if (outcome.verdict == RepaymentVerdict::inDoubt || outcome.verdict == RepaymentVerdict::unclear) ++left;
    }
    co_return left;
}

// The order carries the guarantee: read, keep, send, then tidy up. Up to the sending a failure
// ends as notSent and no money has moved. Once the server has said yes, later failures are only
// logged, because they cannot undo the booking.
QCoro::Task<RepaymentOutcome> DebtRepaymentRun::payDebt(std::shared_ptr<DebtRepaymentRun> self) {
    auto& repository = *self->_p.repository;
    auto& r = self->_repayment;
    // What the server holds right before it goes out: what is new after it can only be this one
    // or somebody else's.
    auto reading = attempt(repository.getOnlineDebtDetailsDated(r.debtId));
    const Attempt<DatedDebt> read = co_await std::move(reading);
    if (read.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the debt could not be read first"), read.failure);
        co_return RepaymentOutcome{RepaymentVerdict::notSent, std::nullopt, std::nullopt};
    }
    const ClientDebtEntity& before = read.value->debt;
    // The server's time, if it gave one, and the till's own, both taken before sending.
    // flightEndsAt gets this pair later to tell until when the request may still be carried out.
    r.flight = {read.value->serverTime, self->_p.clock.nowUtc()};
    // The result is not looked at: the repayment goes by what was just read from the server, not
    // by the till's copy.
    auto storing = valueOrNothing(repository.updateCurrentDebt(before), QStringLiteral("DebtRepaymentRun: server copy"));
    co_await std::move(storing);
    // The baseline of a later settlement. It has to come from the read before the sending and must
    // not be refreshed afterwards, or the repayment's own transaction would count as known from
    // before.
    r.remaining = before.openAmount();
    r.debtAmount = moneyOf(before.amount);
    r.known = transactionsOf(before);
    // The server's customer takes precedence over the one the caller's debt came with, which stays
    // only when the server names none.
    if (before.customer && before.customer->id) r.customerId = *before.customer->id;
    // Written down before it goes out: a crash or a lost answer from here on leaves it in doubt.
    auto keeping = attempt(repository.keepRepaymentInDoubt(r));
    const Attempt<void> kept = co_await std::move(keeping);
    if (kept.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the repayment could not be kept first"), kept.failure);
        co_return RepaymentOutcome{RepaymentVerdict::notSent, before, std::nullopt};
    }
    auto sending = attempt(repository.makePaymentForDebt(r.debtId, self->_payment));
    const Attempt<DebtOperationEntity> sent = co_await std::move(sending);
    // This has to be tested before the plain failure below, which treats whatever is left as a
    // refusal and forgets the record.
    if (sent.failure && outcomeUnknown(sent.failure)) {
        Log::e(QStringLiteral("DebtRepaymentRun: the repayment's answer was lost"), sent.failure);
        // Whoever waits for the answer hears of the doubt now, before the settlement goes back to
        // the server.
        self->_answered.complete(RepaymentVerdict::inDoubt);
        // Settled within the same turn of the queue, so no other run of this till can send a
        // repayment between the lost answer and this read.
        auto settling = self->settleDebt();
        RepaymentOutcome settled = co_await std::move(settling);
        co_return settled;
    }
    if (sent.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the repayment was refused"), sent.failure);
        // A refusal is a verdict, so the doubt is over. Left in place, the record would be settled
        // later for a payment that was never made.
        co_await self->forget();
        co_return RepaymentOutcome{RepaymentVerdict::refused, before, std::nullopt};
    }
    self->_answered.complete(RepaymentVerdict::booked);
    // The server took it: from here on nothing may offer to send it again.
    auto recording = attempt(self->recordLocally(before, self->_payment));
    const Attempt<void> recorded = co_await std::move(recording);
    if (recorded.failure) Log::e(QStringLiteral("DebtRepaymentRun: local copy of a repayment"), recorded.failure);
    auto reloading = attempt(repository.getOnlineDebtDetails(r.debtId));
    const Attempt<ClientDebtEntity> reloaded = co_await std::move(reloading);
    if (reloaded.value) {
        auto keepingCopy = valueOrNothing(repository.updateCurrentDebt(*reloaded.value),
                                          QStringLiteral("DebtRepaymentRun: server copy after a repayment"));
        co_await std::move(keepingCopy);
    } else {
        Log::e(QStringLiteral("DebtRepaymentRun: server copy after a repayment"), reloaded.failure);
    }
    auto asking = self->othersInDoubt();
    // The other records were kept with baselines that may lack this repayment. Unless they are
    // told, its transaction could later pass for theirs.
    if (co_await std::move(asking)) {
        // identified starts as false and stays so when the reload failed: the note then says that
        // a repayment was made, but not which transaction it is.
        OwnRepaymentNote note{r.debtId, r.customerId, {}, false};
        if (reloaded.value) {
            // The same comparison as after a lost answer, used here to find this run's own
            // transaction. The answer is passed in as booked, and the server time is left empty
            // because this read came without one.
            const Settlement mine = settleDebtRepayment(r, *reloaded.value, ReadTime{std::nullopt, self->_p.clock.nowUtc()},
                                                        RepaymentAnswer::booked);
            note.identified = mine.reading == SettlementReading::booked;
            note.transactions = mine.transactions;
        }
        auto noting = self->noteOwn(std::move(note));
        co_await std::move(noting);
    }
    // Comes last on purpose: after a crash in the steps above the record is still there, and a
    // later session reads the server instead of sending again.
    co_await self->forget();
    co_return RepaymentOutcome{RepaymentVerdict::booked, reloaded.value, std::nullopt};
}

// Prepares the bulk record from two reads. On false nothing may be sent, and the record is
// unchanged, since its fields are set only after both reads have succeeded.
QCoro::Task<bool> DebtRepaymentRun::readCustomerBaseline() {
    auto& repository = *_p.repository;
    auto& r = _repayment;
    auto summing = attempt(repository.getCustomerDebtStatus(r.customerId));
    const Attempt<CustomerDebtStatisticsEntity> summary = co_await std::move(summing);
    if (summary.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the customer's debts could not be read first"), summary.failure);
        co_return false;
    }
    // The server's clock decides what is new; without its time this one's is taken as up to a
    // quarter of an hour off.
    const QDateTime now = summary.value->serverTime ? summary.value->serverTime->toUTC() : _p.clock.nowUtc().addSecs(-15 * 60);
    // Without a server time, a till at 12:00 UTC counts as 11:45, and the margin is taken off
    // that. Starting too early only lists more old transactions; starting too late would leave out
    // some that exist already and would look new afterwards.
    const QDateTime since = now.addSecs(-changedDebtsMarginSeconds);
    auto reading = attempt(repository.getOnlineDebtsChangedSince(since));
    const Attempt<std::vector<ClientDebtEntity>> changed = co_await std::move(reading);
    if (changed.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the customer's debts could not be read first"), changed.failure);
        co_return false;
    }
    r.remaining = summary.value->totalActiveDebtAmount;
    r.changedSince = since;
    r.flight = {summary.value->serverTime, _p.clock.nowUtc()};
    r.known.clear();
    r.readDebts.clear();
    for (const auto& debt : debtsOfCustomer(*changed.value, r.customerId)) {
        // Noted for a debt without transactions as well, because known alone would not show that
        // the debt had been read.
        r.readDebts << debt.id.value_or(QString());
        const auto listed = transactionsOf(debt);
        r.known.insert(r.known.end(), listed.begin(), listed.end());
    }
    co_return true;
}

// Keeps the same order as payDebt: baseline, record, sending. The baseline is wider, made of the
// customer's open total and the recently changed debts, because the repayment is not tied to one
// debt.
QCoro::Task<RepaymentOutcome> DebtRepaymentRun::payCustomer(std::shared_ptr<DebtRepaymentRun> self) {
    auto& repository = *self->_p.repository;
    auto& r = self->_repayment;
    auto baseline = self->readCustomerBaseline();
    if (!co_await std::move(baseline)) co_return RepaymentOutcome{RepaymentVerdict::notSent, std::nullopt, std::nullopt};
    auto keeping = attempt(repository.keepRepaymentInDoubt(r));
    const Attempt<void> kept = co_await std::move(keeping);
    if (kept.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: not sent, the bulk repayment could not be kept first"), kept.failure);
        co_return RepaymentOutcome{RepaymentVerdict::notSent, std::nullopt, std::nullopt};
    }
    auto sending = attempt(repository.bulkRepayDebts(self->_bulk));
    const Attempt<DebtOperationEntity> sent = co_await std::move(sending);
    // As with a single debt, the lost answer has to be told apart before the branch that takes a
    // failure as a refusal.
    if (sent.failure && outcomeUnknown(sent.failure)) {
        Log::e(QStringLiteral("DebtRepaymentRun: the bulk repayment's answer was lost"), sent.failure);
        self->_answered.complete(RepaymentVerdict::inDoubt);
        auto settling = self->settleCustomer();
        RepaymentOutcome settled = co_await std::move(settling);
        co_return settled;
    }
    if (sent.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the bulk repayment was refused"), sent.failure);
        co_await self->forget();
        co_return RepaymentOutcome{RepaymentVerdict::refused, std::nullopt, std::nullopt};
    }
    self->_answered.complete(RepaymentVerdict::booked);
    // Nothing is written into the local debts by hand, unlike in payDebt: the record does not say
    // which debts the money went to, so the till takes over the server's latest ones.
    auto downloading = attempt(repository.getLastDebts());
    const Attempt<std::vector<ClientDebtEntity>> downloaded = co_await std::move(downloading);
    if (downloaded.value) {
        auto storing = valueOrNothing(repository.updateLastDebtChanges(*downloaded.value),
                                      QStringLiteral("DebtRepaymentRun: local copy after a bulk repayment"));
        const std::optional<bool> stored = co_await std::move(storing);
        // An empty result means the call itself gave no value. false is the repository's own
        // report of a failed write, and that is the case logged here.
        if (stored && !*stored) Log::e(QStringLiteral("DebtRepaymentRun: local copy after a bulk repayment"), QStringLiteral("not stored"));
    } else {
        Log::e(QStringLiteral("DebtRepaymentRun: debts after a bulk repayment"), downloaded.failure);
    }
    auto asking = self->othersInDoubt();
    if (co_await std::move(asking)) {
        OwnRepaymentNote note{QString(), r.customerId, {}, false};
        // The same starting point as the baseline, so both lists reach back equally far. It is set
        // by now, because payCustomer does not get here without a successful baseline.
        auto reading = attempt(repository.getOnlineDebtsChangedSince(r.changedSince.value_or(QDateTime())));
        const Attempt<std::vector<ClientDebtEntity>> changed = co_await std::move(reading);
        auto summing = attempt(repository.getCustomerDebtStatus(r.customerId));
        const Attempt<CustomerDebtStatisticsEntity> summary = co_await std::move(summing);
        // Both reads are needed to compare. If one failed, the note goes out without transactions
        // and with identified still false.
        if (changed.value && summary.value) {
            const Settlement mine = settleCustomerRepayment(r, *changed.value, summary.value->totalActiveDebtAmount,
                                                            ReadTime{std::nullopt, self->_p.clock.nowUtc()}, RepaymentAnswer::booked);
            note.identified = mine.reading == SettlementReading::booked;
            note.transactions = mine.transactions;
        }
        auto noting = self->noteOwn(std::move(note));
        co_await std::move(noting);
    }
    co_await self->forget();
    co_return RepaymentOutcome{RepaymentVerdict::booked, std::nullopt, std::nullopt};
}

// Chooses by the record and not by how the run began, so it serves records of earlier sessions as
// well as the repeated readings of a run that sent its own repayment.
QCoro::Task<RepaymentOutcome> DebtRepaymentRun::settleDoubt(std::shared_ptr<DebtRepaymentRun> self) {
    if (self->_repayment.isBulk()) {
        auto settling = self->settleCustomer();
        RepaymentOutcome settled = co_await std::move(settling);
        co_return settled;
    }
    auto settling = self->settleDebt();
    RepaymentOutcome settled = co_await std::move(settling);
    co_return settled;
}

// Compares the debt as the server has it now with the kept baseline and acts on the result. It
// sends no payment, so it can be repeated as often as needed.
QCoro::Task<RepaymentOutcome> DebtRepaymentRun::settleDebt() {
    auto& repository = *_p.repository;
    const RepaymentInDoubt& r = _repayment;
    auto reading = attempt(repository.getOnlineDebtDetailsDated(r.debtId));
    const Attempt<DatedDebt> read = co_await std::move(reading);
    if (read.failure && notOnServer(read.failure)) {
        // The back office no longer has the debt: nothing can be paid on it any more.
        Log::i(QStringLiteral("DebtRepaymentRun: the debt of a repayment in doubt is gone [debt=%1]").arg(r.debtId));
        co_await forget();
        co_return RepaymentOutcome{RepaymentVerdict::closed, std::nullopt, std::nullopt};
    }
    if (read.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the debt of a repayment in doubt could not be read"), read.failure);
        // No time to read again is set, so drive ends the run here instead of trying on; the
        // record waits for the next settlement.
        co_return RepaymentOutcome{RepaymentVerdict::inDoubt, std::nullopt, std::nullopt};
    }
    const ClientDebtEntity& debt = read.value->debt;
    auto storing = valueOrNothing(repository.updateCurrentDebt(debt), QStringLiteral("DebtRepaymentRun: server copy"));
    co_await std::move(storing);
    const ReadTime at{read.value->serverTime, _p.clock.nowUtc()};
    const Settlement settled = settleDebtRepayment(r, debt, at);
    Log::i(QStringLiteral("DebtRepaymentRun: a repayment in doubt reads %1 [debt=%2]").arg(readingName(settled.reading), r.debtId));
    if (settles(settled.reading)) co_await forget();
    RepaymentOutcome out{verdictOf(settled.reading), debt, std::nullopt, settled.why};
    // This field keeps drive's loop going. It is set for a reading in flight only, so any other
    // result ends the run.
    if (settled.reading == SettlementReading::inFlight) out.readAgainAt = flightEndsAt(r.flight, at);
    co_return out;
}

// The bulk counterpart of settleDebt. It compares two things with the baseline: the customer's
// changed debts and the total still open.
QCoro::Task<RepaymentOutcome> DebtRepaymentRun::settleCustomer() {
    auto& repository = *_p.repository;
    const RepaymentInDoubt& r = _repayment;
    // A record without the time of its reading cannot tell what is new: it waits for somebody.
    if (!r.changedSince) co_return RepaymentOutcome{RepaymentVerdict::unclear, std::nullopt, std::nullopt};
    // The summary first: its time is the earlier of the two reads, so a flight over by then is
    // over for both.
    auto summing = attempt(repository.getCustomerDebtStatus(r.customerId));
    const Attempt<CustomerDebtStatisticsEntity> summary = co_await std::move(summing);
    auto reading = attempt(repository.getOnlineDebtsChangedSince(*r.changedSince));
    const Attempt<std::vector<ClientDebtEntity>> changed = co_await std::move(reading);
    if (changed.failure || summary.failure) {
        Log::e(QStringLiteral("DebtRepaymentRun: the debts of a bulk repayment in doubt could not be read"),
               changed.failure ? changed.failure : summary.failure);
        // One failed read is enough to stop: half the picture could lead to a wrong verdict, and
        // the record stays for another attempt.
        co_return RepaymentOutcome{RepaymentVerdict::inDoubt, std::nullopt, std::nullopt};
    }
    const std::vector<ClientDebtEntity> customers = debtsOfCustomer(*changed.value, r.customerId);
    // With no changed debts there is nothing to store, but the comparison below still runs, since
    // the lack of new transactions tells something too.
    if (!customers.empty()) {
        auto storing = valueOrNothing(repository.updateLastDebtChanges(customers), QStringLiteral("DebtRepaymentRun: server copies"));
        co_await std::move(storing);
    }
    const ReadTime at{summary.value->serverTime, _p.clock.nowUtc()};
    const Settlement settled = settleCustomerRepayment(r, customers, summary.value->totalActiveDebtAmount, at);
    Log::i(QStringLiteral("DebtRepaymentRun: a bulk repayment in doubt reads %1 [customer=%2]").arg(readingName(settled.reading), r.customerId));
    if (settles(settled.reading)) co_await forget();
    RepaymentOutcome out{verdictOf(settled.reading), std::nullopt, *summary.value, settled.why};
    if (settled.reading == SettlementReading::inFlight) out.readAgainAt = flightEndsAt(r.flight, at);
    co_return out;
}

// Asks the stored records and not runsUnderWay, because a doubt from an earlier session may have
// no run. This run's own record is still kept at this point, hence the comparison with _key.
QCoro::Task<bool> DebtRepaymentRun::othersInDoubt() {
    auto listing = attempt(_p.repository->repaymentsInDoubt(_repayment.companyId));
    const Attempt<std::vector<RepaymentInDoubt>> listed = co_await std::move(listing);
    // Not known: noting costs a read, not noting may mislead a settlement.
    if (listed.failure) co_return true;
    co_return std::any_of(listed.value->begin(), listed.value->end(), [this](const RepaymentInDoubt& d) { return d.key() != _key; });
}

// A failure ends in the log: the repayment is booked either way, and its run still has to forget
// its own record.
QCoro::Task<> DebtRepaymentRun::noteOwn(OwnRepaymentNote note) {
    auto noting = attempt(_p.repository->noteOwnRepayment(_repayment.companyId, _key, std::move(note)));
    const Attempt<void> noted = co_await std::move(noting);
    if (noted.failure) Log::e(QStringLiteral("DebtRepaymentRun: the repayments in doubt could not be told of this one"), noted.failure);
}

// Builds the transaction the till shows until the server's copy arrives. It has no id, and without
// a user the shop and author stay as empty strings. debt is a copy, so the caller's baseline is
// left untouched.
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
    // Summed anew over the listed transactions, not added to the old paid amount: 30 and 20
    // already listed plus 50 now make 100, and a debt of 100 becomes fully_paid.
    Num paid(0);
    for (const auto& x : transactions) paid = addMoney(paid, moneyOf(x.amount));
    debt.paidAmount = paid;
    // A debt still partly open keeps its old status text, which is enough because shownStatusOf
    // goes by the amounts first.
    if (paid.toDouble() >= moneyOf(debt.amount).toDouble()) debt.status = QStringLiteral("fully_paid");
    debt.transactions = std::move(transactions);
    auto storing = _p.repository->updateCurrentDebt(std::move(debt));
    co_await std::move(storing);
}

// Drops this run's record. A failed removal is caught and logged, so it does not change the
// verdict the caller is about to return.
QCoro::Task<> DebtRepaymentRun::forget() {
    auto forgetting = attempt(_p.repository->forgetRepaymentInDoubt(_repayment.companyId, _key));
    const Attempt<void> forgot = co_await std::move(forgetting);
    // Kept by mistake, it is settled again when the sheet opens next: nothing goes out twice.
    if (forgot.failure) Log::e(QStringLiteral("DebtRepaymentRun: a settled repayment is still kept"), forgot.failure);
}

}  // namespace marvo::debts
