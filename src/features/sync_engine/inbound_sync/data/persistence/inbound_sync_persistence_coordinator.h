#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/network/http/page_rows.h"
#include "core/network/http/http_types.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/data/datasources/inbound_sync_transport_mapper.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_request_retry.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_persist_results.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_limits.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

class ApplicationsApiClient;
class CashboxApiClient;
class ChequesApiClient;
class ClientDebtDao;
class CompanyApiClient;
class CustomersApiClient;
class DebtsApiClient;
class HttpService;
class IdGenerator;
class InboundSyncLocalDataSource;
class LoyaltyApiClient;
class MarvoSqliteDatabase;
class OrdersApiClient;
class PriceTagApiClient;
class ProductDao;
class ProductsApiClient;
class ShopsApiClient;
class LegacyIsarStore;
class SyncConfigurationSource;
class SyncMetadataRepository;
class SyncSessionContext;
class SyncSettingsWriter;
class SystemApiClient;
class UsersApiClient;
struct SyncDateWindow;

// A page of more rows than `pageSize` asked for is InboundSyncBadAnswerException for `resource`:
// it is refused whole, before anything of it is built or written (a server that ignores the page
// size would otherwise hand the till its whole catalogue in one answer). The page's client counts
// its rows as it decodes (RestClient::decodePage); `_call` makes its PageLongerThanAsked this.
void _requireWithinPage(std::size_t rows, qint64 pageSize, SyncResource resource);

// Reads the machine's system GUID; "" when there is none or the read fails (logged).
class DeviceIdReader {
public:
    virtual ~DeviceIdReader() = default;
    virtual QCoro::Task<QString> read() = 0;
};

// The machine's id as the operating system reports it (QSysInfo::machineUniqueId).
class SystemDeviceIdReader final : public DeviceIdReader {
public:
    QCoro::Task<QString> read() override;
};

// The settings facts the reference steps read and the administrator flag they set.
class SyncSettingsFacts {
public:
    virtual ~SyncSettingsFacts() = default;
    [[nodiscard]] virtual QString userId() const = 0;  // "" when none is stored
    virtual QCoro::Task<> setIsAdmin(bool admin) = 0;
};

class LocalStorage;
// SyncSettingsFacts over the settings store.
class LocalStorageSyncSettingsFacts final : public SyncSettingsFacts {
public:
    explicit LocalStorageSyncSettingsFacts(LocalStorage& storage) : _storage(storage) {}
    [[nodiscard]] QString userId() const override;
    QCoro::Task<> setIsAdmin(bool admin) override;

private:
    LocalStorage& _storage;
};

// Calls the back office for the inbound resources and writes each answer: the pages of the delta
// resources, the reconcile of deleted products and (reference_snapshot_steps.cpp) the whole-resource
// snapshots. One instance per session; every member may be missing in a test that does not use it.
class InboundSyncPersistenceCoordinator {
public:
    using Token = std::shared_ptr<SyncCancellationToken>;

    struct Services {
        const SyncSessionContext* session = nullptr;
        ProductsApiClient* products = nullptr;
        OrdersApiClient* orders = nullptr;
        CustomersApiClient* customers = nullptr;
        DebtsApiClient* debts = nullptr;
        ClientDebtDao* clientDebts = nullptr;
        ProductDao* productDao = nullptr;
        // Reference snapshots.
        MarvoSqliteDatabase* db = nullptr;
        SyncSettingsWriter* settings = nullptr;
        SyncSettingsFacts* settingsFacts = nullptr;
        SyncMetadataRepository* metadata = nullptr;
        HttpService* images = nullptr;
        UsersApiClient* users = nullptr;
        ShopsApiClient* shops = nullptr;
        CompanyApiClient* company = nullptr;
        ChequesApiClient* cheques = nullptr;
        LoyaltyApiClient* loyalty = nullptr;
        CashboxApiClient* cashboxes = nullptr;
        ApplicationsApiClient* applications = nullptr;
        SystemApiClient* system = nullptr;
        PriceTagApiClient* priceTags = nullptr;
        SyncConfigurationSource* configuration = nullptr;
        DeviceIdReader* deviceIds = nullptr;
        IdGenerator* ids = nullptr;  // the process-wide one when missing
        LegacyIsarStore* legacy = nullptr;  // the store of earlier releases; none on a device without one
    };

    explicit InboundSyncPersistenceCoordinator(Services services) : _s(services) {}

    // The page sizes in force: the page-size document's when one was read, else the defaults.
    [[nodiscard]] SyncLimits limits() const;

