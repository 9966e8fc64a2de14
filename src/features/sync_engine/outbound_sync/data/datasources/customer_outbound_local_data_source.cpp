/*
 * Reads and rewrites the local rows that tie a customer to unsent orders, client debts and queued
 * operations. When a customer made here turns out to exist on the server, serverCustomerByPhone()
 * finds the match and acceptServerCustomer() moves what hangs on the local id to the server's id.
 * detachFromOrders() is the other way out: it removes the customer and leaves the orders without
 * one. Both rewrites run in one transaction and share unsentOrdersOf() to pick the orders and
 * writeRevised() to store them, so orders and queue change together or not at all.
 */
#include "features/sync_engine/outbound_sync/data/datasources/customer_outbound_local_data_source.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "features/sync_engine/public/customer_conflict.h"

namespace marvo {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;

// Trimming removes the space left by a missing part: only a last name "Ng" gives "Ng", and no name
// at all gives an empty string, which callers store as no name.
QString fullName(const CustomerSnapshot& c) {
    return (c.firstName.value_or(QString()) + u' ' + c.lastName.value_or(QString())).trimmed();
}

bool isOrderKind(Kind k) { return k == Kind::orderCreate || k == Kind::orderEdit || k == Kind::orderDelete; }

// Writes the changed orders with their revision raised, and moves the revision of their open
// order operations along so that they still pass the revision check when sent.
void writeRevised(Sql& sql, std::vector<OrderSnapshot> changed) {
    for (auto& order : changed) {
        // An order at revision 4 is stored as 5, and its waiting orderEdit then gets
        // sourceRevision 5. Raising one without the other would make the operation look outdated.
        order.localRevision += 1;
        OrderDao::putAll(sql, {order});
        std::vector<OutboundOperationRecord> moved;
        for (auto r : OutboundOperationDao::getByEntityId(sql, order.id.value_or(QString()))) {
            // Operations that are finished or carry no status keep the revision they had.
            if (!isOrderKind(r.kind) || !r.status || isTerminal(*r.status)) continue;
            r.sourceRevision = order.localRevision;
            moved.push_back(std::move(r));
        }
        if (!moved.empty()) OutboundOperationDao::saveAll(sql, moved);
    }
}

// Changes the copies in memory only; writeRevised() stores them. Reading orderDetail unchecked
// relies on unsentOrdersOf() returning only orders that have one.
std::vector<OrderSnapshot> ordersOf(Sql& sql, const QString& customerId,
                                    const std::function<void(OrderDetailRecord&)>& change) {
    std::vector<OrderSnapshot> out;
    for (auto order : CustomerOutboundLocalDataSource::unsentOrdersOf(sql, customerId)) {
        change(*order.orderDetail);
        out.push_back(std::move(order));
    }
    return out;
}

}  // namespace

// The tables named for both rewrites. A rewrite that starts to touch another table needs that
// table added here.
QStringList CustomerOutboundLocalDataSource::rewriteTables() {
    QStringList tables = OrderDao::allTables();
    tables << OutboundOperationDao::queueTables() << CustomerDao::tables() << ClientDebtDao::tables();
    return tables;
}

// Gathers candidate ids from two sources, the queue's create and edit operations and the open
// orders with a future time, then loads them and keeps those of this customer. An empty id matches
// nothing, so orders without a customer are never picked up by accident.
std::vector<OrderSnapshot> CustomerOutboundLocalDataSource::unsentOrdersOf(Sql& sql, const QString& customerId) {
    if (customerId.isEmpty()) return {};
    const auto ids = OutboundOperationDao::getEntityIds(sql, {Kind::orderCreate, Kind::orderEdit});
    QStringList all(ids.begin(), ids.end());
    // A future_time that is null or empty does not count, and a null `deleted` reads as not
    // deleted.
    Query q = sql.query(QStringLiteral("SELECT id FROM orders WHERE future_time IS NOT NULL AND NOT (future_time = '') "
                                       "AND is_paid = 0 AND COALESCE(deleted, 0) = 0"));
    while (q.next()) all << sqlValueText(q.value(0));
    // A future order with a queued edit comes from both sources and would otherwise be returned,
    // and later rewritten, twice.
    all.removeDuplicates();
    std::vector<OrderSnapshot> out;
    // The customer is compared after loading, on the order's detail; an order without a detail is
    // dropped.
    for (auto& order : OrderDao::hydrateIds(sql, all))
        if (order.orderDetail && order.orderDetail->customerId == customerId) out.push_back(std::move(order));
    return out;
}

