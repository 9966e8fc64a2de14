/*
 * Carries the repayment of one debt, or of a customer's debts together, from the choice of payment
 * types to the outcome. A fetch event comes first: it sets _debtId, _customerId and _bulk, which
 * later decide whose repayment is the sheet's own and which figures it shows. Before figures are
 * loaded, and again before money is sent, settleFirst follows repayments under way or in doubt
 * that may have paid the same debt. Sending and settling both end in follow, which waits for a
 * DebtRepaymentRun and lets apply turn its outcome into state and notices. While
 * awaitingServerCopy is set, canPay stays false, so a repayment whose fate is unknown is not sent
 * a second time.
 */
#include "features/debts/presentation/payment_for_debt_bloc.h"

#include <QDateTime>

#include <algorithm>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/services/logging/log.h"
#include "features/debts/presentation/client_debts_bloc.h"

namespace marvo::debts {

namespace {

Num sumOf(const std::vector<ChosenRepaymentType>& chosen) {
    Num total(0);
    for (const auto& c : chosen) total = addMoney(total, c.amount);
    return total;
}

bool isNegative(const Num& n) { return n.toDouble() < 0; }

Num atLeastZero(const Num& n) { return isNegative(n) ? Num(0) : n; }

// The comparison is made on doubles, but one of the two amounts is handed back unchanged; equal
// amounts give the first.
Num smallerOf(const Num& a, const Num& b) { return b.toDouble() < a.toDouble() ? b : a; }

}  // namespace

// Of the payment type only the id and the name count, next to the amount.
bool ChosenRepaymentType::operator==(const ChosenRepaymentType& o) const {
    return type.id == o.type.id && type.name == o.type.name && amount == o.amount;
}

// The most this type may take: the total less what the other chosen types hold. With a total of
// 100, 30 on one type and 50 on another, the second may go up to 70. The type's own amount is left
// out, and a type not chosen yet gets what is still open. A missing id is treated as an empty one.
Num PaymentForDebtState::limitOf(const QString& typeId) const {
    Num others(0);
    for (const auto& c : selectedPaymentTypes)
        if (c.type.id.value_or(QString()) != typeId) others = addMoney(others, c.amount);
    return atLeastZero(subtractMoney(totalPrice, others));
}

// A failed status does not block, so a refused repayment can be tried again. A repayment under
// way, one in doubt or one already booked does block.
bool PaymentForDebtState::canPay() const {
    return status != Progress::inProgress && !awaitingServerCopy && !repaying && !repaid && payAmount.toDouble() > 0;
}

// A field added to the state has to be added here too, or two states that differ only in it
// compare as equal.
bool PaymentForDebtState::operator==(const PaymentForDebtState& o) const {
    return totalPrice == o.totalPrice && payAmount == o.payAmount && paymentTypes == o.paymentTypes &&
           selectedPaymentTypes == o.selectedPaymentTypes && status == o.status && debt == o.debt &&
           currentUser == o.currentUser && customerDebtStatistics == o.customerDebtStatistics &&
           awaitingServerCopy == o.awaitingServerCopy && doubt == o.doubt && doubtUnclear == o.doubtUnclear &&
           readAgainAt == o.readAgainAt && mayAnswerDoubt == o.mayAnswerDoubt && repaying == o.repaying && repaid == o.repaid;
}

PaymentForClientDebtBloc::PaymentForClientDebtBloc(std::shared_ptr<ClientDebtRepository> repository, Num totalPrice,
                                                   Clock& clock)
    : Bloc(PaymentForDebtState{}), _repository(std::move(repository)), _clock(clock) {
    auto initial = state();
    // A negative amount to repay becomes 0, so choosing a type adds nothing until real figures are
    // loaded.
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
            // Without the user the rights are not read either, and currentUser and mayAnswerDoubt
            // stay as they were.
            co_return;
        }
        auto permitting = attempt(_repository->getPermissions());
        const Attempt<QSet<QString>> permitted = co_await emit.guard(std::move(permitting));
        if (permitted.failure) Log::e(QStringLiteral("PaymentForClientDebtBloc: the user's rights could not be read"), permitted.failure);
        // The state is taken after both reads, so what other handlers changed meanwhile is kept.
        auto next = emit.state();
        if (*read.value) next.currentUser = *read.value;
        // Rights that could not be read count as no right to answer a doubt; the user read before
        // is kept all the same.
        next.mayAnswerDoubt = permitted.value && permitted.value->contains(QLatin1String(debtPermissionSlug));
        emit(std::move(next));
    });
    on<FetchPaymentTypesEvent>([this](FetchPaymentTypesEvent, Emit emit) -> QCoro::Task<> {
        auto reading = attempt(_repository->getRepaymentTypes());
        const Attempt<std::vector<PaymentTypeEntity>> read = co_await emit.guard(std::move(reading));
        if (read.failure) {
            Log::e(QStringLiteral("PaymentForClientDebtBloc error"), read.failure);
            emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_TYPES_LOAD_FAILED")});
            // The payment types read earlier, if there are some, stay in the state.
            co_return;
        }
        auto next = emit.state();
        next.paymentTypes = *read.value;
        emit(std::move(next));
    });
    // Works as a toggle: a type already chosen is taken out, a new one comes in with the whole
    // open rest. With a total of 100 and 40 on the first type, the second starts at 60.
    on<SelectPaymentTypeForDebtEvent>([this](SelectPaymentTypeForDebtEvent e, Emit emit) -> QCoro::Task<> {
        choose(emit, [&](std::vector<ChosenRepaymentType>& chosen) {
            const auto found = std::find_if(chosen.begin(), chosen.end(),
                                            [&](const ChosenRepaymentType& c) { return c.type.id == e.paymentType.id; });
            if (found != chosen.end()) {
                chosen.erase(found);
                return;
            }
            const Num open = subtractMoney(emit.state().totalPrice, sumOf(chosen));
            // Once the chosen types cover the total, a further one would come in at 0, so it is
            // not added.
            if (open.toDouble() <= 0) return;
            chosen.push_back({e.paymentType, open});
        });
        co_return;
    });
    on<ChangeDebtPayAmountEvent>([this](ChangeDebtPayAmountEvent e, Emit emit) -> QCoro::Task<> {
        if (isNegative(e.payAmount)) co_return;  // a minus is no repayment
        // The limit counts the other types, not the one being changed. With a total of 100 and 30
        // elsewhere, an entry of 90 is cut to 70. An id that is not among the chosen types changes
        // nothing.
        const Num limit = emit.state().limitOf(e.paymentTypeId);
        choose(emit, [&](std::vector<ChosenRepaymentType>& chosen) {
            for (auto& c : chosen)
                if (c.type.id.value_or(QString()) == e.paymentTypeId) c.amount = smallerOf(e.payAmount, limit);
        });
        co_return;
    });
    // The amounts of the remaining types are not raised to fill the gap; only the sum goes down.
    on<RemoveDebtPaymentTypeEvent>([this](RemoveDebtPaymentTypeEvent e, Emit emit) -> QCoro::Task<> {
        choose(emit, [&](std::vector<ChosenRepaymentType>& chosen) {
            std::erase_if(chosen, [&](const ChosenRepaymentType& c) { return c.type.id.value_or(QString()) == e.paymentTypeId; });
        });
        co_return;
    });
    // While settleFirst looks for earlier repayments canPay may still be true, so the droppable
    // mode is what keeps a second press from starting another payment in that time.
    on<MakePaymentForDebtEvent>([this](MakePaymentForDebtEvent, Emit emit) { return onPay(std::move(emit)); },
                                EventMode::droppable);
    on<BulkRepaymentEvent>([this](BulkRepaymentEvent e, Emit emit) { return onBulk(e.customerId, std::move(emit)); },
                           EventMode::droppable);
    on<AnswerDoubtEvent>([this](AnswerDoubtEvent e, Emit emit) { return onAnswerDoubt(e.booked, std::move(emit)); },
                         EventMode::droppable);
}