    // One page of productsDelta, ordersDelta, customersDelta or clientDebts.
    QCoro::Task<PagePersistResult> persistDeltaPage(SyncResource resource, Token token, qint64 pageSize,
                                                    InboundSyncLocalDataSource& local, qint64 page,
                                                    std::optional<QDateTime> since,
                                                    std::optional<SyncDateWindow> window);
    QCoro::Task<ReconcilePersistResult> reconcileDeletedProducts(Token token, qint64 chunkSize,
                                                                 InboundSyncLocalDataSource& local);
    QCoro::Task<SnapshotPersistResult> replaceSnapshot(SyncResource resource, Token token, SyncLimits limits);

    // "yyyy-MM-dd HH:mm:ss" in UTC; nothing without a time.
    [[nodiscard]] static std::optional<QString> _formatCursor(const std::optional<QDateTime>& since);
    // "yyyy-MM-dd" of the time as given.
    [[nodiscard]] static QString _formatWindowDate(const QDateTime& time);

    // Every server request: retried on socket and time-out errors and after the wait a busy server
    // asks for (InboundRequestRetry); an answer that arrives after the token was cancelled is
    // dropped (SyncCancelledException); an HTTP-client failure becomes
    // InboundSyncTransportException; a page longer than asked (counted before it was built)
    // becomes InboundSyncBadAnswerException for `pageOf`; anything else passes unchanged.
    template <typename T>
    static QCoro::Task<T> _call(Token token, std::function<QCoro::Task<T>()> request,
                                std::optional<SyncResource> pageOf = std::nullopt) {
        std::optional<T> answer;
        std::exception_ptr failure;
        try {
            auto attempt = InboundRequestRetry::run<T>(std::move(request), token);
            answer.emplace(co_await std::move(attempt));
        } catch (...) {
            failure = std::current_exception();
        }
        if (token && token->isCancelled()) throw SyncCancelledException();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const RequestFailure& f) {
                throw InboundSyncTransportMapper::toInboundSyncTransportException(f);
            } catch (const PageLongerThanAsked& longer) {
                if (pageOf) _requireWithinPage(static_cast<std::size_t>(longer.rows()), longer.asked(), *pageOf);
                throw;
            }
        }
        co_return std::move(*answer);
    }

private:
    QCoro::Task<PagePersistResult> _productsPage(Token token, qint64 pageSize, InboundSyncLocalDataSource& local,
                                                 qint64 page, std::optional<QString> since);
    QCoro::Task<PagePersistResult> _ordersPage(Token token, qint64 pageSize, InboundSyncLocalDataSource& local,
                                               qint64 page, std::optional<QString> since,
                                               std::optional<SyncDateWindow> window);
    QCoro::Task<PagePersistResult> _customersPage(Token token, qint64 pageSize, InboundSyncLocalDataSource& local,
                                                  qint64 page, std::optional<QString> since);
    QCoro::Task<PagePersistResult> _debtsPage(Token token, qint64 pageSize, qint64 page, std::optional<QString> since);

    // Reference snapshot steps (reference_snapshot_steps.cpp).
    QString _requireCompanyId() const;
    QString _requireUserId() const;
    QCoro::Task<qint64> _syncServerUtcTime(Token token);
    QCoro::Task<qint64> _syncConfigurations(Token token);
    QCoro::Task<qint64> _syncDeviceId();
    QCoro::Task<qint64> _syncUserSelf(Token token);
    QCoro::Task<qint64> _syncUserPermissions(Token token);
    QCoro::Task<qint64> _syncUsers(Token token);
    QCoro::Task<qint64> _syncCompany(Token token);
    QCoro::Task<qint64> _syncCompanyCurrencies(Token token);
    QCoro::Task<qint64> _syncShops(Token token);
    QCoro::Task<qint64> _syncCompanyPaymentTypes(Token token);
    QCoro::Task<qint64> _syncCheques(Token token);
    QCoro::Task<qint64> _syncCashBoxes(Token token);
    QCoro::Task<qint64> _syncOrderPrefix(Token token);
    QCoro::Task<qint64> _syncApplications(Token token);
    QCoro::Task<qint64> _syncProductSettings(Token token);
    QCoro::Task<qint64> _syncCategories(Token token, SyncLimits limits);
    QCoro::Task<qint64> _syncBrands(Token token);
    QCoro::Task<qint64> _syncSuppliers(Token token);
    QCoro::Task<qint64> _syncProductCharacteristics(Token token);
    QCoro::Task<qint64> _syncMeasurementUnits(Token token);
    QCoro::Task<qint64> _syncPriceTags(Token token);
    QCoro::Task<qint64> _syncLoyaltyProgram(Token token);

    Services _s;
};

// A write that reports false becomes InboundSyncWriteException for `resource`.
void _requireWritten(bool written, SyncResource resource);
}  // namespace marvo
