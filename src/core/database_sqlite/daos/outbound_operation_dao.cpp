/*
 * Keeps the queue of outbound operations in SQLite: one row per deduplication key, its
 * dependencies in a second table, and a backup pair of tables holding copies of unsettled product
 * import acceptances. Records are written through putAll, which replaces the row, rewrites its
 * dependencies and refreshes the backup. Records are read through a filter that leaves out rows
 * with unknown enumeration names, and then joined with their dependencies by hydrate. commitResult
 * carries a delivery's outcome into the business tables as well, and restoreProductImportIntents
 * brings queue and backup back in step. The asynchronous forms run the static ones through the
 * database's read or write.
 */
#include "core/database_sqlite/daos/distinct_texts.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <memory>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/outbound_enum_text.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/product_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

using Records = OutboundOperationDao::Records;
using OpRow = OutboundOperationTableData;
using DepRow = OutboundOperationDependencyTableData;

const QString queueTable = tableName<OutboundOperationTableData>();
const QString dependencyTable = tableName<OutboundOperationDependencyTableData>();
// The backup pair. Its columns carry the same names as those of the live pair, which copyRows
// needs in both directions.
const QString copyTable = tableName<ProductImportOutboundOperationTableData>();
const QString copyDependencyTable = tableName<ProductImportOutboundDependencyTableData>();

// The quoted names become part of the SQL text and take no bound parameter, so they do not shift
// the order of the values bound next to them.
QString statusList(const auto& statuses) { return quotedEnumNames<OutboundOperationStatus>(statuses); }
QString kindList(const auto& kinds) { return quotedEnumNames<OutboundOperationKind>(kinds); }

// A row with a null status does not meet this condition, since NULL IN (...) is NULL. The text has
// to go on starting with the bare column name, because restoreProductImportIntents puts "c."
// directly in front of it.
const QString& settledCondition() {
    static const QString text = QStringLiteral("status IN (") + statusList(terminalOutboundStatuses) + u')';
    return text;
}
// The full complement of settledCondition: a null status and a status name this code does not know
// both count as unsettled. The null test is needed because NOT IN alone would yield NULL and lose
// those rows. The outer brackets let the text follow an AND.
const QString& unsettledCondition() {
    static const QString text =
        QStringLiteral("(status IS NULL OR status NOT IN (") + statusList(terminalOutboundStatuses) + QStringLiteral("))");
    return text;
}

// A row is readable when every enumeration it (and its dependency rows) holds has a known name.
const QString& readable() {
    // One unknown dependency type hides the whole operation, so it is never handed out with a
    // prerequisite missing. The columns are qualified with the table name because the subquery
    // refers back to the outer row; a query using this text must therefore select from
    // outbound_operations without an alias.
    static const QString text =
        QStringLiteral("outbound_operations.kind IN (%1)"
                       " AND (outbound_operations.status IS NULL OR outbound_operations.status IN (%2))"
                       " AND (outbound_operations.last_failure_class IS NULL OR outbound_operations.last_failure_class IN (%3))"
                       " AND NOT EXISTS (SELECT 1 FROM outbound_operation_dependencies bad"
                       " WHERE bad.operation_key = outbound_operations.deduplication_key"
                       " AND (bad.type NOT IN (%4) OR (bad.entity_type IS NOT NULL AND bad.entity_type NOT IN (%5))))")
            .arg(allQuotedEnumNames<OutboundOperationKind>(), allQuotedEnumNames<OutboundOperationStatus>(),
                 allQuotedEnumNames<OutboundFailureClass>(), allQuotedEnumNames<OutboundDependencyType>(),
                 allQuotedEnumNames<OutboundEntityType>());
    return text;
}

// Callers remove duplicates before splitting into chunks. A key standing in two chunks would be
// queried twice, and readers that append chunk after chunk would return its record twice.
std::vector<QString> distinct(const QStringList& values, bool dropEmpty = false) {
    return distinctTexts(values, dropEmpty ? EmptyTexts::drop : EmptyTexts::keep);
}

// The values are matched to the columns by position, and many neighbours are of the same type, so
// a swapped pair may still compile. The row starts with the deduplication key, whereas the record
// starts with the operation id. Dependencies are not part of the row; putAll writes them through
// dependencyRow.
OpRow toRow(const OutboundOperationRecord& r) {
    return OpRow{r.deduplicationKey, r.operationId,   r.companyId,      r.shopId,          r.userId,
                 r.deviceId,         r.kind,          r.entityId,       r.historyRootId,   r.sequence,
                 r.sourceRevision,   r.status,        r.attemptCount,   r.backoffAttempt,  r.nextAttemptAtMs,
                 r.leaseOwner,       r.leaseUntilMs,  r.correlationId,  r.lastErrorCode,   r.lastErrorMessage,
                 r.lastErrorData,    r.lastFailureClass, r.createdAtMs, r.updatedAtMs,     r.completedAtMs,
                 r.onlineFailureSinceMs, r.flags.skipOfd};
}

// The inverse of toRow, again by position but in the record's own order, with the dependencies
// placed after the source revision. A new column has to be added in both functions.
OutboundOperationRecord toRecord(const OpRow& row, std::vector<OutboundDependencyRecord> dependencies) {
    return OutboundOperationRecord{row.operationId,   row.deduplicationKey, row.companyId,
                                   row.shopId,        row.userId,           row.deviceId,
                                   row.kind,          row.entityId,         row.historyRootId,
                                   row.sequence,      row.sourceRevision,   std::move(dependencies),
                                   row.status,        row.attemptCount,     row.backoffAttempt,
                                   row.nextAttemptAtMs, row.leaseOwner,     row.leaseUntilMs,
                                   row.correlationId, row.lastErrorCode,    row.lastErrorMessage,
                                   row.lastErrorData, row.lastFailureClass, row.createdAtMs,
                                   row.updatedAtMs,   row.completedAtMs,    row.onlineFailureSinceMs,
                                   OutboundFlagsRecord{row.skipOfd}};
}