// The key under which a repayment made from this sheet is known. It tells the sheet's own run or
// doubt from another one that may have paid the same debt, and it holds only after a fetch has set
// _bulk and the matching id.
QString PaymentForClientDebtBloc::ownKey() const {
    return _bulk ? RepaymentInDoubt::keyOfCustomer(_customerId) : RepaymentInDoubt::keyOfDebt(_debtId);
}

// The change is made on a copy of the state, and payAmount is summed up again before the one emit,
// so listeners do not see choices and sum apart. Handlers that alter the choices go through here
// for that reason.
void PaymentForClientDebtBloc::choose(Emit& emit, const std::function<void(std::vector<ChosenRepaymentType>&)>& change) {
    auto next = emit.state();
    change(next.selectedPaymentTypes);
    next.payAmount = sumOf(next.selectedPaymentTypes);
    emit(std::move(next));
}

namespace {

// What was chosen before a new amount to repay came may now be more than is owed.
void capChoices(PaymentForDebtState& s) {
    // The room is used up in the order of choice. With 30 and 40 chosen and a new total of 50, the
    // first keeps 30, the second is cut to 20 and payAmount becomes 50. A type left without room
    // stays chosen at 0, and onPay and onBulk skip it.
    Num room = s.totalPrice;
    for (auto& c : s.selectedPaymentTypes) {
        c.amount = smallerOf(c.amount, room);
        room = atLeastZero(subtractMoney(room, c.amount));
    }
    s.payAmount = sumOf(s.selectedPaymentTypes);
}

}  // namespace

