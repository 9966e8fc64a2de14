/*
 * Wires the product, order and customer stores to the outbound queue by handing each of them
 * callbacks. A callback passes the Sql it receives on to the static reads of OutboundOperationDao,
 * so the answer comes from the transaction in which the store asks. The stores keep the callbacks,
 * so this must run before the merges that depend on them.
 */
#include "core/database_sqlite/daos/outbound_pending_hooks.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

void connectOutboundQueueToStores(MarvoSqliteDatabase& db) {
    // Every kind of operation that acts on a product protects it from the server's copy while it is
    // unsent: a kind added later is counted as soon as it names its entity.
    OutboundOperationDao::Kinds productKinds;
    for (const auto& [kind, name] : EnumDescription<OutboundOperationKind>::values)
        if (entityKind(kind) == OutboundEntityKind::product) productKinds.push_back(kind);
    // The callback outlives this call, so it holds its own copy of the kinds.
    db.dao<ProductDao>().setPendingMutationsAmong([productKinds](Sql& sql, const std::vector<QString>& ids) {
        const QSet<QString> pending = OutboundOperationDao::unresolvedEntityIdsAmong(sql, productKinds, ids);
        return std::set<QString>(pending.begin(), pending.end());
    });

    auto& orders = db.dao<OrderDao>();
    orders.setPendingMutationsAmong([](Sql& sql, const QStringList& ids) {
        return OutboundOperationDao::unresolvedEntityIdsAmong(
            sql, {OutboundOperationKind::orderCreate, OutboundOperationKind::orderEdit, OutboundOperationKind::orderDelete},
            ids);
    });
    // One permanently failed orderCreate is enough; failed edits and deletes of the order do not
    // count.
    orders.setCreationFailedForGood([](Sql& sql, const QString& orderId) {
        return !OutboundOperationDao::getByEntityIds(sql, QStringList{orderId},
                                                     {OutboundOperationStatus::failedPermanent},
                                                     OutboundOperationKind::orderCreate)
                    .empty();
    });

    // Only an unsent creation marks a customer as pending.
    db.dao<CustomerDao>().setPendingMutationsAmong([](Sql& sql, const QSet<QString>& ids) {
        return OutboundOperationDao::unresolvedEntityIdsAmong(sql, {OutboundOperationKind::customerCreate}, ids);
    });
}

}  // namespace marvo