// An entity dependency fills entityType and entityId and leaves operationId null; an operation
// dependency does the reverse. The row starts out as an entity one and the else branch changes its
// type, which dependencyFromColumns later receives along with the columns.
DepRow dependencyRow(const QString& operationKey, const OutboundDependencyRecord& d) {
    DepRow row{operationKey, dependencyKey(d), OutboundDependencyType::entity, std::nullopt, std::nullopt, std::nullopt};
    if (const auto* e = std::get_if<OutboundEntityDependencyRecord>(&d)) {
        row.entityType = e->entityType;
        row.entityId = e->entityId;
    } else {
        row.type = OutboundDependencyType::operation;
        row.operationId = std::get<OutboundOperationDependencyRecord>(d).operationId;
    }
    return row;
}

// Fetches the dependencies of all rows with one query per chunk of keys instead of one per row,
// then joins them in memory. The records come out in the order of the given rows.
Records hydrate(Sql& sql, const std::vector<OpRow>& rows) {
    if (rows.empty()) return {};
    QStringList keys;
    for (const auto& r : rows) keys << r.deduplicationKey;
    QHash<QString, std::vector<OutboundDependencyRecord>> byKey;
    for (const auto& chunk : splitIntoSqlChunks(distinct(keys))) {
        // Ordering by rowid gives the dependencies back in the order putAll inserted them, so a
        // record read back lists them as it did when it was saved.
        const auto deps = selectRows<DepRow>(
            sql, QStringLiteral("WHERE operation_key IN ") + InList::of(chunk).sql() + QStringLiteral(" ORDER BY rowid ASC"),
            InList::of(chunk).values());
        for (const auto& d : deps)
            byKey[d.operationKey].push_back(dependencyFromColumns(d.entityId, d.entityType, d.operationId, d.type));
    }
    Records out;
    out.reserve(rows.size());
    // An operation without dependency rows has no entry in the hash, and value() then yields an
    // empty list.
    for (const auto& r : rows) out.push_back(toRecord(r, byKey.value(r.deduplicationKey)));
    return out;
}

// The brackets around the condition matter: AND binds tighter than OR, so for a condition such as
// the one in referencing, "a OR b AND readable" would let unreadable rows through on the first
// half. No ORDER BY is added, so callers get no promised order.
Records readWhere(Sql& sql, const QString& condition, const SqlValues& values = {}) {
    return hydrate(sql, selectRows<OpRow>(sql, QStringLiteral("WHERE (") + condition + QStringLiteral(") AND ") + readable(),
                                          values));
}

// Column list shared by a table and its twin, for copies column by column by name.
template <typename Row>
QString columnList() {
    QStringList names;
    forEachColumn<Row>([&](const auto& c, std::size_t) { names << quoted(c.sqlName); });
    return names.join(QStringLiteral(", "));
}

// Rows go over in rowid order: a dependency list is read back in the order its rows were inserted,
// and without the ORDER BY SQLite may walk the primary-key index instead.
template <typename Target>
void copyRows(Sql& sql, const QString& source, const QString& condition, const SqlValues& values) {
    // One list serves both the INSERT and the SELECT, so each value lands in the column of the
    // same name even if the two tables declare their columns in a different order. It is a plain
    // INSERT without conflict handling: callers first delete the target rows or pick only keys the
    // target lacks.
    const QString columns = columnList<Target>();
    sql.exec(QStringLiteral("INSERT INTO ") + quoted(TableOf<Target>::name) + QStringLiteral(" (") + columns +
                 QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ") + source + QStringLiteral(" WHERE ") +
                 condition + QStringLiteral(" ORDER BY rowid"),
             values);
}

// The keys of `source` rows meeting `where` for which `target` has no row with the same key.
QStringList keysMissingFrom(Sql& sql, const QString& source, const QString& target, const QString& where = {}) {
    // The extra condition may use bare column names, because outside the subquery only the source
    // table is in scope.
    QString text = QStringLiteral("SELECT deduplication_key FROM %1 src WHERE NOT EXISTS (SELECT 1 FROM %2 t WHERE "
                                  "t.deduplication_key = src.deduplication_key)")
                       .arg(source, target);
    if (!where.isEmpty()) text += QStringLiteral(" AND (") + where + u')';
    QStringList keys;
    Query q = sql.query(text);
    while (q.next()) keys << sqlValueText(q.value(0));
    return keys;
}

// Both statements bind every key, so callers pass one chunk at a time rather than a list of
// unlimited length.
void deleteProductImportCopies(Sql& sql, const std::vector<QString>& keys) {
    if (keys.empty()) return;
    const auto values = InList::of(keys).values();
    sql.exec(QStringLiteral("DELETE FROM product_import_outbound_dependencies WHERE operation_key IN ") + InList::of(keys).sql(),
             values);
    sql.exec(QStringLiteral("DELETE FROM product_import_outbound_operations WHERE deduplication_key IN ") +
                 InList::of(keys).sql(),
             values);
}

