/*
 * Carries out the cashbox and shift requests of the signed-in user and keeps the local user record
 * in step with the server. Requests that change something on the server return the answer's
 * message, and their failures pass through throwIfAnswerLost before reaching the caller. Changing
 * the cashbox does not touch the local record: that takes a separate saveCurrentCashboxId, or a
 * getUserSelf that reaches the server.
 */
#include "features/till/data/sale_account_calls.h"

#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"
#include "shared/data/lost_answer_guard.h"
#include "shared/data/user_dto_snapshot_mapper.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

namespace {

QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// A missing cashbox becomes an empty string here. A shop link whose shop details are absent is
// kept with its id and no name.
UserEntity entityOf(const UserSnapshot& u) {
    UserEntity e;
    e.id = u.id;
    e.firstName = u.firstName;
    e.lastName = u.lastName;
    e.currentCashboxId = u.currentCashboxId.value_or(QString());
    e.currentShopId = u.currentShopId;
    e.companyId = u.companyId;
    for (const auto& s : u.shops) {
        ShopEntity shop;
        shop.id = s.shopId;
        shop.name = s.shop ? s.shop->name : std::nullopt;
        e.shops.push_back(shop);
    }
    return e;
}

}  // namespace

SaleAccountCalls::SaleAccountCalls(CashboxApiClient& cashbox, UsersApiClient& users, UserDao& userDao, LocalStorage& storage)
    : _cashbox(cashbox), _users(users), _userDao(userDao), _storage(storage) {}

// Without a history in the answer the result keeps its defaults. With one, only the action type
// "open" counts as open.
QCoro::Task<SaleAccountCalls::CashboxStatus> SaleAccountCalls::getCashBoxStatus(QString cashboxId) {
    auto cashBoxStatus = _cashbox.getCashBoxStatus(cashboxId);
    const auto status = co_await cashBoxStatus;
    CashboxStatus out;
    if (status.history) {
        out.historyId = status.history->id;
        out.open = status.history->actionType == QLatin1String("open");
    }
    co_return out;
}

QCoro::Task<std::optional<SaleHistoryDevice>> SaleAccountCalls::getCashboxHistory(qint64 deviceId, QString historyId) {
    auto historyDevices = _cashbox.getHistoryDevices(historyId, deviceId);
    const auto devices = co_await historyDevices;
    std::optional<SaleHistoryDevice> found;
    // The answer is filtered by device again, so entries of other devices are ignored. The loop
    // runs to the end: if several entries match, the last one wins.
    for (const auto& d : devices)
        if (d.deviceId == deviceId) found = SaleHistoryDevice{d.id, d.isClosable, d.deviceId, d.deviceName};
    co_return found;
}

// One request serves both directions: isClosable true asks to exit the shift, false to join it.
// The result is the answer's message, or an empty string when there is none.
QCoro::Task<QString> SaleAccountCalls::joinOrExitCashboxShift(QString cashboxId, bool isClosable) {
    nlohmann::ordered_json body;
    body["device_name"] = nullptr;
    body["cashbox_id"] = cashboxId.toStdString();
    body["is_closable"] = isClosable;
    BaseResponse answer;
    try {
        auto shiftJoin = _cashbox.joinCashboxShift(std::move(body));
        answer = co_await shiftJoin;
    } catch (...) {
        // The guard gets the caught exception first and may throw in its place; if it returns, the
        // bare throw passes the original error on unchanged. The await has to stay inside the try
        // block, because a failed request surfaces there.
        throwIfAnswerLost(std::current_exception(), isClosable ? QStringLiteral("[cashbox-gate] exit request")
                                                                : QStringLiteral("[cashbox-gate] join request"));
        throw;
    }
    const QString correlation = answer.message.value_or(QString());
    Log::i(QStringLiteral("[cashbox-gate] %1 request accepted: cashboxId=\"%2\" correlationId=%3")
               .arg(isClosable ? QStringLiteral("exit") : QStringLiteral("join"), cashboxId, correlation));
    co_return correlation;
}

QCoro::Task<QString> SaleAccountCalls::changeCashBox(QString cashboxId) {
    BaseResponse answer;
    try {
        auto cashBoxChange = _cashbox.changeCashBox(cashboxId);
        answer = co_await cashBoxChange;
    } catch (...) {
        throwIfAnswerLost(std::current_exception(), QStringLiteral("[cashbox-gate] cashbox change"));
        throw;
    }
    co_return answer.message.value_or(QString());
}

// Asks the server rather than the local record, so a stale local cashbox cannot give a false
// match. A user without a cashbox compares as an empty id.
QCoro::Task<bool> SaleAccountCalls::isBoundTo(QString cashboxId) {
    auto remoteUser = _users.getUserSelf();
    const auto dto = co_await remoteUser;
    co_return dto.currentCashboxId.value_or(QString()) == cashboxId;
}

QCoro::Task<> SaleAccountCalls::saveCurrentCashboxId(QString cashboxId) {
    // The change is applied to a copy of the stored user, so the fields other than the cashbox
    // keep their values. The id is captured by value and does not depend on this coroutine's
    // parameter.
    auto cashboxSaving = _userDao.updateUser(_storage.userId(), [cashboxId](const UserSnapshot& u) {
        UserSnapshot copy = u;
        copy.currentCashboxId = cashboxId;
        return copy;
    });
    co_await cashboxSaving;
}

QCoro::Task<UserEntity> SaleAccountCalls::getUserSelf(bool fromApi) {
    // Read once, so the log line after the local read reports the same value the branch was chosen
    // by.
    const bool online = _storage.internetConnection();
    // fromApi is only a request: offline, the local record answers instead. Once the server is
    // asked, a failure reaches the caller and there is no fallback to the local record.
    if (fromApi && online) {
        auto remoteUser = _users.getUserSelf();
        const auto dto = co_await remoteUser;
        Log::i(QStringLiteral("[cashbox-gate] user self from API: id=%1 shopId=%2 cashboxId=\"%3\" "
                              "(this value is written to the local user record)")
                   .arg(orNull(dto.id), orNull(dto.currentShopId), dto.currentCashboxId.value_or(QString())));
        // The mapper carries no password or other secret into the stored record.
        const UserSnapshot stored = UserDtoSnapshotMapper::toSnapshot(dto);
        // Stored before returning, and the result is built from the same snapshot, so the caller
        // sees the values that were written.
        auto userSaving = _userDao.put(stored);
        co_await userSaving;
        co_return entityOf(stored);
    }
    auto localUser = _userDao.find(_storage.userId());
    const auto local = co_await localUser;
    Log::i(QStringLiteral("[cashbox-gate] user self from local DB: id=%1 shopId=%2 cashboxId=\"%3\" (getFromApi=%4 online=%5)")
               .arg(orNull(local ? local->id : std::nullopt), orNull(local ? local->currentShopId : std::nullopt),
                    local ? local->currentCashboxId.value_or(QString()) : QString(),
                    fromApi ? QStringLiteral("true") : QStringLiteral("false"),
                    online ? QStringLiteral("true") : QStringLiteral("false")));
    // When no user is stored the caller gets a default UserEntity, not an error, and has to
    // recognise it by its unset fields.
    co_return local ? entityOf(*local) : UserEntity{};
}

}  // namespace marvo