QCoro::Task<std::optional<CustomerSnapshot>> CustomerOutboundLocalDataSource::get(QString customerId) {
    return _db.read([customerId](Sql& sql) -> std::optional<CustomerSnapshot> {
        if (customerId.isEmpty()) return std::nullopt;
        return CustomerDao::find(sql, customerId);
    });
}

// Searches in two steps: the patterns fetch a wide set of candidates, then normalised numbers
// decide. The first candidate to pass all tests is returned, in the order the search gave them.
QCoro::Task<std::optional<CustomerSnapshot>> CustomerOutboundLocalDataSource::serverCustomerByPhone(
    QString localId, std::optional<QStringList> phones) {
    return _db.read([localId, phones](Sql& sql) -> std::optional<CustomerSnapshot> {
        const QStringList patterns = CustomerPhoneIdentity::patternsOf(phones);
        if (patterns.isEmpty()) return std::nullopt;
        const auto local = CustomerPhoneIdentity::normalizeAll(phones);
        const auto candidates = CustomerDao::searchByPhonePatterns(sql, patterns);
        QStringList ids;
        for (const auto& c : candidates) ids << c.id.value_or(QString());
        // Customers whose own create operation is unsent, under way, blocked or failed for good.
        // They are passed over below, since that operation has not yet settled them with the
        // server.
        QSet<QString> waiting;
        for (const auto& r : OutboundOperationDao::getByEntityIds(
                 sql, ids, {Status::pending, Status::running, Status::blocked, Status::retryWait, Status::failedPermanent},
                 Kind::customerCreate))
            waiting.insert(r.entityId);
        for (const auto& c : candidates) {
            const QString id = c.id.value_or(QString());
            // A match must be a different customer from the local one and must have been confirmed
            // by the server.
            if (id.isEmpty() || id == localId || waiting.contains(id) || !c.serverConfirmedAtMs) continue;
            // A deletion time of 0 counts as not deleted.
            if (c.deletedAt && *c.deletedAt != 0) continue;
            // A hit on a pattern is not enough: at least one number must be equal once both sides
            // are normalised.
            if (CustomerPhoneIdentity::normalizeAll(c.phoneNumbers).intersects(local)) return c;
        }
        return std::nullopt;
    });
}

QCoro::Task<std::vector<OrderSnapshot>> CustomerOutboundLocalDataSource::unsentOrdersOf(QString customerId) {
    return _db.read([customerId](Sql& sql) { return unsentOrdersOf(sql, customerId); });
}