// Refreshes the backup copy of the written acceptance operations. A settled operation has nothing
// left to protect: its copy is dropped instead, so that a later opening cannot put it back and
// send the goods receipt a second time.
void copyProductImportIntents(Sql& sql, const Records& records) {
    // Only the keys are taken from the records. The copies themselves are made from the queue
    // tables, so the records must already have been written there.
    QStringList keys;
    for (const auto& r : records)
        if (r.kind == OutboundOperationKind::productImportAccept) keys << r.deduplicationKey;
    for (const auto& chunk : splitIntoSqlChunks(distinct(keys))) {
        // Deleting first does two jobs: it makes room for the plain INSERT in copyRows, and it
        // removes the copy of an operation that has since settled, which the unsettled condition
        // below then does not put back.
        deleteProductImportCopies(sql, chunk);
        const auto values = InList::of(chunk).values();
        copyRows<ProductImportOutboundOperationTableData>(
            sql, queueTable,
            QStringLiteral("deduplication_key IN ") + InList::of(chunk).sql() + QStringLiteral(" AND ") + unsettledCondition(),
            values);
        // Has to follow the copy of the operations, because it takes over dependencies only for
        // keys that now have a backup row. A settled acceptance has none, so its dependencies stay
        // out too.
        copyRows<ProductImportOutboundDependencyTableData>(
            sql, dependencyTable,
            QStringLiteral("operation_key IN ") + InList::of(chunk).sql() +
                QStringLiteral(" AND operation_key IN (SELECT deduplication_key FROM product_import_outbound_operations)"),
            values);
    }
}

// Between the first and the last statement the stored operations lack their dependencies, so
// callers run this inside a transaction. Existing rows with the same key are overwritten; callers
// that want to keep them filter beforehand.
void putAll(Sql& sql, const Records& records) {
    QStringList keys;
    for (const auto& r : records) keys << r.deduplicationKey;
    // The old dependencies are removed first, since inserting with replace would leave behind
    // those that the new record no longer lists.
    for (const auto& chunk : splitIntoSqlChunks(distinct(keys)))
        sql.exec(QStringLiteral("DELETE FROM outbound_operation_dependencies WHERE operation_key IN ") + InList::of(chunk).sql(),
                 InList::of(chunk).values());
    for (const auto& r : records) insert(sql, toRow(r), OnConflict::replace);
    for (const auto& r : records) {
        // A dependency named twice in a record gives the same dependencyKey and is written once.
        const auto deps = keepFirstPerKey(r.dependencies, [](const OutboundDependencyRecord& d) {
            return std::optional<QString>(dependencyKey(d));
        });
        for (const auto& d : deps) insert(sql, dependencyRow(r.deduplicationKey, d), OnConflict::replace);
    }
    // Comes last because the backup is copied from the rows and dependencies just written.
    copyProductImportIntents(sql, records);
}

// A delivered order delete makes the order's queued edits pointless; a running one is left to its pass.
void cancelWaitingEditsOf(Sql& sql, const QString& orderId, qint64 completedAtMs, qint64 updatedAtMs) {
    const std::vector<OutboundOperationStatus> waiting(waitingOutboundStatuses.begin(), waitingOutboundStatuses.end());
    // The status filter keeps settled edits as they are, and the kind filter spares other
    // operations on the same order. An empty order id is dropped by getByEntityIds, so nothing is
    // cancelled for it.
    auto edits = OutboundOperationDao::getByEntityIds(sql, QStringList{orderId}, waiting, OutboundOperationKind::orderEdit);
    for (auto& e : edits) {
        e.status = OutboundOperationStatus::cancelled;
        e.updatedAtMs = updatedAtMs;
        e.completedAtMs = completedAtMs;
        // A cancelled edit keeps neither a retry time nor a lease, so nothing on the row still
        // marks it as scheduled or held.
        e.nextAttemptAtMs.reset();
        e.leaseOwner.reset();
        e.leaseUntilMs.reset();
    }
    OutboundOperationDao::saveAll(sql, edits);
}

// A restored acceptance keeps waiting only for products that are still local-only or still being created.
void dropSettledCardEdges(Sql& sql, const std::vector<QString>& keys) {
    // An edge survives if the product row exists without a confirmation, or if an unsettled
    // productCreate for it is queued. A product confirmed at 500 with no such create loses its
    // edge, and so does a product that has no row and no create. Dependencies on operations are
    // not touched.
    sql.exec(QStringLiteral("DELETE FROM outbound_operation_dependencies WHERE operation_key IN ") +
                 InList::of(keys).sql() +
                 QStringLiteral(" AND type = 'entity' AND entity_type = 'product'"
                                " AND NOT EXISTS (SELECT 1 FROM products p WHERE p.id = outbound_operation_dependencies.entity_id"
                                " AND p.server_confirmed_at_ms IS NULL)"
                                " AND NOT EXISTS (SELECT 1 FROM outbound_operations o WHERE o.kind = 'productCreate'"
                                " AND o.entity_id = outbound_operation_dependencies.entity_id AND (o.status IS NULL OR o.status NOT IN (") +
                 statusList(terminalOutboundStatuses) + QStringLiteral(")))"),
             InList::of(keys).values());
}

}  // namespace

// The backup tables belong to the list because ordinary queue writes can change them too: putAll
// refreshes the copies and deleteByKeys removes them.
const QStringList& OutboundOperationDao::queueTables() {
    static const QStringList tables{queueTable, dependencyTable, copyTable, copyDependencyTable};
    return tables;
}

// ---- writes ----

