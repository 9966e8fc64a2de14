/*
 * Runs the local side of a settled product conflict against SQLite. Reads go through `_db.read`,
 * while the three writes go through `_db.write` with one shared table list and do their work
 * inside `sql.transaction`. The helpers at the top take the caller's `Sql`, so their changes
 * belong to that same transaction. When a local id gives way to a server id, the product row is
 * settled first, then goods-receipt lines, orders and queued operations are moved over, with the
 * resolved operation saved last.
 */
#include "features/sync_engine/outbound_sync/data/datasources/product_outbound_local_data_source.h"

#include <QSet>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;

bool isOrderKind(Kind k) { return k == Kind::orderCreate || k == Kind::orderEdit || k == Kind::orderDelete; }

// A permanently failed operation still counts as open; a succeeded or cancelled one, or one
// without a status, does not.
bool isOpen(const std::optional<Status>& s) {
    return s && (*s == Status::pending || *s == Status::running || *s == Status::blocked || *s == Status::retryWait ||
                 *s == Status::failedPermanent);
}

// Looks only at entity dependencies of type product and passes over the other dependency variants.
// An operation that merely has the product as its own entity is therefore not waiting for it.
bool waitsForProduct(const OutboundOperationRecord& r, const QString& productId) {
    for (const auto& d : r.dependencies) {
        const auto* entity = std::get_if<OutboundEntityDependencyRecord>(&d);
        if (entity && entity->entityType == OutboundEntityType::product && entity->entityId == productId) return true;
    }
    return false;
}

std::optional<ProductSnapshot> findProduct(Sql& sql, const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    auto found = ProductDao::hydrateIds(sql, {id});
    if (found.empty()) return std::nullopt;
    return found.front();
}

// A given value wins even when it is empty, so "" clears the field while none keeps the stored
// one. A stored null comes back as an empty string.
QString trimmedOr(const std::optional<QString>& given, const std::optional<QString>& stored) {
    return given ? given->trimmed() : stored.value_or(QString()).trimmed();
}

// Unsent orders and parked baskets that sell the local product now sell the server's; their
// revision goes up by one and their open order operations carry the new revision.
void repointOrders(Sql& sql, const QString& localId, const QString& serverId) {
    // Candidates come from two sources: orders named by a queued creation, and parked baskets,
    // which are read from the table because they need not have an operation.
    const QSet<QString> unsent = OutboundOperationDao::getEntityIds(sql, {Kind::orderCreate});
    QStringList candidates(unsent.begin(), unsent.end());
    Query parked = sql.query(QStringLiteral("SELECT id FROM orders WHERE future_time IS NOT NULL AND NOT (future_time = '') "
                                            "AND is_paid = 0 AND COALESCE(deleted, 0) = 0"));
    while (parked.next()) candidates << sqlValueText(parked.value(0));
    // An order can be both queued and parked; one entry is enough.
    candidates.removeDuplicates();
    for (auto order : OrderDao::hydrateIds(sql, candidates)) {
        if (!order.orderDetail || !order.orderDetail->orderItems) continue;
        bool changed = false;
        for (auto& item : *order.orderDetail->orderItems) {
            if (item.productId != localId) continue;
            item.productId = serverId;
            changed = true;
        }
        if (!changed) continue;
        // Raised once per order, not per line: at revision 4 with two matching lines the order
        // becomes 5, and its open create, edit and delete operations are then set to 5. Closed
        // operations keep the revision they had.
        order.localRevision += 1;
        OrderDao::putAll(sql, {order});
        for (auto r : OutboundOperationDao::getByEntityId(sql, order.id.value_or(QString()))) {
            if (!isOrderKind(r.kind) || !isOpen(r.status)) continue;
            r.sourceRevision = order.localRevision;
            OutboundOperationDao::saveAll(sql, {r});
        }
    }
}

