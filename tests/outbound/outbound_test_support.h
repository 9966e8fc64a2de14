#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/outbound_operation_record.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test {

// The columns of the order, product and customer rows that the queue stamps. Those tables belong
// to other stores; a file that lacks them gets this much of them.
inline const char* const stampedTablesSql =
    "CREATE TABLE IF NOT EXISTS products (id TEXT NOT NULL PRIMARY KEY, server_confirmed_at_ms INTEGER NULL);"
    "CREATE TABLE IF NOT EXISTS customers (id TEXT NOT NULL PRIMARY KEY, server_confirmed_at_ms INTEGER NULL);"
    "CREATE TABLE IF NOT EXISTS orders (id TEXT NOT NULL PRIMARY KEY, server_confirmed_at_ms INTEGER NULL,"
    " sync_error TEXT NULL, error_type TEXT NULL, force_edit INTEGER NOT NULL DEFAULT 0,"
    " local_revision INTEGER NOT NULL DEFAULT 0);";

// A queue database in a per-test folder, reopened as the program would reopen it.
struct QueueDatabase {
    TempFolders folders;
    QString path = folders.documents() + QStringLiteral("/marvo.sqlite");
    std::unique_ptr<MarvoSqliteDatabase> db;

    QueueDatabase() {
        reopen();
        exec(QString::fromLatin1(stampedTablesSql));
    }
    MarvoSqliteDatabase& reopen() {
        db.reset();
        DatabaseOpenOptions options;
        options.path = path;
        db = runSync(MarvoSqliteDatabase::open(true, options));
        return *db;
    }
    OutboundOperationDao& queue() { return db->dao<OutboundOperationDao>(); }
    ProductImportDao& imports() { return db->dao<ProductImportDao>(); }
    void exec(const QString& sql) {
        runSync(db->write(TableNames(QStringList{QStringLiteral("outbound_operations")}), [sql](Sql& s) { s.execScript(sql); }));
    }
    SqlValue scalar(const QString& sql) {
        return runSync(db->read([sql](Sql& s) { return s.scalar(sql).value_or(SqlValue{}); }));
    }
    qint64 count(const QString& table) {
        return std::get<qint64>(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table));
    }
};

inline OutboundOperationRecord operation(const QString& entityId,
                                         OutboundOperationKind kind = OutboundOperationKind::orderCreate,
                                         std::optional<OutboundOperationStatus> status = OutboundOperationStatus::pending,
                                         std::vector<OutboundDependencyRecord> dependencies = {}) {
    OutboundOperationRecord r;
    r.kind = kind;
    r.entityId = entityId;
    r.operationId = QStringLiteral("op-") + QString::fromLatin1(enumName(kind)) + u'-' + entityId;
    r.deduplicationKey = QString::fromLatin1(enumName(kind)) + u':' + entityId;
    r.companyId = QStringLiteral("company-1");
    r.status = status;
    r.dependencies = std::move(dependencies);
    r.createdAtMs = 1000;
    r.updatedAtMs = 1000;
    return r;
}

inline OutboundDependencyRecord onProduct(const QString& id) {
    return OutboundEntityDependencyRecord{OutboundEntityType::product, id};
}
inline OutboundDependencyRecord onCustomer(const QString& id) {
    return OutboundEntityDependencyRecord{OutboundEntityType::customer, id};
}
inline OutboundDependencyRecord onOperation(const QString& id) { return OutboundOperationDependencyRecord{id}; }

}  // namespace marvo::test