OutboundOperationRecord OutboundOperationDao::enqueue(Sql& sql, const OutboundOperationRecord& record) {
    // Enqueuing the same key again changes nothing: the caller gets the stored record, whatever
    // its status, and the new one is dropped. The lookup and the insert share a transaction so
    // that no other write can add the key between them.
    return sql.transaction([&] {
        if (auto stored = getByDeduplicationKey(sql, record.deduplicationKey)) return *stored;
        putAll(sql, {record});
        return record;
    });
}

// Adds only operations whose key is not stored yet. The keys are queried directly, without the
// readability filter, so a row that cannot be read also counts as present and is left as it is.
void OutboundOperationDao::appendAll(Sql& sql, const Records& records) {
    if (records.empty()) return;
    sql.transaction([&] {
        QStringList keys;
        for (const auto& r : records) keys << r.deduplicationKey;
        QSet<QString> present;
        for (const auto& chunk : splitIntoSqlChunks(distinct(keys))) {
            Query q = sql.query(QStringLiteral("SELECT deduplication_key FROM outbound_operations WHERE deduplication_key IN ") +
                                    InList::of(chunk).sql(),
                                InList::of(chunk).values());
            while (q.next()) present.insert(sqlValueText(q.value(0)));
        }
        Records fresh;
        for (const auto& r : records)
            if (!present.contains(r.deduplicationKey)) fresh.push_back(r);
        // Within the batch the first record of a key wins, in line with stored rows winning over
        // new ones. Given A1, A2 and B with B already stored, only A1 is written.
        fresh = keepFirstPerKey(fresh, [](const OutboundOperationRecord& r) { return std::optional<QString>(r.deduplicationKey); });
        if (!fresh.empty()) putAll(sql, fresh);
    });
}

// Overwrites rows with the same key, unlike appendAll. It is also called from inside other
// transactions, such as the one in commitResult, so it relies on sql.transaction being nestable.
void OutboundOperationDao::saveAll(Sql& sql, const Records& records) {
    if (records.empty()) return;
    sql.transaction([&] { putAll(sql, records); });
}

// Stores the outcome of a delivery attempt and, on success, marks the business row it was about.
// All of it happens in one transaction, so a confirmed row and a still open operation, or the
// reverse, cannot be left behind.
void OutboundOperationDao::commitResult(Sql& sql, const OutboundOperationRecord& result) {
    sql.transaction([&] {
        const auto stored = getByOperationId(sql, result.operationId);
        // An operation deleted while it was being delivered must not be put back by its own
        // result, so nothing is written at all.
        if (!stored) return;
        // Say revision 3 of an edit was sent and the queued row has moved on to revision 4. The
        // result for 3 then leaves the order unmarked, whether it succeeded or failed, and the row
        // goes back to pending with revision 4.
        if (stored->kind == OutboundOperationKind::orderEdit && stored->sourceRevision != result.sourceRevision) {
            // The result answers an older revision of the edit than the one now queued: send the new one.
            OutboundOperationRecord again = *stored;
            again.status = OutboundOperationStatus::pending;
            // The count is taken from the result so that the attempt just made is not lost. The
            // backoff starts again at zero and the retry time is cleared, because earlier failures
            // concern the older revision.
            again.attemptCount = result.attemptCount;
            again.backoffAttempt = 0;
            again.updatedAtMs = result.updatedAtMs;
            again.nextAttemptAtMs.reset();
            again.leaseOwner.reset();
            again.leaseUntilMs.reset();
            again.lastErrorCode.reset();
            again.lastErrorMessage.reset();
            again.lastErrorData.reset();
            again.lastFailureClass.reset();
            again.completedAtMs.reset();
            saveAll(sql, {again});
            return;
        }
        if (result.status == OutboundOperationStatus::succeeded) {
            // A result without a completion time is stamped with its update time instead.
            const qint64 stamp = result.completedAtMs.value_or(result.updatedAtMs);
            // Only an empty confirmation is filled, so the first one stands: a row confirmed at
            // 100 keeps 100 when another success arrives at 200. The table name is inserted into
            // the text because SQL cannot bind identifiers; it comes from the literals in the
            // switch below.
            const auto stampRow = [&](const char* table) {
                sql.exec(QStringLiteral("UPDATE %1 SET server_confirmed_at_ms = ? WHERE id = ? AND server_confirmed_at_ms IS NULL")
                             .arg(QLatin1String(table)),
                         {stamp, result.entityId});
            };
            switch (result.kind) {
                case OutboundOperationKind::productCreate: stampRow("products"); break;
                case OutboundOperationKind::customerCreate: stampRow("customers"); break;
                case OutboundOperationKind::productImportAccept: stampRow("product_imports"); break;
                // A log upload has no table to stamp, so only its queue row is updated.
                case OutboundOperationKind::eposLogUpload: break;
                case OutboundOperationKind::orderCreate:
                case OutboundOperationKind::orderEdit:
                case OutboundOperationKind::orderDelete:
                    stampRow("orders");
                    // A success of any of the three order kinds clears the error shown on the
                    // order. The second half of the condition leaves rows without an error
                    // untouched.
                    sql.exec(QStringLiteral("UPDATE orders SET sync_error = NULL, error_type = NULL WHERE id = ? AND "
                                            "(error_type IS NOT NULL OR sync_error IS NOT NULL)"),
                             {result.entityId});
                    // force_edit is cleared only if the order is still at the revision that was
                    // sent. If local_revision is already 5 when revision 4 succeeds, the flag
                    // stays for the later edit.
                    if (result.kind == OutboundOperationKind::orderEdit)
                        sql.exec(QStringLiteral("UPDATE orders SET force_edit = 0 WHERE id = ? AND local_revision = ?"),
                                 {result.entityId, result.sourceRevision});
                    // The waiting edits get the same completion stamp as the delete that made them
                    // pointless.
                    if (result.kind == OutboundOperationKind::orderDelete)
                        cancelWaitingEditsOf(sql, result.entityId, stamp, result.updatedAtMs);
                    break;
            }
        }
        // Failures come straight here, since only a success touches other tables. Saving also
        // refreshes the backup, so a settled acceptance loses its copy in the same transaction
        // that confirms its document.
        saveAll(sql, {result});
    });
}