QCoro::Task<> PaymentForClientDebtBloc::onFetchDebt(QString debtId, Emit emit) {
    // Set before settleFirst runs, because ownKey reads both fields.
    _debtId = debtId;
    _bulk = false;
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
    // Whose it is, as the till keeps it: a bulk repayment of the customer's debts in doubt locks it too.
    auto finding = attempt(_repository->getDebtById(debtId));
    // A failed or empty local read does not stop the loading: the customer is then taken from the
    // server's copy further down.
    const Attempt<std::optional<ClientDebtEntity>> found = co_await emit.guard(std::move(finding));
    if (found.value && *found.value && (*found.value)->customer) _customerId = (*found.value)->customer->id.value_or(QString());
    auto settling = settleFirst(debtId, _customerId, emit);
    // True means there is nothing left to load: the repayment is booked, the sheet is locked, or
    // settling has already brought the figures.
    if (co_await std::move(settling)) co_return;
    auto loading = attempt(_repository->getOnlineDebtDetails(debtId));
    const Attempt<ClientDebtEntity> loaded = co_await emit.guard(std::move(loading));
    if (loaded.failure) {
        Log::e(QStringLiteral("PaymentForClientDebtBloc error"), loaded.failure);
        auto next = emit.state();
        // Back to initial, so the sheet does not stay busy; figures loaded earlier are kept.
        next.status = Progress::initial;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_DETAILS_LOAD_FAILED")});
        co_return;
    }
    // The sheet goes on with the loaded debt whatever comes of storing it, as the result is not
    // looked at.
    auto storing = valueOrNothing(_repository->updateCurrentDebt(*loaded.value), QStringLiteral("PaymentForClientDebtBloc: local copy"));
    co_await emit.guard(std::move(storing));
    const QString customer = loaded.value->customer ? loaded.value->customer->id.value_or(QString()) : QString();
    if (!customer.isEmpty() && customer != _customerId) {
        // Not kept here before: its customer's repayments in doubt are looked at now.
        _customerId = customer;
        auto again = settleFirst(debtId, _customerId, emit);
        if (co_await std::move(again)) co_return;
    }
    // The state is read anew, since settling may have changed it and the copy made at the start is
    // out of date.
    auto next = emit.state();
    next.debt = *loaded.value;
    next.totalPrice = atLeastZero(loaded.value->openAmount());
    // The total has to be set before this, as it is the room the choices are cut to.
    capChoices(next);
    next.status = Progress::success;
    emit(std::move(next));
}

