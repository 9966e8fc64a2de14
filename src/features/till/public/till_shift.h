#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

#include "shared/domain/cashbox_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/user_entity.h"

namespace marvo {

class CancellationToken;

// This device's record in a cash shift; isClosable true counts as not joined.
struct HistoryDeviceEntity {
    std::optional<QString> id;
    std::optional<bool> isClosable;
    std::optional<bool> skipClosableValidation;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
};
template <>
struct Fields<HistoryDeviceEntity> {
    using T = HistoryDeviceEntity;
    static constexpr auto name = "HistoryDeviceEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("isClosable", &T::isClosable),
        field("skipClosableValidation", &T::skipClosableValidation),
        field("deviceId", &T::deviceId),
        field("deviceName", &T::deviceName),
        field("createdAt", &T::createdAt),
        field("updatedAt", &T::updatedAt)
    );
};

// The back office's answer to a shift join: accepted, or refused with the text to show.
struct JoinConfirmation {
    QString errorMessage;
    bool isSuccess = false;
    bool operator==(const JoinConfirmation&) const = default;
};

// The back office's answer to a move of this device to another cashbox: accepted, or refused with
// its words (empty when it gave none) or, when it said nothing in time, the text that says so.
struct CashboxChange {
    QString errorMessage;
    bool isSuccess = false;
    bool operator==(const CashboxChange&) const = default;
};

// The cash shift as a selling screen meets it: the signed-in user, the cashbox's shift and this
// device's place in it, the join and the move to another cashbox (each answered once the back
// office confirmed it over the websocket) and the leave, the cashbox the user works at and the
// shop's cashboxes.
class TillShift {
public:
    // How long a join waits for the back office's confirmation.
    static constexpr std::chrono::seconds kJoinAnswerWait{20};

    virtual ~TillShift() = default;

    virtual QCoro::Task<UserEntity> getUserSelf(bool fromApi) = 0;
    virtual QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) = 0;
    virtual QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64 deviceId, QString historyId) = 0;
    // Asks to join the cashbox's shift and waits for the confirmation: refused when the back
    // office says no or says nothing within kJoinAnswerWait. Ends with CancelledException once
    // `cancel` fires.
    virtual QCoro::Task<JoinConfirmation> joinShift(QString cashboxId, CancellationToken cancel) = 0;
    // Asks to let this device leave the shift (nothing is awaited beyond the request).
    virtual QCoro::Task<> leaveShift(QString cashboxId) = 0;
    // Asks to bind the user to another cashbox; its answer is not awaited (the request's correlation
    // id is returned).
    virtual QCoro::Task<QString> changeCashBox(QString cashboxId) = 0;
    // Asks to move this device to `cashboxId` and waits up to `wait` for the confirmation: refused
    // when the back office says no or says nothing in time. Ends with CancelledException once
    // `cancel` fires.
    virtual QCoro::Task<CashboxChange> moveToCashbox(QString cashboxId, std::chrono::milliseconds wait,
                                                     CancellationToken cancel) = 0;
    virtual QCoro::Task<> saveCurrentCashboxId(QString cashboxId) = 0;
    virtual QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QStringList shopIds, QString shopId) = 0;
};

}  // namespace marvo