// Operations that act on or wait for the local product name the server's; saved with the resolved one.
void repointOperations(Sql& sql, const QString& localId, const QString& serverId, const OutboundOperationRecord& resolved) {
    // The resolved record goes in directly and its stored copy is skipped in the loop. Otherwise
    // that older copy would be saved after it and undo the resolution.
    std::vector<OutboundOperationRecord> writes{resolved};
    for (auto r : OutboundOperationDao::referencing(sql, localId)) {
        if (r.operationId == resolved.operationId) continue;
        bool changed = false;
        // Only a product creation has the product as its own entity. Operations of other kinds
        // refer to it through their dependencies, handled below.
        if (r.kind == Kind::productCreate && r.entityId == localId) {
            r.entityId = serverId;
            changed = true;
        }
        for (auto& d : r.dependencies) {
            auto* entity = std::get_if<OutboundEntityDependencyRecord>(&d);
            if (entity && entity->entityType == OutboundEntityType::product && entity->entityId == localId) {
                entity->entityId = serverId;
                changed = true;
            }
        }
        // Untouched operations are left out, so they are not rewritten.
        if (changed) writes.push_back(std::move(r));
    }
    OutboundOperationDao::saveAll(sql, writes);
}

// Changes the record in memory only; the caller has to save it. The lease is dropped so that a
// cancelled operation has no owner left.
void cancel(OutboundOperationRecord& r, qint64 nowMs) {
    r.status = Status::cancelled;
    r.leaseOwner.reset();
    r.leaseUntilMs.reset();
    r.updatedAtMs = nowMs;
    r.completedAtMs = nowMs;
}

}  // namespace

// One list serves all the writes here, so a table that any of them starts to change has to be
// added. The DAO lists may overlap, hence the removal of duplicates.
QStringList ProductOutboundLocalDataSource::writeTables() {
    QStringList tables = ProductDao::tables();
    tables << OrderDao::allTables() << OutboundOperationDao::queueTables() << QStringLiteral("product_imports")
           << QStringLiteral("product_import_items");
    tables.removeDuplicates();
    return tables;
}

// `referencing` gives every operation that mentions the product; company, open status and a real
// dependency narrow that down. An empty id matches nothing.
std::vector<OutboundOperationRecord> ProductOutboundLocalDataSource::dependents(Sql& sql, const QString& companyId,
                                                                                const QString& productId) {
    std::vector<OutboundOperationRecord> out;
    if (companyId.isEmpty() || productId.isEmpty()) return out;
    for (auto& r : OutboundOperationDao::referencing(sql, productId))
        if (r.companyId == companyId && isOpen(r.status) && waitsForProduct(r, productId)) out.push_back(std::move(r));
    return out;
}