// Follows the same order as onFetchDebt, but with an empty debt id, which makes settleFirst match
// doubts by customer alone.
QCoro::Task<> PaymentForClientDebtBloc::onCustomerStatistics(QString customerId, Emit emit) {
    _customerId = customerId;
    _bulk = true;
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    emit(busy);
    auto settling = settleFirst(QString(), customerId, emit);
    if (co_await std::move(settling)) co_return;
    auto loading = attempt(_repository->getCustomerDebtStatus(customerId));
    const Attempt<CustomerDebtStatisticsEntity> loaded = co_await emit.guard(std::move(loading));
    // Taken after the read, so choices made while it was running are kept and then cut to the new
    // total.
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

// Returns true when the caller must stop. It first follows the runs under way, then the doubts the
// repository keeps, one after another, and ends at the first that is booked for this sheet or
// stays in doubt.
QCoro::Task<bool> PaymentForClientDebtBloc::settleFirst(QString debtId, QString customerId, Emit emit) {
    const QString own = ownKey();
    bool loaded = false;  // the server's copy read to settle the sheet's own is what it shows
    for (const auto& running : DebtRepaymentRun::underWayFor(debtId, customerId)) {
        const bool isOwn = running->repayment().key() == own;
        auto following = follow(running, isOwn, emit);
        co_await std::move(following);
        // Booked, or still in doubt: nothing to load or ask again.
        if (emit.state().repaid || emit.state().awaitingServerCopy) co_return true;
        loaded = loaded || isOwn;
    }
    auto looking = attempt(_repository->repaymentsInDoubt(_repository->currentCompanyId()));
    const Attempt<std::vector<RepaymentInDoubt>> looked = co_await emit.guard(std::move(looking));
    if (looked.failure) {
        // Whether one is kept cannot be told: nothing may go out from this sheet.
        Log::e(QStringLiteral("PaymentForClientDebtBloc: the repayments in doubt could not be read"), looked.failure);
        // Nothing is put into doubt here, so onAnswerDoubt does nothing in this state; the lock
        // lasts until a later look succeeds.
        auto locked = emit.state();
        locked.awaitingServerCopy = true;
        locked.status = Progress::failure;
        emit(std::move(locked));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_IN_DOUBT")});
        co_return true;
    }
    for (const RepaymentInDoubt& doubt : *looked.value) {
        // An empty debt id stands for the bulk case, where the customer alone decides; otherwise
        // both the debt and its customer are matched.
        const bool mayPay = debtId.isEmpty() ? doubt.mayHavePaidFor(customerId) : doubt.mayHavePaid(debtId, customerId);
        if (!mayPay) continue;
        // Locked before the settling begins, so the sheet cannot pay while the doubt is being
        // looked into.
        auto locked = emit.state();
        locked.awaitingServerCopy = true;
        locked.doubt = doubt;
        emit(std::move(locked));
        // A run already under way for this doubt is joined, so the same doubt is not settled twice
        // side by side.
        std::shared_ptr<DebtRepaymentRun> run = DebtRepaymentRun::underWay(doubt.key());
        if (!run) run = DebtRepaymentRun::settle(runParts(), doubt);
        const bool isOwn = doubt.key() == own;
        auto following = follow(run, isOwn, emit);
        co_await std::move(following);
        if (emit.state().repaid || emit.state().awaitingServerCopy) co_return true;
        loaded = loaded || isOwn;
    }
    const auto& now = emit.state();
    // Only the sheet's own run can spare the caller a read, and only if the figures are there.
    // After another repayment was settled this is false, and the caller loads figures that include
    // it.
    co_return loaded && (_bulk ? now.customerDebtStatistics.has_value() : now.debt.has_value());
}

QCoro::Task<> PaymentForClientDebtBloc::follow(std::shared_ptr<DebtRepaymentRun> run, bool own, Emit emit) {
    if (own) _lastRun = run;
    // onPay and onBulk compare this count before and after settleFirst to learn whether it
    // followed a run.
    ++_followed;
    auto busy = emit.state();
    busy.status = Progress::inProgress;
    busy.repaying = true;
    emit(std::move(busy));
    // A settlement sends nothing, so there is no answer to wait for and it starts with the
    // reading.
    if (!run->isSettlement()) {
        auto answering = emit.guard(run->answered());
        const RepaymentVerdict answer = co_await std::move(answering);
        // The answer was lost but the run goes on: the sheet is locked and says so now, without
        // waiting for the outcome. If the run is already over, the outcome below tells the end.
        if (answer == RepaymentVerdict::inDoubt && !run->isOver()) {
            auto next = emit.state();
            next.awaitingServerCopy = true;
            next.doubt = run->repayment();
            emit(std::move(next));
            emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_UNKNOWN")});
        }
    }
    auto reading = emit.guard(run->firstReading());
    const RepaymentOutcome first = co_await std::move(reading);
    if (!run->isOver() && first.readAgainAt) {
        // The back office may still be carrying it out: the run reads again by itself, and the
        // sheet stays locked (and may be closed) meanwhile.
        apply(first, run->repayment(), own, emit);
    }
    // Awaited even when the first reading was applied above; this second apply replaces that
    // interim state with the final one.
    auto ending = emit.guard(run->outcome());
    const RepaymentOutcome outcome = co_await std::move(ending);
    apply(outcome, run->repayment(), own, emit);
}

void PaymentForClientDebtBloc::apply(const RepaymentOutcome& outcome, const RepaymentInDoubt& doubt, bool own, Emit& emit) {
    auto next = emit.state();
    next.repaying = false;
    // Both verdicts keep the sheet locked, but in different ways: inDoubt may carry a time of the
    // next reading, while unclear sets doubtUnclear, without which onAnswerDoubt takes no answer.
    next.awaitingServerCopy = outcome.verdict == RepaymentVerdict::inDoubt || outcome.verdict == RepaymentVerdict::unclear;
    next.doubt = next.awaitingServerCopy ? std::optional<RepaymentInDoubt>(doubt) : std::nullopt;
    next.doubtUnclear = outcome.verdict == RepaymentVerdict::unclear;
    next.readAgainAt = outcome.verdict == RepaymentVerdict::inDoubt ? outcome.readAgainAt : std::nullopt;
    // Only the sheet's own figures: a bulk repayment's summary is no figure of one debt.
    if (outcome.debt && !_bulk) {
        next.debt = *outcome.debt;
        next.totalPrice = atLeastZero(outcome.debt->openAmount());
    }
    if (outcome.statistics && _bulk) {
        next.customerDebtStatistics = *outcome.statistics;
        next.totalPrice = atLeastZero(outcome.statistics->totalActiveDebtAmount);
    }
    // After the sheet's own booked repayment the total has dropped, and cutting the choices to it
    // would wipe out what was just paid: 100 paid of 100 leaves 0 open, and payAmount would turn
    // to 0.
    if (outcome.verdict != RepaymentVerdict::booked || !own) capChoices(next);
    switch (outcome.verdict) {
    case RepaymentVerdict::booked:
        if (!own) {
            // Another repayment that may have paid this debt is booked: the sheet reads its figures anew.
            next.status = Progress::initial;
            emit(std::move(next));
            return;
        }
        // From here canPay stays false for this state, so the booked repayment cannot be sent
        // again.
        next.repaid = true;
        next.status = Progress::success;
        emit(std::move(next));
        emit.effect(DebtRepaid{});
        return;
    case RepaymentVerdict::inDoubt:
        next.status = Progress::failure;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{outcome.readAgainAt ? QStringLiteral("DEBT_PAYMENT_IN_FLIGHT") : QStringLiteral("DEBT_PAYMENT_IN_DOUBT")});
        return;
    case RepaymentVerdict::unclear:
        next.status = Progress::failure;
        emit(std::move(next));
        // What is known is said: a repayment like it is on the back office, or the figures do not add up.
        emit.effect(DebtRepaymentNotice{outcome.why == UnclearWhy::lookalike ? QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE")
                                                                             : QStringLiteral("DEBT_PAYMENT_UNSETTLED")});
        return;
    case RepaymentVerdict::closed:
        next.status = Progress::success;
        // A closed debt has nothing open whatever its copy says. The choices are cut again because
        // the total changed after the first cut, and with payAmount at 0 canPay turns false.
        if (!_bulk && next.debt) next.totalPrice = Num(0);
        capChoices(next);
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_DEBT_CLOSED")});
        return;
    case RepaymentVerdict::notBooked:
        // That another repayment was not booked is no failure of this sheet: there is no notice,
        // and settleFirst goes on with the next.
        if (!own) {
            next.status = Progress::initial;
            emit(std::move(next));
            return;
        }
        [[fallthrough]];
    // The lock is gone and the choices are kept up to the open amount, so the cashier can press
    // again.
    case RepaymentVerdict::refused:
    case RepaymentVerdict::notSent:
        next.status = Progress::failure;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_FAILED")});
        return;
    }
}

