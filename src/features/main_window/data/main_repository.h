#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "features/main_window/public/main_window_entities.h"
#include "features/main_window/public/shop_repository.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

class HttpClient;
struct CompanyCurrencySnapshot;
class LocalStorage;
class MarvoSqliteDatabase;
class OutboundOperationDao;
class WsRpcClient;

// A server-side change that was not confirmed: refused, failed, no answer in time, or no
// correlation id to wait for. Nothing local was changed.
class ChangeNotConfirmed : public std::runtime_error {
public:
    explicit ChangeNotConfirmed(const std::string& what) : std::runtime_error(what) {}
};

// What the main window reads and changes.
class MainRepository {
public:
    virtual ~MainRepository() = default;
    [[nodiscard]] virtual Stream<UserEntity> watchUserSelf() = 0;
    [[nodiscard]] virtual Stream<PermissionsBySlug> getUserPermissions() = 0;
    [[nodiscard]] virtual Stream<std::vector<ShopEntity>> watchShops() = 0;
    // Nothing while the company row is not stored.
    [[nodiscard]] virtual Stream<std::optional<MainCompanyEntity>> getCompany(QString companyId) = 0;
    // Nothing while the company's currencies are not stored.
    [[nodiscard]] virtual Stream<std::optional<CompanyCurrenciesEntity>> getCompanyCurrencies() = 0;
    // All shops of the local database; empty when reading fails (logged).
    virtual QCoro::Task<std::vector<ShopEntity>> getShops() = 0;
    // Asks the server to move the user to `shopId` and waits for its websocket answer. On a
    // confirmed change the local user record takes the shop and the settings remember it; throws
    // ChangeNotConfirmed otherwise, with nothing local changed.
    virtual QCoro::Task<> changeShop(QString shopId, QString shopName) = 0;
    // Rebinds the user's current cashbox on the server and, once confirmed, in the local record.
    // An empty id does nothing. Throws ChangeNotConfirmed when the server did not confirm.
    virtual QCoro::Task<> bindCurrentCashbox(QString cashboxId) = 0;
};

class MainRepositoryImpl final : public MainRepository {
public:
    static constexpr std::chrono::seconds answerWait{20};

    // `http` is the session client (base address from the settings' subdomain).
    MainRepositoryImpl(MarvoSqliteDatabase& db, LocalStorage& storage, HttpClient& http, QString baseUrl,
                       WsRpcClient& rpc, std::chrono::milliseconds wait = answerWait);

    Stream<UserEntity> watchUserSelf() override;
    Stream<PermissionsBySlug> getUserPermissions() override;
    Stream<std::vector<ShopEntity>> watchShops() override;
    Stream<std::optional<MainCompanyEntity>> getCompany(QString companyId) override;
    Stream<std::optional<CompanyCurrenciesEntity>> getCompanyCurrencies() override;
    QCoro::Task<std::vector<ShopEntity>> getShops() override;
    QCoro::Task<> changeShop(QString shopId, QString shopName) override;
    QCoro::Task<> bindCurrentCashbox(QString cashboxId) override;

private:
    QCoro::Task<QString> awaitConfirmation(QString correlationId, QString slug);

    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    HttpClient& _http;
    QString _baseUrl;
    WsRpcClient& _rpc;
    std::chrono::milliseconds _wait;
};

// The retail currency and precision, the first supply currency and the first rate of the snapshot.
[[nodiscard]] CompanyCurrenciesEntity companyCurrenciesOf(const CompanyCurrencySnapshot& snapshot);

// The shops of the local database for the integration screens.
class ShopRepositoryImpl final : public ShopRepository {
public:
    explicit ShopRepositoryImpl(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::vector<ShopEntity>> getShops() override;

private:
    MarvoSqliteDatabase& _db;
};

// The kind of unsent work a queued operation belongs to.
[[nodiscard]] UnsentWorkKind unsentWorkKindOf(OutboundOperationKind kind);

// Counts what a logout would lose.
class UnsentWorkSource {
public:
    virtual ~UnsentWorkSource() = default;
    virtual QCoro::Task<UnsentWorkSummary> exitSummary() = 0;
};

// Cash shifts closed while sales of this workstation were still booked on them.
class ClosedShiftSource {
public:
    virtual ~ClosedShiftSource() = default;
    // A notice for each such shift the outbound side learns of.
    [[nodiscard]] virtual Stream<ClosedHistoryData> closedShifts() = 0;
    // The shift of a sale the server refused as booked on a closed shift, if any; never throws.
    virtual QCoro::Task<std::optional<ClosedHistoryData>> refusedClosedShift() = 0;
    // Moves the old shift's waiting sales onto the new shift and queues them again; false when
    // that failed (logged); never throws.
    virtual QCoro::Task<bool> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId,
                                               QString oldCashboxHistoryId) = 0;
};

// Over the outbound queue: every unresolved operation counts; a read failure counts as unknown.
class OutboundUnsentWorkSource final : public UnsentWorkSource {
public:
    explicit OutboundUnsentWorkSource(OutboundOperationDao& queue) : _queue(queue) {}
    QCoro::Task<UnsentWorkSummary> exitSummary() override;

private:
    OutboundOperationDao& _queue;
};

}  // namespace marvo