QCoro::Task<std::optional<ProductSnapshot>> ProductOutboundLocalDataSource::get(QString productId) {
    try {
        auto reading = _db.read([productId](Sql& sql) { return findProduct(sql, productId); });
        // Awaited inside the try, so that a failed read is caught here; handing the task back
        // would pass the exception to the caller.
        co_return co_await reading;
    } catch (...) {
        Log::e(QStringLiteral("ProductOutboundLocalDataSource: reading ") + productId + QStringLiteral(" failed"),
               std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<std::vector<OutboundOperationRecord>> ProductOutboundLocalDataSource::dependents(QString companyId, QString productId) {
    // Calls the static overload, which takes the `Sql`, so the lambda needs no `this`. A failed
    // read reaches the caller, unlike in `get`.
    return _db.read([companyId, productId](Sql& sql) { return dependents(sql, companyId, productId); });
}

QCoro::Task<ProductOutboundLocalDataSource::EditResult> ProductOutboundLocalDataSource::applyUserEdit(
    QString productId, OutboundOperationRecord operation, std::optional<QString> name, std::optional<QString> sku,
    std::optional<QString> barcode) {
    return _db.write(TableNames(writeTables()), [=](Sql& sql) {
        // Both early returns below leave this old revision in place, and nothing has been written
        // by then.
        EditResult result{std::nullopt, operation.sourceRevision};
        sql.transaction([&] {
            const auto product = findProduct(sql, productId);
            if (!product) return;
            ProductTableData row = product->product();
            const QString newSku = trimmedOr(sku, row.sku);
            const QString newBarcode = trimmedOr(barcode, row.barcode);
            // Checked with the trimmed values that would be stored, and before the first write, so
            // a taken pair leaves the product and its operation as they were.
            if (auto owner = ProductDao::pairOwner(sql, newBarcode, row.companyId.value_or(QString()), productId, newSku)) {
                result.duplicateProductId = owner;
                return;
            }
            // Counted from the stored row, not from the operation: a row at 3 becomes 4, and both
            // the row and the operation are saved with 4.
            const qint64 revision = row.localRevision + 1;
            if (name) row.name = name;
            row.sku = newSku;
            row.barcode = newBarcode;
            row.localRevision = revision;
            ProductDao::put(sql, product->withProduct(row));
            ProductImportDao::refreshDraftLines(sql, newBarcode, productId, newSku);
            OutboundOperationRecord moved = operation;
            moved.sourceRevision = revision;
            OutboundOperationDao::saveAll(sql, {moved});
            result.revision = revision;
        });
        return result;
    });
}

QCoro::Task<> ProductOutboundLocalDataSource::acceptServerProduct(QString localId, QString serverId,
                                                                  OutboundOperationRecord resolved, std::optional<QString> name,
                                                                  std::optional<QString> sku, std::optional<QString> barcode) {
    return _db.write(TableNames(writeTables()), [=](Sql& sql) {
        sql.transaction([&] {
            const auto local = findProduct(sql, localId);
            // With equal ids the one stored row plays both parts and is read once.
            const auto server = localId == serverId ? local : findProduct(sql, serverId);
            // The stored server row is preferred as the base; the local row fills in when the
            // server's product is not stored yet.
            const std::optional<ProductSnapshot> base = server ? server : local;
            if (!base) {
                // With neither row stored there is nothing to merge, but the operation's result
                // still has to be kept.
                OutboundOperationDao::saveAll(sql, {resolved});
                return;
            }
            ProductTableData row = base->product();
            row.id = serverId;
            if (name) row.name = name;
            if (sku) row.sku = sku;
            if (barcode) row.barcode = barcode;
            const ProductTableData* localRow = local ? &local->product() : nullptr;
            // An earlier confirmation time of the local row is kept. Without one, the operation's
            // completion time is used, then its update time: completed at 500 and updated at 400
            // gives 500.
            row.serverConfirmedAtMs = localRow && localRow->serverConfirmedAtMs
                                          ? localRow->serverConfirmedAtMs
                                          : (resolved.completedAtMs ? resolved.completedAtMs : resolved.updatedAtMs);
            // These fields are local bookkeeping and follow the local row even when the base is
            // the server's, so the revision count continues from the local product.
            if (localRow) {
                row.createdOffline = localRow->createdOffline;
                row.outboundShopId = localRow->outboundShopId;
                row.localRevision = localRow->localRevision;
            }
            ProductDao::put(sql, base->withProduct(row));
            // Has to return before the delete below, which would otherwise remove the row just
            // stored under the same id.
            if (localId == serverId) {
                OutboundOperationDao::saveAll(sql, {resolved});
                return;
            }
            sql.exec(QStringLiteral("DELETE FROM products WHERE id = ?"), {localId});
            // Barcode and SKU fall back to the base row's values, the same pair that was stored
            // above.
            ProductImportDao::repointProduct(sql, barcode ? barcode : base->product().barcode, serverId, localId,
                                             sku ? sku : base->product().sku);
            repointOrders(sql, localId, serverId);
            // Also saves the resolved operation, so this path needs no separate save.
            repointOperations(sql, localId, serverId, resolved);
        });
    });
}

QCoro::Task<> ProductOutboundLocalDataSource::deleteLocalProduct(QString productId, QStringList operationIds, qint64 nowMs) {
    return _db.write(TableNames(writeTables()), [=](Sql& sql) {
        sql.transaction([&] {
            std::vector<OutboundOperationRecord> cancelled;
            for (const QString& id : operationIds) {
                auto r = OutboundOperationDao::getByOperationId(sql, id);
                // Ids that are no longer stored are skipped; the rest are cancelled whatever their
                // status, so the caller decides which ones belong here.
                if (!r) continue;
                cancel(*r, nowMs);
                if (r->kind == Kind::orderCreate) {
                    // The log upload is found by its key, built from the order's id: order "A1"
                    // has "epos:log:A1". It is cancelled too, as its order will not be created by
                    // this operation.
                    auto log = OutboundOperationDao::getByDeduplicationKey(sql, QStringLiteral("epos:log:") + r->entityId);
                    // An upload that has succeeded or is running right now is left alone.
                    if (log && log->status != Status::succeeded && log->status != Status::running) {
                        cancel(*log, nowMs);
                        cancelled.push_back(std::move(*log));
                    }
                }
                cancelled.push_back(std::move(*r));
            }
            if (!cancelled.empty()) OutboundOperationDao::saveAll(sql, cancelled);
            // The product goes even when no operation was found to cancel.
            sql.exec(QStringLiteral("DELETE FROM products WHERE id = ?"), {productId});
        });
    });
}

}  // namespace marvo