QCoro::Task<> PaymentForClientDebtBloc::onAnswerDoubt(bool booked, Emit emit) {
    const auto& now = emit.state();
    // An answer is taken only for a doubt left unclear, not while a run is still reading.
    if (!now.doubt || !now.doubtUnclear || now.repaying) co_return;
    // Copied because the state may change during the waits below.
    const RepaymentInDoubt doubt = *now.doubt;
    // A run of it under way has not been left to a person.
    if (DebtRepaymentRun::underWay(doubt.key())) co_return;
    // The right is read again at the answer: the sheet may have stood open across a change of it.
    auto permitting = attempt(_repository->getPermissions());
    const Attempt<QSet<QString>> permitted = co_await emit.guard(std::move(permitting));
    // Rights that cannot be read count as missing, and the doubt stays locked.
    if (!permitted.value || !permitted.value->contains(QLatin1String(debtPermissionSlug))) {
        auto next = emit.state();
        next.mayAnswerDoubt = false;
        emit(std::move(next));
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_DOUBT_ANSWER_NOT_ALLOWED")});
        co_return;
    }
    const std::optional<UserEntity> user = emit.state().currentUser;
    // The answer is kept together with the user who gave it, so without one nothing is recorded.
    if (!user) co_return;
    auto answering = attempt(DebtRepaymentRun::answerDoubt(runParts(), doubt, booked, *user));
    const Attempt<void> answered = co_await emit.guard(std::move(answering));
    // An answer that could not be kept leaves the state as it was: still locked, and it can be
    // given again.
    if (answered.failure) {
        Log::e(QStringLiteral("PaymentForClientDebtBloc: the answer to a repayment in doubt could not be kept"), answered.failure);
        emit.effect(DebtRepaymentNotice{QStringLiteral("DEBT_PAYMENT_IN_DOUBT")});
        co_return;
    }
    // repaid is not set for either answer; what is still owed comes from the figures read below.
    auto next = emit.state();
    next.awaitingServerCopy = false;
    next.doubt.reset();
    next.doubtUnclear = false;
    next.readAgainAt.reset();
    next.status = Progress::initial;
    emit(std::move(next));
    // The figures are the server's: read again, and any other repayment in doubt of the debt is
    // looked at before the sheet may pay.
    if (_bulk) {
        auto reading = onCustomerStatistics(_customerId, emit);
        co_await std::move(reading);
    } else {
        auto reading = onFetchDebt(_debtId, emit);
        co_await std::move(reading);
    }
}