// Deletes settled operations of one company that were last updated before the cutoff, except those
// an unsettled operation still depends on. If A and B are old and settled and an open C waits on
// A, only B goes; A can go in a purge after C has settled.
int OutboundOperationDao::purgeBefore(Sql& sql, const QString& companyId, qint64 cutoffMs) {
    return sql.transaction([&] {
        // The comparison is strict, so a row updated exactly at cutoffMs stays. Both columns are
        // read because deletion works by key while dependencies name the operation id.
        Query old = sql.query(QStringLiteral("SELECT deduplication_key, operation_id FROM outbound_operations WHERE "
                                             "company_id = ? AND ") +
                                  settledCondition() + QStringLiteral(" AND updated_at_ms < ?"),
                              {companyId, cutoffMs});
        std::vector<std::pair<QString, QString>> candidates;
        while (old.next()) candidates.emplace_back(sqlValueText(old.value(0)), sqlValueText(old.value(1)));
        if (candidates.empty()) return 0;
        QSet<QString> awaited;
        // The owners are not limited to the company or to readable rows: any unsettled owner
        // protects the operation it refers to.
        Query q = sql.query(QStringLiteral("SELECT DISTINCT d.operation_id FROM outbound_operation_dependencies d "
                                           "INNER JOIN outbound_operations owner ON owner.deduplication_key = d.operation_key "
                                           "WHERE d.type = 'operation' AND d.operation_id IS NOT NULL AND "
                                           "(owner.status IS NULL OR owner.status NOT IN (") +
                            statusList(terminalOutboundStatuses) + QStringLiteral("))"));
        while (q.next()) awaited.insert(sqlValueText(q.value(0)));
        QStringList doomed;
        for (const auto& [key, operationId] : candidates)
            if (!awaited.contains(operationId)) doomed << key;
        return deleteByKeys(sql, doomed);
    });
}

// Returns the number of operation rows deleted; dependencies and backup copies are not counted.
// Keys without a row add nothing, and duplicates are removed first.
int OutboundOperationDao::deleteByKeys(Sql& sql, const QStringList& keys) {
    const auto unique = distinct(keys);
    if (unique.empty()) return 0;
    return sql.transaction([&] {
        int total = 0;
        for (const auto& chunk : splitIntoSqlChunks(unique)) {
            // The backup has to go with the live row, otherwise restoreProductImportIntents would
            // take the key for a lost operation and queue it again.
            deleteProductImportCopies(sql, chunk);
            const auto values = InList::of(chunk).values();
            sql.exec(QStringLiteral("DELETE FROM outbound_operation_dependencies WHERE operation_key IN ") + InList::of(chunk).sql(),
                     values);
            total += sql.exec(QStringLiteral("DELETE FROM outbound_operations WHERE deduplication_key IN ") + InList::of(chunk).sql(),
                              values);
        }
        return total;
    });
}

// Empties the backup pair together with the live pair, so that nothing is left from which the
// wiped acceptances could be restored.
void OutboundOperationDao::clear(Sql& sql) {
    sql.transaction([&] {
        sql.exec(QStringLiteral("DELETE FROM product_import_outbound_dependencies"));
        sql.exec(QStringLiteral("DELETE FROM product_import_outbound_operations"));
        sql.exec(QStringLiteral("DELETE FROM outbound_operation_dependencies"));
        sql.exec(QStringLiteral("DELETE FROM outbound_operations"));
    });
}

void OutboundOperationDao::clearExcept(Sql& sql, const QSet<QString>& keysToKeep) {
    // With nothing to keep, four plain deletes replace the comparison key by key.
    if (keysToKeep.isEmpty()) {
        clear(sql);
        return;
    }
    sql.transaction([&] {
        QStringList doomed;
        // getKeys returns the keys of unreadable rows as well, so those are wiped too unless they
        // are to be kept.
        for (const auto& key : getKeys(sql))
            if (!keysToKeep.contains(key)) doomed << key;
        deleteByKeys(sql, doomed);
        // A backup copy of a wiped operation would bring it back at the next opening: it goes too.
        QStringList orphanCopies;
        // deleteByKeys has already removed the copies of the rows it deleted. This search finds
        // those whose live row was missing before, which getKeys could not list.
        Query q = sql.query(QStringLiteral("SELECT deduplication_key FROM product_import_outbound_operations"));
        while (q.next()) {
            const QString key = sqlValueText(q.value(0));
            if (!keysToKeep.contains(key)) orphanCopies << key;
        }
        for (const auto& chunk : splitIntoSqlChunks(distinct(orphanCopies))) deleteProductImportCopies(sql, chunk);
    });
}

