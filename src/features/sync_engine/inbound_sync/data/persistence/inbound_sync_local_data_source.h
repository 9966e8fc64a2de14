#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "features/sync_engine/inbound_sync/domain/entities/sync_customer_entity.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_order_entity.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_product_entity.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

class CustomerDao;
class OrderDao;
class ProductDao;

// Writes synced products, orders and customers through their stores. Each list goes to the
// store's server merge in one transaction; inside it the store asks the outbound queue which ids
// still carry unsent local changes and keeps those rows as they are. The entities become
// snapshots on the JSON worker, so a large page does not hold up the event loop.
class InboundSyncLocalDataSource {
public:
    InboundSyncLocalDataSource(ProductDao& products, OrderDao& orders, CustomerDao& customers)
        : _products(products), _orders(orders), _customers(customers) {}

    // The number of entities handed to the store (protected rows included); 0 for an empty list
    // without touching the store. A merge that reports failure throws InboundSyncWriteException
    // for productsDelta, ordersDelta or customersDelta.
    QCoro::Task<qint64> upsertProducts(std::vector<SyncProductEntity> entities);
    QCoro::Task<qint64> upsertOrders(std::vector<SyncOrderEntity> entities);
    QCoro::Task<qint64> upsertCustomers(std::vector<SyncCustomerEntity> entities);

    // For a run of product pages (productsDelta, productsBootstrap): the product store keeps the
    // writer's page cache from one page to the next while the handle lives. Null for any other
    // resource, whose pages give the cache back as any large write does.
    std::shared_ptr<void> beginPages(SyncResource resource);

    // Rows of the table behind a bootstrap or delta resource of products, orders or customers;
    // 0 for any other resource.
    QCoro::Task<qint64> count(SyncResource resource);
    // Ids of the local products that are not flagged deleted, without empty ids.
    QCoro::Task<std::vector<QString>> readReconcilableProductIds();

private:
    ProductDao& _products;
    OrderDao& _orders;
    CustomerDao& _customers;
};

}  // namespace marvo