QCoro::Task<> PaymentForClientDebtBloc::onPay(Emit emit) {
    const auto& now = emit.state();
    // Without a loaded debt that has an id there is nothing to book the repayment on.
    if (!now.canPay() || !now.debt || now.debt->id.value_or(QString()).isEmpty()) co_return;
    PaymentForDebtEntity payment;
    for (const auto& c : now.selectedPaymentTypes)
        if (c.amount.toDouble() > 0) payment.payments.push_back({c.amount, c.type.id.value_or(QString())});
    // Summed from the parts that are sent, so the amount and its parts agree.
    for (const auto& p : payment.payments) payment.amount = addMoney(payment.amount, p.amount);
    if (payment.payments.empty()) co_return;
    payment.shopId = now.currentUser ? now.currentUser->currentShopId.value_or(QString()) : QString();
    // Debt and user are copied before the waits, because now refers to a state that settling may
    // change.
    const ClientDebtEntity debt = *now.debt;
    const std::optional<UserEntity> user = now.currentUser;
    // Another sheet may have sent one meanwhile whose answer was lost: then this press only
    // settles it, and the cashier looks again.
    const int before = _followed;
    const QString customer = debt.customer ? debt.customer->id.value_or(QString()) : _customerId;
    auto settling = settleFirst(debt.id.value_or(QString()), customer, emit);
    // The returned flag is not needed: a run that was followed shows in _followed, and a lock
    // shows in canPay. If _followed was 2 and is now 3, the press ends here and sends nothing.
    co_await std::move(settling);
    if (_followed != before || !emit.state().canPay()) co_return;
    // This run is the sheet's own, so a booked outcome sets repaid and sends DebtRepaid.
    auto following = follow(DebtRepaymentRun::repayDebt(runParts(), debt, std::move(payment), user), true, emit);
    co_await std::move(following);
}

// The bulk twin of onPay: it needs a customer id in place of a loaded debt, and it sends the parts
// without a sum or a shop.
QCoro::Task<> PaymentForClientDebtBloc::onBulk(QString customerId, Emit emit) {
    const auto& now = emit.state();
    if (!now.canPay() || customerId.isEmpty()) co_return;
    BulkRepaymentEntity payment;
    payment.customerId = customerId;
    for (const auto& c : now.selectedPaymentTypes)
        if (c.amount.toDouble() > 0) payment.payments.push_back({c.amount, c.type.id.value_or(QString())});
    // Choices that were all cut to 0 leave nothing to send.
    if (payment.payments.empty()) co_return;
    // Another sheet may have sent one meanwhile whose answer was lost: then this press only
    // settles it, and the cashier looks again.
    const int before = _followed;
    auto settling = settleFirst(QString(), customerId, emit);
    co_await std::move(settling);
    // As in onPay, a followed run or a lock ends the press before something is sent.
    if (_followed != before || !emit.state().canPay()) co_return;
    auto following = follow(DebtRepaymentRun::repayCustomer(runParts(), std::move(payment)), true, emit);
    co_await std::move(following);
}

}  // namespace marvo::debts