// Brings queue and backup into step in three stages whose order matters: drop copies that must not
// return, put back operations missing from the queue, then back up open acceptances that have no
// copy. Restoring before the first stage would queue the stale copies again.
void OutboundOperationDao::restoreProductImportIntents(Sql& sql) {
    sql.transaction([&] {
        // Copies that must never come back: settled operations, and lost ones whose document the
        // server already confirmed. Restoring either would deliver the goods receipt again.
        QStringList stale;
        // The literal ends in "c." so that it joins the status column at the start of
        // settledCondition. A copy whose live row still exists is not stale merely because its
        // document is confirmed; the second half applies only to lost ones.
        Query q = sql.query(QStringLiteral("SELECT c.deduplication_key FROM product_import_outbound_operations c WHERE c.") +
                            settledCondition() +
                            QStringLiteral(" OR (NOT EXISTS (SELECT 1 FROM outbound_operations o WHERE o.deduplication_key = "
                                           "c.deduplication_key) AND EXISTS (SELECT 1 FROM product_imports p WHERE p.id = "
                                           "c.entity_id AND p.server_confirmed_at_ms IS NOT NULL))"));
        while (q.next()) stale << sqlValueText(q.value(0));
        for (const auto& chunk : splitIntoSqlChunks(distinct(stale))) deleteProductImportCopies(sql, chunk);

        // After the clean-up above, the remaining copies are unsettled and their documents
        // unconfirmed. Only keys absent from the queue are restored, so a live row is never
        // overwritten by its copy.
        const auto lost = keysMissingFrom(sql, copyTable, queueTable);
        for (const auto& chunk : splitIntoSqlChunks(distinct(lost))) {
            const auto values = InList::of(chunk).values();
            copyRows<OutboundOperationTableData>(sql, copyTable, QStringLiteral("deduplication_key IN ") + InList::of(chunk).sql(),
                                                 values);
            copyRows<OutboundOperationDependencyTableData>(
                sql, copyDependencyTable, QStringLiteral("operation_key IN ") + InList::of(chunk).sql(), values);
            // Runs after the dependencies are back in the live table. The copy may date from
            // before a product was confirmed, and the restored operation would otherwise go on
            // waiting for it.
            dropSettledCardEdges(sql, chunk);
        }

        // The opposite direction: unsettled acceptances that are in the queue but have no backup.
        // They are loaded as records first, so an unreadable row gets no copy here.
        const auto unprotected = keysMissingFrom(
            sql, queueTable, copyTable, QStringLiteral("kind = 'productImportAccept' AND ") + unsettledCondition());
        if (!unprotected.isEmpty()) copyProductImportIntents(sql, getByDeduplicationKeys(sql, unprotected));
    });
}

// ---- reads ----

Records OutboundOperationDao::getByStatuses(Sql& sql, const QString& companyId, const Statuses& statuses) {
    // An empty status list asks for nothing and is answered without a query.
    if (statuses.empty()) return {};
    return readWhere(sql, QStringLiteral("company_id = ? AND status IN (") + statusList(statuses) + u')', {companyId});
}

// Takes no status list: the set is fixed to openOutboundStatuses, and countUnreadableUnsettled
// relies on the same set.
Records OutboundOperationDao::getByStatusesInEveryCompany(Sql& sql) {
    return readWhere(sql, QStringLiteral("status IN (") + statusList(openOutboundStatuses) + u')');
}

// Counts the unsettled rows that getByStatusesInEveryCompany would not return, either because
// their status is not an open one or because they are unreadable. For a null status the inner
// expression is NULL; COALESCE turns that into 0 and NOT into 1, so the row is counted. Without it
// NOT NULL would stay NULL and the row would go unnoticed.
int OutboundOperationDao::countUnreadableUnsettled(Sql& sql) {
    const auto count = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE ") + unsettledCondition() +
                                  QStringLiteral(" AND NOT COALESCE(status IN (") + statusList(openOutboundStatuses) +
                                  QStringLiteral(") AND ") + readable() + QStringLiteral(", 0)"));
    return count ? static_cast<int>(std::get<qint64>(*count)) : 0;
}

Records OutboundOperationDao::getByEntityId(Sql& sql, const QString& entityId) {
    return readWhere(sql, QStringLiteral("entity_id = ?"), {entityId});
}

// Narrows by entity and status, and by kind only if one is given. Results are appended chunk by
// chunk, so their order does not follow entityIds.
Records OutboundOperationDao::getByEntityIds(Sql& sql, const QStringList& entityIds, const Statuses& statuses,
                                             std::optional<OutboundOperationKind> kind) {
    const auto ids = distinct(entityIds, true);
    if (ids.empty() || statuses.empty()) return {};
    Records out;
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        QString condition = QStringLiteral("entity_id IN ") + InList::of(chunk).sql();
        SqlValues values = InList::of(chunk).values();
        // The kind placeholder comes after those of the ids, so its value has to be appended after
        // them. A chunk then binds one value more than it has ids.
        if (kind) {
            condition += QStringLiteral(" AND kind = ?");
            values.emplace_back(QString::fromLatin1(enumName(*kind)));
        }
        condition += QStringLiteral(" AND status IN (") + statusList(statuses) + u')';
        auto part = readWhere(sql, condition, values);
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return out;
}

// Yields nothing both for an unknown id and for a row that is unreadable. The lease code and
// commitResult look operations up this way, so they leave unreadable rows alone.
std::optional<OutboundOperationRecord> OutboundOperationDao::getByOperationId(Sql& sql, const QString& operationId) {
    auto rows = selectRows<OpRow>(sql, QStringLiteral("WHERE operation_id = ? AND ") + readable() + QStringLiteral(" LIMIT 1"),
                                  {operationId});
    auto records = hydrate(sql, rows);
    if (records.empty()) return std::nullopt;
    return std::move(records.front());
}

