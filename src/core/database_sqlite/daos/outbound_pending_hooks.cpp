#include "core/database_sqlite/daos/outbound_pending_hooks.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

void connectOutboundQueueToStores(MarvoSqliteDatabase& db) {
    db.dao<ProductDao>().setPendingMutationsAmong([](Sql& sql, const std::vector<QString>& ids) {
        const QSet<QString> pending =
            OutboundOperationDao::unresolvedEntityIdsAmong(sql, {OutboundOperationKind::productCreate}, ids);
        return std::set<QString>(pending.begin(), pending.end());
    });

    auto& orders = db.dao<OrderDao>();
    orders.pendingMutationsAmong = [](Sql& sql, const QStringList& ids) {
        return OutboundOperationDao::unresolvedEntityIdsAmong(
            sql, {OutboundOperationKind::orderCreate, OutboundOperationKind::orderEdit, OutboundOperationKind::orderDelete},
            ids);
    };
    orders.creationFailedForGood = [](Sql& sql, const QString& orderId) {
        return !OutboundOperationDao::getByEntityIds(sql, QStringList{orderId},
                                                     {OutboundOperationStatus::failedPermanent},
                                                     OutboundOperationKind::orderCreate)
                    .empty();
    };

    db.dao<CustomerDao>().setPendingMutationsAmong([](Sql& sql, const QSet<QString>& ids) {
        return OutboundOperationDao::unresolvedEntityIdsAmong(sql, {OutboundOperationKind::customerCreate}, ids);
    });
}

}  // namespace marvo
