#pragma once

// The business rows of earlier releases (products, orders, customers, client debts) copied out of
// the legacy store into SQLite at start-up, and the adoption of legacy rows that the outbound queue
// names but SQLite lacks. Each collection is read in pages of `pageSize` records in key order and
// copied in one SQLite transaction: a failure of any page leaves none of that collection behind.
// Records SQLite already holds (by id, read once before the first page) are passed over, so a
// copy can run again safely. A record that cannot be decoded is skipped with one log line.

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "database/app_db/legacy_backlog.h"

namespace marvo {

class LegacyStore;
class MarvoSqliteDatabase;
class Sql;

class LegacyBusinessCopy {
public:
    static constexpr std::size_t pageSize = 2000;

    // `checkpoint` is called with "between copy pages" on the database worker before every page
    // after the first, and with "inside the adoption" once the adopted rows are written but not
    // yet committed.
    LegacyBusinessCopy(std::shared_ptr<LegacyStore> legacy, MarvoSqliteDatabase& db,
                       const std::function<void(const QString&)>& checkpoint);

    // Whether SQLite holds any product, order or customer.
    QCoro::Task<bool> holdsBusinessRows();
    // The earlier release's download cursors of these resources carried over to the current
    // synchronisation's own names. Never fails: a failure is logged and the collections are
    // downloaded again.
    QCoro::Task<> seedOwnInboundCursors(QSet<QString> resources);

    QCoro::Task<> copyLegacyProducts();
    QCoro::Task<> copyLegacyOrders();
    QCoro::Task<> copyLegacyCustomers();
    QCoro::Task<> copyLegacyClientDebts(QString companyId);

    // The tables the adoption writes besides the queue.
    [[nodiscard]] static QStringList adoptionTables();
    // Inside the queue move's transaction: the legacy products, orders and customers that the
    // unresolved SQLite queue or the freshly moved unresolved operations name and SQLite lacks.
    static void adoptRowsTheQueueNames(Sql& sql, LegacyStore& legacy, const std::vector<OutboundOperationRecord>& fresh,
                                       const std::function<void(const QString&)>& checkpoint);
    static void adoptLegacyProducts(Sql& sql, LegacyStore& legacy, const QSet<QString>& ids);
    static void adoptLegacyOrders(Sql& sql, LegacyStore& legacy, const QSet<QString>& ids);
    static void adoptLegacyCustomers(Sql& sql, LegacyStore& legacy, const QSet<QString>& ids);

private:
    std::shared_ptr<LegacyStore> _legacy;
    MarvoSqliteDatabase& _db;
    const std::function<void(const QString&)>& _checkpoint;
};

}  // namespace marvo