// Ids that are unknown or belong to unreadable rows are simply absent from the result, which can
// be shorter than the list and in another order.
Records OutboundOperationDao::getByOperationIds(Sql& sql, const QStringList& operationIds) {
    Records out;
    for (const auto& chunk : splitIntoSqlChunks(distinct(operationIds))) {
        auto part = readWhere(sql, QStringLiteral("operation_id IN ") + InList::of(chunk).sql(), InList::of(chunk).values());
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return out;
}

std::optional<OutboundOperationRecord> OutboundOperationDao::getByDeduplicationKey(Sql& sql, const QString& key) {
    auto records = readWhere(sql, QStringLiteral("deduplication_key = ?"), {key});
    if (records.empty()) return std::nullopt;
    return std::move(records.front());
}

Records OutboundOperationDao::getByDeduplicationKeys(Sql& sql, const QStringList& keys) {
    Records out;
    for (const auto& chunk : splitIntoSqlChunks(distinct(keys))) {
        auto part = readWhere(sql, QStringLiteral("deduplication_key IN ") + InList::of(chunk).sql(), InList::of(chunk).values());
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return out;
}

// Finds the operations about the entity as well as those that wait on it through a dependency, in
// any status. The condition contains an OR and depends on the brackets readWhere puts around it.
Records OutboundOperationDao::referencing(Sql& sql, const QString& entityId) {
    if (entityId.isEmpty()) return {};
    return readWhere(sql,
                     QStringLiteral("entity_id = ? OR deduplication_key IN (SELECT operation_key FROM "
                                    "outbound_operation_dependencies WHERE entity_id = ?)"),
                     {entityId, entityId});
}

// Only the entity id column is read, so the readability filter is not applied: an operation with
// an unknown dependency type still reports its entity.
QSet<QString> OutboundOperationDao::getEntityIds(Sql& sql, const Kinds& kinds) {
    QSet<QString> ids;
    if (kinds.empty()) return ids;
    Query q = sql.query(QStringLiteral("SELECT DISTINCT entity_id FROM outbound_operations WHERE kind IN (") + kindList(kinds) +
                        QStringLiteral(") AND status IN (") + statusList(openOutboundStatuses) + u')');
    while (q.next()) ids.insert(sqlValueText(q.value(0)));
    return ids;
}

// Gives each history root the earliest creation time among its operations, whatever their status:
// rows created at 500 and 300 yield 300. Operations without a root are left out, as they would
// otherwise form a group of their own.
std::map<QString, qint64> OutboundOperationDao::historyRootBirths(Sql& sql, const QString& companyId) {
    std::map<QString, qint64> births;
    Query q = sql.query(QStringLiteral("SELECT history_root_id, MIN(created_at_ms) FROM outbound_operations WHERE company_id = ? "
                                       "AND history_root_id IS NOT NULL GROUP BY history_root_id"),
                        {companyId});
    while (q.next()) births[sqlValueText(q.value(0))] = std::get<qint64>(q.value(1));
    return births;
}

// Lists every stored key without the readability filter, which clearExcept needs in order to reach
// all rows.
QSet<QString> OutboundOperationDao::getKeys(Sql& sql) {
    QSet<QString> keys;
    Query q = sql.query(QStringLiteral("SELECT deduplication_key FROM outbound_operations"));
    while (q.next()) keys.insert(sqlValueText(q.value(0)));
    return keys;
}

// Returns the subset of the given ids that still have an open operation of one of the kinds. With
// no kinds or no non-empty ids the answer is an empty set, without a query.
QSet<QString> OutboundOperationDao::unresolvedEntityIdsAmong(Sql& sql, const Kinds& kinds, const QStringList& entityIds) {
    QSet<QString> pending;
    const auto ids = distinct(entityIds, true);
    if (kinds.empty() || ids.empty()) return pending;
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        Query q = sql.query(QStringLiteral("SELECT DISTINCT entity_id FROM outbound_operations WHERE kind IN (") +
                                kindList(kinds) + QStringLiteral(") AND status IN (") + statusList(openOutboundStatuses) +
                                QStringLiteral(") AND entity_id IN ") + InList::of(chunk).sql(),
                            InList::of(chunk).values());
        while (q.next()) pending.insert(sqlValueText(q.value(0)));
    }
    return pending;
}

// ---- asynchronous forms ----

QCoro::Task<OutboundOperationRecord> OutboundOperationDao::enqueue(OutboundOperationRecord record) {
    // The record is captured by value because this function returns the task at once and its
    // parameters end with it. The other forms that return a task directly do the same.
    return _db.write(queueTables(), [record](Sql& sql) { return enqueue(sql, record); });
}

QCoro::Task<> OutboundOperationDao::appendAll(Records records) {
    if (records.empty()) co_return;
    auto task = _db.write(queueTables(), [records](Sql& sql) { appendAll(sql, records); });
    co_await task;
}

QCoro::Task<> OutboundOperationDao::save(OutboundOperationRecord record) { return saveAll(Records{std::move(record)}); }

QCoro::Task<> OutboundOperationDao::saveAll(Records records) {
    if (records.empty()) co_return;
    auto task = _db.write(queueTables(), [records](Sql& sql) { saveAll(sql, records); });
    co_await task;
}

// Goes through saveAll, so imported operations replace stored ones with the same key. An empty
// import counts as written.
QCoro::Task<bool> OutboundOperationDao::importAll(Records records) {
    if (records.empty()) co_return true;
    auto write = loggedWrite(_db, queueTables(), [records](Sql& sql) { saveAll(sql, records); },
                             QStringLiteral("import outbound operation error"));
    const bool written = co_await write;
    co_return written;
}

// Names the business tables besides the queue, because a success can change orders, products,
// customers or product imports. settlingTables in the lease code builds the same list for the same
// static function, so the two have to change together.
QCoro::Task<> OutboundOperationDao::commitResult(OutboundOperationRecord result) {
    QStringList tables = queueTables();
    tables << tablesOf<OrderTableData, ProductTableData, CustomerTableData, ProductImportTableData>();
    return _db.write(tables, [result](Sql& sql) { commitResult(sql, result); });
}

QCoro::Task<Records> OutboundOperationDao::getByStatuses(QString companyId, Statuses statuses) {
    return _db.read([companyId, statuses](Sql& sql) { return getByStatuses(sql, companyId, statuses); });
}

QCoro::Task<Records> OutboundOperationDao::getByStatusesInEveryCompany() {
    return _db.read([](Sql& sql) { return getByStatusesInEveryCompany(sql); });
}

QCoro::Task<int> OutboundOperationDao::countUnreadableUnsettled() {
    return _db.read([](Sql& sql) { return countUnreadableUnsettled(sql); });
}

QCoro::Task<Records> OutboundOperationDao::getByEntityId(QString entityId) {
    return _db.read([entityId](Sql& sql) { return getByEntityId(sql, entityId); });
}

QCoro::Task<Records> OutboundOperationDao::getByEntityIds(QStringList entityIds, Statuses statuses,
                                                          std::optional<OutboundOperationKind> kind) {
    return _db.read([entityIds, statuses, kind](Sql& sql) { return getByEntityIds(sql, entityIds, statuses, kind); });
}

QCoro::Task<std::optional<OutboundOperationRecord>> OutboundOperationDao::getByOperationId(QString operationId) {
    return _db.read([operationId](Sql& sql) { return getByOperationId(sql, operationId); });
}

QCoro::Task<Records> OutboundOperationDao::getByOperationIds(QStringList operationIds) {
    return _db.read([operationIds](Sql& sql) { return getByOperationIds(sql, operationIds); });
}

QCoro::Task<std::optional<OutboundOperationRecord>> OutboundOperationDao::getByDeduplicationKey(QString key) {
    return _db.read([key](Sql& sql) { return getByDeduplicationKey(sql, key); });
}

QCoro::Task<Records> OutboundOperationDao::getByDeduplicationKeys(QStringList keys) {
    return _db.read([keys](Sql& sql) { return getByDeduplicationKeys(sql, keys); });
}

QCoro::Task<Records> OutboundOperationDao::referencing(QString entityId) {
    return _db.read([entityId](Sql& sql) { return referencing(sql, entityId); });
}

QCoro::Task<QSet<QString>> OutboundOperationDao::getEntityIds(Kinds kinds) {
    return _db.read([kinds](Sql& sql) { return getEntityIds(sql, kinds); });
}

QCoro::Task<std::map<QString, qint64>> OutboundOperationDao::historyRootBirths(QString companyId) {
    return _db.read([companyId](Sql& sql) { return historyRootBirths(sql, companyId); });
}

QCoro::Task<QSet<QString>> OutboundOperationDao::getKeys() {
    return _db.read([](Sql& sql) { return getKeys(sql); });
}

QCoro::Task<QSet<QString>> OutboundOperationDao::unresolvedEntityIdsAmong(Kinds kinds, QStringList entityIds) {
    return _db.read([kinds, entityIds](Sql& sql) { return unresolvedEntityIdsAmong(sql, kinds, entityIds); });
}

QCoro::Task<int> OutboundOperationDao::purgeBefore(QString companyId, qint64 cutoffMs) {
    return _db.write(queueTables(), [companyId, cutoffMs](Sql& sql) { return purgeBefore(sql, companyId, cutoffMs); });
}

QCoro::Task<int> OutboundOperationDao::deleteByKeys(QStringList keys) {
    // Without keys no write is started, since even a write that deletes nothing would announce a
    // change of the queue.
    if (distinct(keys).empty()) co_return 0;
    auto task = _db.write(queueTables(), [keys](Sql& sql) { return deleteByKeys(sql, keys); });
    const int n = co_await task;
    co_return n;
}

QCoro::Task<> OutboundOperationDao::clear() {
    return _db.write(queueTables(), [](Sql& sql) { clear(sql); });
}

QCoro::Task<> OutboundOperationDao::clearExcept(QSet<QString> keysToKeep) {
    return _db.write(queueTables(), [keysToKeep](Sql& sql) { clearExcept(sql, keysToKeep); });
}

// Turns the database's table changes into a signal without content: listeners learn that the queue
// may have changed and have to read it again. The upstream subscription exists only while somebody
// listens.
Stream<std::monostate> OutboundOperationDao::watch() const {
    Stream<std::monostate> out;
    auto upstream = std::make_shared<Subscription>();
    const auto changes = _db.tableChanges();
    // The callbacks hold the stream weakly. A strong reference kept in the stream's own callbacks
    // would keep it alive for ever.
    const auto weak = out.weakRef();
    out.setOnFirstListen([changes, upstream, weak] {
        *upstream = changes.listen([weak](const QSet<QString>& tables) {
            // Only the live pair counts here. Queue writes announce all of queueTables(), so they
            // pass this test, while a change naming neither live table is ignored.
            if (!tables.contains(queueTable) && !tables.contains(dependencyTable)) return;
            if (auto o = weak.lock()) o->add(std::monostate{});
        });
    });
    out.setOnLastCancel([upstream] { upstream->cancel(); });
    return out;
}

}  // namespace marvo
