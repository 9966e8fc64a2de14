#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/outbound_operation_record.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The only gateway to the durable outbound queue (outbound_operations with its dependency rows)
// and to the backup copy of goods-receipt acceptance operations. Every asynchronous operation is
// one transaction; the static forms take the Sql of a transaction the caller already holds and
// join it, so a caller's rows and its queued operations commit together or not at all.
//
// Record reads skip rows holding an enumeration name this program does not know; reads that
// return only keys, ids or aggregates still see them.
class OutboundOperationDao {
public:
    using Records = std::vector<OutboundOperationRecord>;
    using Statuses = std::vector<OutboundOperationStatus>;
    using Kinds = std::vector<OutboundOperationKind>;

    explicit OutboundOperationDao(MarvoSqliteDatabase& db) : _db(db) {}

    // The four queue tables, as a write through this store declares them.
    [[nodiscard]] static const QStringList& queueTables();

    QCoro::Task<OutboundOperationRecord> enqueue(OutboundOperationRecord record);
    QCoro::Task<> appendAll(Records records);
    QCoro::Task<> save(OutboundOperationRecord record);
    QCoro::Task<> saveAll(Records records);
    QCoro::Task<bool> importAll(Records records);
    QCoro::Task<> commitResult(OutboundOperationRecord result);

    QCoro::Task<Records> getByStatuses(QString companyId, Statuses statuses);
    QCoro::Task<Records> getByStatusesInEveryCompany();
    // Rows of every company that no read returns (a kind, status or class this build does not know,
    // or no status) and that are not settled: for all anyone knows, unsent work.
    QCoro::Task<int> countUnreadableUnsettled();
    QCoro::Task<Records> getByEntityId(QString entityId);
    QCoro::Task<Records> getByEntityIds(QStringList entityIds, Statuses statuses,
                                        std::optional<OutboundOperationKind> kind = std::nullopt);
    QCoro::Task<std::optional<OutboundOperationRecord>> getByOperationId(QString operationId);
    QCoro::Task<Records> getByOperationIds(QStringList operationIds);
    QCoro::Task<std::optional<OutboundOperationRecord>> getByDeduplicationKey(QString key);
    QCoro::Task<Records> getByDeduplicationKeys(QStringList keys);
    QCoro::Task<Records> referencing(QString entityId);
    QCoro::Task<QSet<QString>> getEntityIds(Kinds kinds);
    QCoro::Task<std::map<QString, qint64>> historyRootBirths(QString companyId);
    QCoro::Task<QSet<QString>> getKeys();

    // The ids among `entityIds` that an operation of one of `kinds` still has to deliver (status
    // pending, running, blocked, retryWait or failedPermanent). What the stores' merges ask before
    // they overwrite a row with the server's version.
    QCoro::Task<QSet<QString>> unresolvedEntityIdsAmong(Kinds kinds, QStringList entityIds);

    QCoro::Task<int> purgeBefore(QString companyId, qint64 cutoffMs);
    QCoro::Task<int> deleteByKeys(QStringList keys);
    QCoro::Task<> clear();
    QCoro::Task<> clearExcept(QSet<QString> keysToKeep);

    // One value-less event per committed change of the queue or its dependency rows.
    [[nodiscard]] Stream<std::monostate> watch() const;

    // --- The same operations inside a transaction the caller holds ---
    static OutboundOperationRecord enqueue(Sql& sql, const OutboundOperationRecord& record);
    static void appendAll(Sql& sql, const Records& records);
    static void saveAll(Sql& sql, const Records& records);
    static void commitResult(Sql& sql, const OutboundOperationRecord& result);
    static Records getByStatuses(Sql& sql, const QString& companyId, const Statuses& statuses);
    static Records getByStatusesInEveryCompany(Sql& sql);
    static int countUnreadableUnsettled(Sql& sql);
    static Records getByEntityId(Sql& sql, const QString& entityId);
    static Records getByEntityIds(Sql& sql, const QStringList& entityIds, const Statuses& statuses,
                                  std::optional<OutboundOperationKind> kind = std::nullopt);
    static std::optional<OutboundOperationRecord> getByOperationId(Sql& sql, const QString& operationId);
    static Records getByOperationIds(Sql& sql, const QStringList& operationIds);
    static std::optional<OutboundOperationRecord> getByDeduplicationKey(Sql& sql, const QString& key);
    static Records getByDeduplicationKeys(Sql& sql, const QStringList& keys);
    static Records referencing(Sql& sql, const QString& entityId);
    static QSet<QString> getEntityIds(Sql& sql, const Kinds& kinds);
    static std::map<QString, qint64> historyRootBirths(Sql& sql, const QString& companyId);
    static QSet<QString> getKeys(Sql& sql);
    static QSet<QString> unresolvedEntityIdsAmong(Sql& sql, const Kinds& kinds, const QStringList& entityIds);
    // The same for any range of ids (a QSet, a std::vector): what the stores' pending hooks receive.
    template <typename Ids>
        requires(!std::is_same_v<Ids, QStringList>)
    static QSet<QString> unresolvedEntityIdsAmong(Sql& sql, const Kinds& kinds, const Ids& entityIds) {
        QStringList ids;
        for (const QString& id : entityIds) ids << id;
        return unresolvedEntityIdsAmong(sql, kinds, ids);
    }
    static int purgeBefore(Sql& sql, const QString& companyId, qint64 cutoffMs);
    static int deleteByKeys(Sql& sql, const QStringList& keys);
    static void clear(Sql& sql);
    static void clearExcept(Sql& sql, const QSet<QString>& keysToKeep);

    // The repair of every database opening: puts back the unsettled goods-receipt acceptance
    // operations the queue lost, and backs up the ones the copy lacks.
    static void restoreProductImportIntents(Sql& sql);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
