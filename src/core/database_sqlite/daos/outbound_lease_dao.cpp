/*
 * Hands waiting queue operations to one owner at a time, recovers those whose lease ran out and
 * stores what a claim led to. A claim reads a row, checks it and writes it back as running inside
 * one transaction; the record it returns is what the holder later passes to saveIfUnchanged as the
 * expected state. Expired claims go back through releaseExpiredLeases, after which a late holder's
 * expected record no longer matches. The static forms work on a given connection, and the
 * asynchronous ones run them through the database's read or write.
 */
#include "core/database_sqlite/daos/outbound_lease_dao.h"

#include "core/database_sqlite/daos/distinct_texts.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/product_table.h"

namespace marvo {

namespace {

// An empty status equals none of the three values, so a row without a status cannot be claimed.
bool isClaimable(std::optional<OutboundOperationStatus> status) {
    return status == OutboundOperationStatus::pending || status == OutboundOperationStatus::blocked ||
           status == OutboundOperationStatus::retryWait;
}

// How far the clock may stand before the time a lease was taken (updated_at_ms, which the claim
// stamps) while the lease still holds.
constexpr qint64 leaseClockMarginMs = 60'000;

// The lease holds: it ends after now, and lies no further ahead than its own length plus the
// margin. One reaching further was taken under a clock that has since been set back (after a
// crash, say); trusting it would lock the operation until the clock caught up.
bool hasLiveLease(const OutboundOperationRecord& r, qint64 nowMs) {
    // With updatedAtMs 1,000,000 and leaseUntilMs 1,030,000 the lease holds from 940,000 up to
    // 1,029,999. At 1,030,000 it has ended, and at 939,999 the clock counts as set back.
    return r.leaseUntilMs && nowMs < *r.leaseUntilMs && nowMs >= r.updatedAtMs - leaseClockMarginMs;
}

// Either sign is enough. saveIfUnchanged uses this to tell a claim still being worked on from a
// result that must go through commitResult.
bool isInFlight(const OutboundOperationRecord& r) {
    return r.status == OutboundOperationStatus::running || r.leaseOwner.has_value();
}

// commitResult can also write to orders, products, customers and product imports, so a settling
// write has to name them besides the queue tables.
QStringList settlingTables() {
    QStringList tables = OutboundOperationDao::queueTables();
    tables << tablesOf<OrderTableData, ProductTableData, CustomerTableData, ProductImportTableData>();
    return tables;
}

}  // namespace

std::optional<OutboundOperationRecord> OutboundLeaseDao::claim(Sql& sql, const QString& operationId, const QString& owner,
                                                               qint64 nowMs, qint64 leaseMs) {
    return sql.transaction([&]() -> std::optional<OutboundOperationRecord> {
        auto stored = OutboundOperationDao::getByOperationId(sql, operationId);
        if (!stored || !isClaimable(stored->status)) return std::nullopt;
        if (hasLiveLease(*stored, nowMs)) return std::nullopt;
        OutboundOperationRecord claimed = *stored;
        claimed.status = OutboundOperationStatus::running;
        claimed.leaseOwner = owner;
        claimed.leaseUntilMs = nowMs + leaseMs;
        // hasLiveLease measures a clock set back from this stamp, so it must be written together
        // with the lease end.
        claimed.updatedAtMs = nowMs;
        OutboundOperationDao::saveAll(sql, {claimed});
        return claimed;
    });
}

int OutboundLeaseDao::releaseExpiredLeases(Sql& sql, const QString& companyId, qint64 nowMs, bool releaseActive) {
    return sql.transaction([&] {
        const auto running = OutboundOperationDao::getByStatuses(sql, companyId, {OutboundOperationStatus::running});
        Records released;
        for (const auto& r : running) {
            // A running row without a lease end is never live, so it is released here even when
            // releaseActive is false.
            if (!releaseActive && hasLiveLease(r, nowMs)) continue;
            released.push_back(r.releaseLease(nowMs));
        }
        OutboundOperationDao::saveAll(sql, released);
        return static_cast<int>(released.size());
    });
}

bool OutboundLeaseDao::saveIfUnchanged(Sql& sql, const OutboundOperationRecord& expected, const OutboundOperationRecord& next) {
    return sql.transaction([&] {
        const auto stored = OutboundOperationDao::getByOperationId(sql, expected.operationId);
        // The check and the write share one transaction, so nothing can change the row between
        // them.
        if (!stored || *stored != expected) return false;
        if (isInFlight(next))
            OutboundOperationDao::saveAll(sql, {next});
        else
            OutboundOperationDao::commitResult(sql, next);
        return true;
    });
}

std::map<QString, bool> OutboundLeaseDao::serverConfirmed(Sql& sql, ConfirmableTable table, const QStringList& ids) {
    std::map<QString, bool> out;
    const QString name =
        table == ConfirmableTable::products ? tableName<ProductTableData>() : tableName<CustomerTableData>();
    // Ids without a row get no entry in the map, so a caller must tell a missing id from one
    // mapped to false.
    for (const InList& in : InList::chunks(distinctTexts(ids, EmptyTexts::drop))) {
        Query q = sql.query(QStringLiteral("SELECT id, server_confirmed_at_ms FROM ") + name + QStringLiteral(" WHERE id IN ") +
                                in.sql(),
                            in.values());
        while (q.next()) out[sqlValueText(q.value(0))] = !isNull(q.value(1));
    }
    return out;
}

QCoro::Task<std::optional<OutboundOperationRecord>> OutboundLeaseDao::claim(QString operationId, QString owner, qint64 nowMs,
                                                                           qint64 leaseMs) {
    return _db.write(OutboundOperationDao::queueTables(), [operationId, owner, nowMs, leaseMs](Sql& sql) {
        return claim(sql, operationId, owner, nowMs, leaseMs);
    });
}

QCoro::Task<int> OutboundLeaseDao::releaseExpiredLeases(QString companyId, qint64 nowMs, bool releaseActive) {
    // Every pass asks; a write announces a change of the queue (and wakes its watchers) even when
    // it changes nothing, so the write happens only when there is a claim to give back.
    auto probe = _db.read([companyId, nowMs, releaseActive](Sql& sql) {
        // The bracket is hasLiveLease negated in SQL, with the release flag in front; a change to
        // one has to be made in the other. The margin and nowMs are bound last, for the clock
        // check.
        Query q = sql.query(QStringLiteral("SELECT 1 FROM outbound_operations WHERE company_id = ? AND status = 'running'"
                                           " AND (? OR lease_until_ms IS NULL OR lease_until_ms <= ? OR updated_at_ms - ? > ?)"
                                           " LIMIT 1"),
                            {companyId, qint64(releaseActive ? 1 : 0), nowMs, leaseClockMarginMs, nowMs});
        return q.next();
    });
    const bool any = co_await probe;
    if (!any) co_return 0;
    // The rows are selected afresh inside the write, because the queue may have changed since the
    // probe. The count can therefore be 0 even after a positive probe.
    auto release = _db.write(OutboundOperationDao::queueTables(), [companyId, nowMs, releaseActive](Sql& sql) {
        return releaseExpiredLeases(sql, companyId, nowMs, releaseActive);
    });
    const int released = co_await release;
    co_return released;
}

QCoro::Task<bool> OutboundLeaseDao::saveIfUnchanged(OutboundOperationRecord expected, OutboundOperationRecord next) {
    return _db.write(settlingTables(), [expected, next](Sql& sql) { return saveIfUnchanged(sql, expected, next); });
}

QCoro::Task<std::map<QString, bool>> OutboundLeaseDao::serverConfirmed(ConfirmableTable table, QStringList ids) {
    return _db.read([table, ids](Sql& sql) { return serverConfirmed(sql, table, ids); });
}

}  // namespace marvo
