#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shared/domain/user_entity.h"

namespace marvo {

class CashboxApiClient;
class LocalStorage;
class UserDao;
class UsersApiClient;

// This device's record in a shift, as the cash-shift gate reads it.
struct SaleHistoryDevice {
    std::optional<QString> id;
    std::optional<bool> isClosable;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    bool operator==(const SaleHistoryDevice&) const = default;
};

// The server calls of the sale's cash-shift gate and the signed-in user's record.
class SaleAccountCalls {
public:
    SaleAccountCalls(CashboxApiClient& cashbox, UsersApiClient& users, UserDao& userDao, LocalStorage& storage);

    // Whether the cashbox's shift is open, and its id.
    struct CashboxStatus {
        std::optional<QString> historyId;
        bool open = false;
        bool operator==(const CashboxStatus&) const = default;
    };
    QCoro::Task<CashboxStatus> getCashBoxStatus(QString cashboxId);
    // The last device record of the shift with this device's number, or none.
    QCoro::Task<std::optional<SaleHistoryDevice>> getCashboxHistory(qint64 deviceId, QString historyId);
    // Join (isClosable false) or leave (true) the cashbox's shift; the answer's correlation id.
    // A lost answer throws AnswerLost (the caller looks at the shift's devices).
    QCoro::Task<QString> joinOrExitCashboxShift(QString cashboxId, bool isClosable);
    // A lost answer throws AnswerLost (see isBoundTo).
    QCoro::Task<QString> changeCashBox(QString cashboxId);
    // Whether the back office has the signed-in user at this cashbox: how a change whose answer
    // was lost is settled. Reads the user from the server only; a failed read throws.
    QCoro::Task<bool> isBoundTo(QString cashboxId);
    // Rebinds the signed-in user's stored record to the cashbox; every other field stays.
    QCoro::Task<> saveCurrentCashboxId(QString cashboxId);
    // From the server (then stored locally, without any secret of the answer) when asked and
    // online; else the stored record.
    QCoro::Task<UserEntity> getUserSelf(bool fromApi);

private:
    CashboxApiClient& _cashbox;
    UsersApiClient& _users;
    UserDao& _userDao;
    LocalStorage& _storage;
};

}  // namespace marvo