// Merges the local customer into the server's and saves the resolved operation with it. The two
// ids must differ, because the row under localId is deleted after the target has been written
// under serverId.
QCoro::Task<> CustomerOutboundLocalDataSource::acceptServerCustomer(OutboundOperationRecord resolved, QString localId,
                                                                    QString serverId) {
    return _db.write(TableNames(rewriteTables()), [resolved, localId, serverId](Sql& sql) {
        sql.transaction([&] {
            // With an id missing there is nothing to merge, but the operation's outcome is still
            // recorded. The same holds below when neither customer has a row.
            if (localId.isEmpty() || serverId.isEmpty()) {
                OutboundOperationDao::saveAll(sql, {resolved});
                return;
            }
            const auto local = CustomerDao::find(sql, localId);
            const auto server = CustomerDao::find(sql, serverId);
            if (!local && !server) {
                OutboundOperationDao::saveAll(sql, {resolved});
                return;
            }
            // The server's row wins. Without one, the local data carries on under the server's id.
            CustomerSnapshot target = server ? *server : *local;
            target.id = serverId;
            if (!server || !target.serverConfirmedAtMs) {
                // A confirmation time already there is kept; otherwise the operation's completion
                // time is taken, and failing that its last update. With no completion and an
                // update at 450, the customer counts as confirmed at 450.
                target.serverConfirmedAtMs =
                    target.serverConfirmedAtMs ? target.serverConfirmedAtMs
                                               : (resolved.completedAtMs ? resolved.completedAtMs : resolved.updatedAtMs);
                CustomerDao::putAll(sql, {target});
            }
            writeRevised(sql, ordersOf(sql, localId, [&](OrderDetailRecord& detail) {
                             detail.customerId = serverId;
                             // Starts from the customer record already in the order, so fields not
                             // set here keep their values. Names and phone numbers are replaced
                             // even when the target has none.
                             OrderCustomerRecord customer = detail.customer.value_or(OrderCustomerRecord{});
                             customer.firstName = target.firstName;
                             customer.lastName = target.lastName;
                             const QString name = fullName(target);
                             customer.name = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
                             if (target.phoneNumbers)
                                 customer.phoneNumbers = std::vector<QString>(target.phoneNumbers->begin(), target.phoneNumbers->end());
                             else
                                 customer.phoneNumbers.reset();
                             detail.customer = customer;
                         }));
            const QString name = fullName(target);
            ClientDebtDao::reassignCustomer(
                sql, localId,
                ClientDebtCustomerRecord{serverId, name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                                         target.firstName, target.lastName});
            CustomerDao::deleteByIds(sql, {localId});
            // Operations that act on or wait for the local customer now name the server's.
            std::vector<OutboundOperationRecord> writes{resolved};
            // Read after writeRevised(), so these records already carry the raised sourceRevision.
            // Records fetched earlier would write the old revision back when saved.
            for (auto r : OutboundOperationDao::referencing(sql, localId)) {
                // The resolved operation is already in the list; its stored record would overwrite
                // the new outcome.
                if (r.operationId == resolved.operationId) continue;
                bool changed = false;
                // Only a customerCreate has the customer as its own entity here. Other operations
                // are changed through their dependencies.
                if (r.kind == Kind::customerCreate && r.entityId == localId) {
                    r.entityId = serverId;
                    changed = true;
                }
                for (auto& d : r.dependencies) {
                    auto* entity = std::get_if<OutboundEntityDependencyRecord>(&d);
                    if (entity && entity->entityType == OutboundEntityType::customer && entity->entityId == localId) {
                        entity->entityId = serverId;
                        changed = true;
                    }
                }
                if (changed) writes.push_back(std::move(r));
            }
            OutboundOperationDao::saveAll(sql, writes);
        });
    });
}

// Keeps the unsent orders but takes the customer id and the embedded customer record out of them,
// deletes the customer and frees the operations that waited for it.
QCoro::Task<> CustomerOutboundLocalDataSource::detachFromOrders(QString localId) {
    return _db.write(TableNames(rewriteTables()), [localId](Sql& sql) {
        if (localId.isEmpty()) return;
        sql.transaction([&] {
            writeRevised(sql, ordersOf(sql, localId, [](OrderDetailRecord& detail) {
                             detail.customerId.reset();
                             detail.customer.reset();
                         }));
            CustomerDao::deleteByIds(sql, {localId});
            std::vector<OutboundOperationRecord> writes;
            // Follows the order rewrite for the same reason as in acceptServerCustomer(): the
            // records must include the revisions just raised.
            for (auto r : OutboundOperationDao::referencing(sql, localId)) {
                const auto before = r.dependencies.size();
                std::erase_if(r.dependencies, [&](const OutboundDependencyRecord& d) {
                    const auto* entity = std::get_if<OutboundEntityDependencyRecord>(&d);
                    return entity && entity->entityType == OutboundEntityType::customer && entity->entityId == localId;
                });
                // Only operations that lost a dependency are saved: one that waited for this
                // customer and one other entity goes from two entries to one and still waits for
                // the other.
                if (r.dependencies.size() != before) writes.push_back(std::move(r));
            }
            if (!writes.empty()) OutboundOperationDao::saveAll(sql, writes);
        });
    });
}

}  // namespace marvo
