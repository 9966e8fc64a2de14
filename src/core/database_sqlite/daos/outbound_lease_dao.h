#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

#include "core/database_sqlite/models/outbound_operation_record.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The rows whose server confirmation decides whether an operation may wait on them.
enum class ConfirmableTable { products, customers };

// The queue writes of the delivering side that must be one transaction each: claiming an operation
// under a lease, releasing abandoned leases, and settling a claimed operation only when nobody
// changed it since the claim. Joins the tables of OutboundOperationDao; it keeps no state.
class OutboundLeaseDao {
public:
    using Records = std::vector<OutboundOperationRecord>;

    explicit OutboundLeaseDao(MarvoSqliteDatabase& db) : _db(db) {}

    // The operation goes to running under `owner` until nowMs + leaseMs, provided it is pending,
    // blocked or retryWait and under no live lease (a lease ends at its leaseUntilMs). Null when it
    // is gone, unreadable, in another status or still leased.
    QCoro::Task<std::optional<OutboundOperationRecord>> claim(QString operationId, QString owner, qint64 nowMs,
                                                              qint64 leaseMs);
    // Running operations of the company whose lease ended (or that have none; every one with
    // `releaseActive`) go back to pending, the abandoned attempt counted. Returns how many.
    QCoro::Task<int> releaseExpiredLeases(QString companyId, qint64 nowMs, bool releaseActive);
    // Writes `next` only while the stored operation is still exactly `expected`: a result is
    // committed (OutboundOperationDao::commitResult), a claim in flight stored plainly. False, and
    // nothing written, when the row changed or went away.
    QCoro::Task<bool> saveIfUnchanged(OutboundOperationRecord expected, OutboundOperationRecord next);
    // For each id that has a row in `table`: whether the server confirmed it.
    QCoro::Task<std::map<QString, bool>> serverConfirmed(ConfirmableTable table, QStringList ids);

    static std::optional<OutboundOperationRecord> claim(Sql& sql, const QString& operationId, const QString& owner,
                                                        qint64 nowMs, qint64 leaseMs);
    static int releaseExpiredLeases(Sql& sql, const QString& companyId, qint64 nowMs, bool releaseActive);
    static bool saveIfUnchanged(Sql& sql, const OutboundOperationRecord& expected, const OutboundOperationRecord& next);
    static std::map<QString, bool> serverConfirmed(Sql& sql, ConfirmableTable table, const QStringList& ids);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
