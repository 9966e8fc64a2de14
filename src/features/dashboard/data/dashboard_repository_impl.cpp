#include "features/dashboard/data/dashboard_repository_impl.h"

#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/services/logging/log.h"

namespace marvo::dashboard {

DashboardRepositoryImpl::DashboardRepositoryImpl(ProductsApiClient& products, CustomersApiClient& customers,
                                                 MarvoSqliteDatabase& db, LocalStorage& storage,
                                                 const OutboundStatusSnapshots* statuses, TimerSource& timers,
                                                 std::chrono::milliseconds limit)
    : _products(products), _customers(customers), _db(db), _storage(storage), _statuses(statuses), _timers(timers),
      _limit(limit) {}

QCoro::Task<qint64> DashboardRepositoryImpl::getProducts() {
    // One product a page: only the total is read.
    auto asking = withTimeout(_products.getProducts(1, 1, std::nullopt), _limit, _timers);
    const auto answer = co_await std::move(asking);
    co_return answer.count.value_or(0);
}

QCoro::Task<qint64> DashboardRepositoryImpl::getCustomers() {
    auto asking = withTimeout(_customers.getCustomers(1, 1, std::nullopt), _limit, _timers);
    const auto answer = co_await std::move(asking);
    co_return answer.count.value_or(0);
}

QCoro::Task<qint64> DashboardRepositoryImpl::getDbProductCount() {
    try {
        auto counting = _db.dao<ProductDao>().count();
        const qint64 n = co_await counting;
        co_return n;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get products error"), e);
        co_return 0;
    }
}

QCoro::Task<OrderSyncCounts> DashboardRepositoryImpl::getOrderSyncCounts(std::optional<QString> shopId) {
    const OutboundStatusSnapshot snapshot = _statuses ? _statuses->current() : OutboundStatusSnapshot{};
    auto reading = _db.dao<OrderDao>().getOrigins(_storage.companyId(), std::move(shopId));
    const std::vector<OrderOrigin> origins = co_await reading;
    OrderSyncCounts counts;
    for (const OrderOrigin& o : origins) {
        const QString id = o.orderId.value_or(QString());
        const OutboundEntityStatus recorded = recordedOutboundStatus(o.createdOffline, o.serverConfirmedAtMs);
        switch (snapshot.of(id, recorded, OutboundEntityKind::order)) {
            case OutboundEntityStatus::synced: ++counts.synced; break;
            case OutboundEntityStatus::sending:
            case OutboundEntityStatus::blocked: ++counts.onItsWay; break;
            case OutboundEntityStatus::failed:
            case OutboundEntityStatus::blockedByConflict: ++counts.needsAttention; break;
            case OutboundEntityStatus::notQueued: break;
        }
    }
    co_return counts;
}

}  // namespace marvo::dashboard
