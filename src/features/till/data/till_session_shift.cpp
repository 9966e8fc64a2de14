/*
 * Serves the till's shift port by passing requests to the account calls and reshaping their
 * replies into till entities. Joining a shift and moving to a cashbox run in two stages: the
 * request returns a correlation id, and the waiter then takes that id to wait for the
 * confirmation. If the answer to a cashbox change is lost, the code checks whether the user is
 * bound to that cashbox instead of sending the change again. Tasks use this object after they
 * suspend, so it must stay alive until they finish.
 */
#include "features/till/data/till_session_shift.h"

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/timer_source.h"
#include "core/network/errors/answer_lost.h"
#include "features/till/data/sale_account_calls.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/shift_answer_waiter.h"
#include "shared/data/settle_by_looking.h"

namespace marvo {

QCoro::Task<UserEntity> TillSessionShift::getUserSelf(bool fromApi) {
    auto remoteUser = _p.account->getUserSelf(fromApi);
    co_return co_await std::move(remoteUser);
}
// Fills only the history's id and action type; the rest of the entity keeps its defaults. An open
// flag of true gives ActionType::open, false gives close.
QCoro::Task<CashBoxStatusEntity> TillSessionShift::getCashBoxStatus(QString cashboxId) {
    auto cashBoxStatus = _p.account->getCashBoxStatus(cashboxId);
    const auto status = co_await std::move(cashBoxStatus);
    CashBoxStatusEntity entity;
    entity.history.id = status.historyId;
    entity.history.actionType = status.open ? ActionType::open : ActionType::close;
    co_return entity;
}
QCoro::Task<std::optional<HistoryDeviceEntity>> TillSessionShift::getCashboxHistory(qint64 deviceId,
                                                                                              QString historyId) {
    auto cashboxHistory = _p.account->getCashboxHistory(deviceId, historyId);
    const auto found = co_await std::move(cashboxHistory);
    if (!found) co_return std::nullopt;
    HistoryDeviceEntity device;
    device.id = found->id;
    device.isClosable = found->isClosable;
    device.deviceId = found->deviceId;
    device.deviceName = found->deviceName;
    co_return device;
}
QCoro::Task<JoinConfirmation> TillSessionShift::joinShift(QString cashboxId, CancellationToken cancel) {
    // false asks to join; leaveShift sends true through the same call. The token goes to the wait
    // alone, so cancelling does not withdraw a request already sent.
    auto joinRequest = _p.account->joinOrExitCashboxShift(cashboxId, false);
    const QString correlationId = co_await std::move(joinRequest);
    auto answer = shiftAnswers().join(correlationId, std::move(cancel));
    co_return co_await std::move(answer);
}
// Finishes when the account call does: its result is dropped and no websocket confirmation is
// awaited.
QCoro::Task<> TillSessionShift::leaveShift(QString cashboxId) {
    auto leaveRequest = _p.account->joinOrExitCashboxShift(cashboxId, true);
    co_await std::move(leaveRequest);
}
QCoro::Task<QString> TillSessionShift::changeCashBox(QString cashboxId) {
    // attempt hands an exception back as a value in failure. C++ forbids co_await inside a catch
    // handler, and the settling step below has to await.
    auto cashBoxChange = attempt(_p.account->changeCashBox(cashboxId));
    Attempt<QString> changed = co_await std::move(cashBoxChange);
    if (!changed.failure) co_return std::move(*changed.value);
    // Only a lost answer leaves the outcome open, so other failures go straight to the caller.
    if (!isAnswerLost(changed.failure)) std::rethrow_exception(changed.failure);
    auto settling = settleCashboxChange(cashboxId);
    co_await std::move(settling);
    co_return QString();  // carried out: there is no answer left to wait for
}
QCoro::Task<CashboxChange> TillSessionShift::moveToCashbox(QString cashboxId, std::chrono::milliseconds wait,
                                                              CancellationToken cancel) {
    auto cashBoxChange = attempt(_p.account->changeCashBox(cashboxId));
    Attempt<QString> changed = co_await std::move(cashBoxChange);
    if (changed.failure) {
        if (!isAnswerLost(changed.failure)) std::rethrow_exception(changed.failure);
        auto settling = settleCashboxChange(cashboxId);
        co_await std::move(settling);
        // A lost answer leaves no correlation id to wait on, so once the change is settled the
        // result is built here and the waiter is skipped.
        co_return CashboxChange{QString(), true};
    }
    // wait limits this stage only. With 5000 ms, the time the request itself took comes on top.
    auto answer = shiftAnswers().cashboxChange(*changed.value, wait, std::move(cancel));
    co_return co_await std::move(answer);
}
QCoro::Task<> TillSessionShift::settleCashboxChange(QString cashboxId) {
    // Binding the user to a cashbox sets one value: asking again on a new press is harmless, so
    // one look settles it, and a change the back office carries out later is only missed by it.
    std::shared_ptr<SaleAccountCalls> account = _p.account;
    // The lambda holds its own copies of the account pointer and the id, so a look does not depend
    // on this object.
    auto looking = settleByLooking([account, cashboxId] { return account->isBoundTo(cashboxId); },
                                   QStringLiteral("[cashbox-gate] cashbox change"), TimerSource::instance(),
                                   std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    const Settlement settled = co_await std::move(looking);
    // Two exception types keep "did not happen" apart from "cannot tell"; any other settlement
    // returns normally, which both callers take as done.
    if (settled == Settlement::notLanded) throw NotCarriedOut(QStringLiteral("CASHBOX_CHANGE_NOT_DONE"));
    if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("CASHBOX_CHANGE_UNKNOWN"));
}
ShiftAnswerWaiter& TillSessionShift::shiftAnswers() {
    // Stored back into _p, so later calls share one waiter and the returned reference stays valid
    // while _p holds it.
    if (!_p.shiftAnswers) _p.shiftAnswers = std::make_shared<ShiftAnswerWaiter>(Stream<Json>{}, nullptr, TimerSource::instance());
    return *_p.shiftAnswers;
}
QCoro::Task<> TillSessionShift::saveCurrentCashboxId(QString cashboxId) {
    auto cashboxSaving = _p.account->saveCurrentCashboxId(cashboxId);
    co_await std::move(cashboxSaving);
}
QCoro::Task<std::vector<CashboxEntity>> TillSessionShift::getCashBoxes(QStringList shopIds, QString shopId) {
    auto read = _p.reference->getCashBoxes(shopIds, shopId);
    co_return co_await std::move(read);
}

}  // namespace marvo
