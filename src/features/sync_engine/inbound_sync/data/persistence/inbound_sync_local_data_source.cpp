/*
 * Turns synced product, order and customer entities into table snapshots, hands them to their
 * stores, and reads back row counts and product ids. The upserts share one path: an empty list
 * returns at once, the size is noted, JsonWorker does the mapping, and the store's addBulk takes
 * the result. A false from addBulk becomes an InboundSyncWriteException, so a returned number
 * means the store reported success. The three stores are held by reference and must outlive this
 * object and its running tasks.
 */
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_local_data_source.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/network/json_worker.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"

namespace marvo {

QCoro::Task<qint64> InboundSyncLocalDataSource::upsertProducts(std::vector<SyncProductEntity> entities) {
    if (entities.empty()) co_return 0;
    // The size is taken before the list is moved into the closure below, after which `entities` no
    // longer tells it. It is also the return value: 200 entities in give 200 back, however many
    // rows the store really changed.
    const auto handed = static_cast<qint64>(entities.size());
    // The closure owns the list, so the worker does not reach into this coroutine's frame. The
    // snapshots come back behind a shared_ptr, so handing the result over copies a pointer and not
    // the rows, and the vector can still be moved out of it for addBulk.
    auto mapping = JsonWorker::execute([entities = std::move(entities)] {
        return std::make_shared<std::vector<ProductSnapshot>>(SyncProductTableMapper::toSqliteSnapshots(entities));
    });
    const auto snapshots = co_await std::move(mapping);
    auto write = _products.addBulk(std::move(*snapshots));
    const bool written = co_await std::move(write);
    if (!written) throw InboundSyncWriteException(SyncResource::productsDelta);
    co_return handed;
}

QCoro::Task<qint64> InboundSyncLocalDataSource::upsertOrders(std::vector<SyncOrderEntity> entities) {
    if (entities.empty()) co_return 0;
    const auto handed = static_cast<qint64>(entities.size());
    auto mapping = JsonWorker::execute([entities = std::move(entities)] {
        auto out = std::make_shared<std::vector<OrderSnapshot>>();
        out->reserve(entities.size());
        for (const auto& e : entities) out->push_back(SyncOrderTableMapper::toSqliteSnapshot(e));
        return out;
    });
    const auto snapshots = co_await std::move(mapping);
    auto write = _orders.addBulk(std::move(*snapshots));
    const bool written = co_await std::move(write);
    if (!written) throw InboundSyncWriteException(SyncResource::ordersDelta);
    co_return handed;
}

QCoro::Task<qint64> InboundSyncLocalDataSource::upsertCustomers(std::vector<SyncCustomerEntity> entities) {
    if (entities.empty()) co_return 0;
    const auto handed = static_cast<qint64>(entities.size());
    auto mapping = JsonWorker::execute([entities = std::move(entities)] {
        auto out = std::make_shared<std::vector<CustomerSnapshot>>();
        out->reserve(entities.size());
        for (const auto& e : entities) out->push_back(SyncCustomerTableMapper::toSqliteSnapshot(e));
        return out;
    });
    const auto snapshots = co_await std::move(mapping);
    auto write = _customers.addBulk(std::move(*snapshots));
    const bool written = co_await std::move(write);
    if (!written) throw InboundSyncWriteException(SyncResource::customersDelta);
    co_return handed;
}

std::shared_ptr<void> InboundSyncLocalDataSource::beginPages(SyncResource resource) {
    if (resource != SyncResource::productsDelta && resource != SyncResource::productsBootstrap) return {};
    return _products.keepCacheAcrossPages();
}

QCoro::Task<qint64> InboundSyncLocalDataSource::count(SyncResource resource) {
    switch (resource) {
    case SyncResource::productsBootstrap:
    case SyncResource::productsDelta: {
        auto task = _products.count();
        const qint64 n = co_await std::move(task);
        co_return n;
    }
    case SyncResource::ordersBootstrap:
    case SyncResource::ordersDelta: {
        auto task = _orders.count();
        const qint64 n = co_await std::move(task);
        co_return n;
    }
    case SyncResource::customersBootstrap:
    case SyncResource::customersDelta: {
        auto task = _customers.count();
        const qint64 n = co_await std::move(task);
        co_return n;
    }
    // A 0 can therefore mean an empty table or a resource that has no table here; the caller has
    // to tell them apart by the resource it asked for.
    default: co_return 0;
    }
}

QCoro::Task<std::vector<QString>> InboundSyncLocalDataSource::readReconcilableProductIds() {
    auto task = _products.getReconcilableIds();
    std::vector<QString> ids = co_await std::move(task);
    // The ids go on to the server in reconcile chunks, so an empty one would take up a place there
    // and count as checked. The order of the rest is kept: "a", "", "b" gives "a", "b".
    std::erase_if(ids, [](const QString& id) { return id.isEmpty(); });
    co_return ids;
}

}  // namespace marvo
