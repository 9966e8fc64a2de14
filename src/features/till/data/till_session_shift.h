#pragma once

#include <memory>

#include "features/till/public/till_shift.h"

namespace marvo {

class SaleAccountCalls;
class SaleReferenceData;
class ShiftAnswerWaiter;

// The till's cash shift over the session's account calls: the join and the cashbox move are
// answered once the websocket brings the back office's confirmation; the shop's cashboxes come
// from the sale's reference data.
class TillSessionShift : public TillShift {
public:
    struct Parts {
        std::shared_ptr<SaleAccountCalls> account;
        std::shared_ptr<SaleReferenceData> reference;
        // Waits for the websocket's answers to the shift's commands; none: nothing is ever confirmed.
        std::shared_ptr<ShiftAnswerWaiter> shiftAnswers;
    };
    explicit TillSessionShift(Parts parts) : _p(std::move(parts)) {}

    QCoro::Task<UserEntity> getUserSelf(bool fromApi) override;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) override;
    QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64 deviceId, QString historyId) override;
    QCoro::Task<JoinConfirmation> joinShift(QString cashboxId, CancellationToken cancel) override;
    QCoro::Task<> leaveShift(QString cashboxId) override;
    QCoro::Task<QString> changeCashBox(QString cashboxId) override;
    QCoro::Task<CashboxChange> moveToCashbox(QString cashboxId, std::chrono::milliseconds wait,
                                             CancellationToken cancel) override;
    QCoro::Task<> saveCurrentCashboxId(QString cashboxId) override;
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QStringList shopIds, QString shopId) override;

private:
    // The session's waiter, or one that hears nothing when the session handed none in.
    ShiftAnswerWaiter& shiftAnswers();

    // After a cashbox change whose answer was lost: returns when the back office has the user at
    // the cashbox; throws NotCarriedOut or OutcomeUnknown otherwise.
    QCoro::Task<> settleCashboxChange(QString cashboxId);
    Parts _p;
};

}  // namespace marvo
