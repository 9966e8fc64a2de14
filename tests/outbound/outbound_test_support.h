/*
 * Provides the database and the record builders that the outbound tests share. QueueDatabase opens
 * a real SQLite file with a schema of the core tables, the queue's tables and three cut-down row
 * types, and can close and reopen it so that a test sees the work done at opening. The Fields and
 * TableOf specializations describe those row types to the schema registry. The builders fill
 * records with fixed times and ids derived from their arguments, so a test can foretell keys and
 * compare whole records.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/outbound_operation_record.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test {

// The columns of the order, product and customer rows that the queue stamps. Those tables belong
// to other stores; the queue's tests declare just these columns, so they do not depend on them.
struct StampedProductRow {
    QString id;
    // Empty until a success is stamped; the restore of acceptances also reads it to decide whether
    // a product dependency is still open.
    std::optional<qint64> serverConfirmedAtMs;
    bool operator==(const StampedProductRow&) const = default;
};
struct StampedCustomerRow {
    QString id;
    std::optional<qint64> serverConfirmedAtMs;
    bool operator==(const StampedCustomerRow&) const = default;
};
// Wider than the other two because a result for an order also clears its error columns and
// compares localRevision with the operation's sourceRevision before it resets forceEdit.
struct StampedOrderRow {
    QString id;
    std::optional<qint64> serverConfirmedAtMs;
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    bool forceEdit = false;
    qint64 localRevision = 0;
    bool operator==(const StampedOrderRow&) const = default;
};

}  // namespace marvo::test

namespace marvo {

// A specialization has to stand in a namespace that encloses its template, which is why
// marvo::test is closed above and reopened further down. These names pair each C++ member with its
// field name; the SQL names come from TableOf.
template <>
struct Fields<test::StampedProductRow> {
    using T = test::StampedProductRow;
    static constexpr auto name = "StampedProductRow";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs)
    );
};
template <>
struct TableOf<test::StampedProductRow> {
    // The table name is the real one, not the struct's, since the queue's own SQL and the raw SQL
    // in the tests address "products".
    static constexpr const char* name = "products";
    static constexpr auto columns = entries(col("id", &test::StampedProductRow::id, PrimaryKey),
                                               col("server_confirmed_at_ms", &test::StampedProductRow::serverConfirmedAtMs));
};
template <>
struct Fields<test::StampedCustomerRow> {
    using T = test::StampedCustomerRow;
    static constexpr auto name = "StampedCustomerRow";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs)
    );
};
template <>
struct TableOf<test::StampedCustomerRow> {
    // Must likewise stay "customers", and the column must keep its name, or the stamping
    // statements would miss it.
    static constexpr const char* name = "customers";
    static constexpr auto columns = entries(col("id", &test::StampedCustomerRow::id, PrimaryKey),
                                               col("server_confirmed_at_ms", &test::StampedCustomerRow::serverConfirmedAtMs));
};
template <>
struct Fields<test::StampedOrderRow> {
    using T = test::StampedOrderRow;
    static constexpr auto name = "StampedOrderRow";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("syncError", &T::syncError),
        field("errorType", &T::errorType),
        field("forceEdit", &T::forceEdit),
        field("localRevision", &T::localRevision)
    );
};
template <>
struct TableOf<test::StampedOrderRow> {
    using R = test::StampedOrderRow;
    static constexpr const char* name = "orders";
    // The defaults on force_edit and local_revision let a test insert an order with nothing but an
    // id, as in INSERT INTO orders (id) VALUES ('o1'). The nullable columns then start as NULL.
    static constexpr auto columns = entries(col("id", &R::id, PrimaryKey),
                                               col("server_confirmed_at_ms", &R::serverConfirmedAtMs),
                                               col("sync_error", &R::syncError),
                                               col("error_type", &R::errorType),
                                               col("force_edit", &R::forceEdit).defaultsTo("0"),
                                               col("local_revision", &R::localRevision).defaultsTo("0"));
};

// Declared here by hand because queueSchema() calls both; a change to either signature has to be
// repeated here.
void registerDatabaseCoreTables(SchemaRegistry& r);
void registerOutboundTables(SchemaRegistry& r);

}  // namespace marvo

namespace marvo::test {

// The database core's tables, the queue's and the stamped rows' columns.
inline const SchemaRegistry& queueSchema() {
    // Built on first use and shared by every QueueDatabase. It has to be static because the open
    // options take its address, and a local registry would be gone after the return.
    static const SchemaRegistry registry = [] {
        SchemaRegistry r;
        registerDatabaseCoreTables(r);
        registerOutboundTables(r);
        // These stand in for the full tables of the same names, so this registry must not also be
        // given the stores' own definitions.
        r.addTable<StampedProductRow>(1001);
        r.addTable<StampedCustomerRow>(1002);
        r.addTable<StampedOrderRow>(1003);
        return r;
    }();
    return registry;
}

// A queue database in a per-test folder, reopened as the program would reopen it.
struct QueueDatabase {
    // Member order matters: path is computed from folders, so folders must come first, and db
    // comes last so that it is destroyed, and the file closed, before the folder object.
    TempFolders folders;
    QString path = folders.documents() + QStringLiteral("/marvo.sqlite");
    std::unique_ptr<MarvoSqliteDatabase> db;

    QueueDatabase() { reopen(); }
    // Also does the first opening, called from the constructor. The old database is released
    // before the new one opens, so the two never hold the file together, and the data stays
    // because path does not change. References to the old database or its DAOs are invalid
    // afterwards.
    MarvoSqliteDatabase& reopen() {
        db.reset();
        DatabaseOpenOptions options;
        options.path = path;
        // Replaces the program's full schema with the small one, so a test that needs the real
        // stores must open its database without this line.
        options.registry = &queueSchema();
        db = runSync(MarvoSqliteDatabase::open(true, options));
        return *db;
    }
    // Asks the current db on each call, so it stays right after a reopen. It must not be called
    // while a test has reset db.
    OutboundOperationDao& queue() { return db->dao<OutboundOperationDao>(); }
    ProductImportDao& imports() { return db->dao<ProductImportDao>(); }
    void exec(const QString& sql) {
        // Takes a script, so several statements separated by semicolons may be given. The write
        // names only outbound_operations, whichever tables the script changes. The lambda holds
        // its own copy of the text.
        runSync(db->write(TableNames(QStringList{QStringLiteral("outbound_operations")}), [sql](Sql& s) { s.execScript(sql); }));
    }
    SqlValue scalar(const QString& sql) {
        // A query without a row gives a default SqlValue instead of an empty optional.
        return runSync(db->read([sql](Sql& s) { return s.scalar(sql).value_or(SqlValue{}); }));
    }
    qint64 count(const QString& table) {
        // The table name is joined into the text because SQL cannot bind one as a parameter.
        // COUNT(*) gives one integer row even for an empty table, so std::get finds a qint64.
        return std::get<qint64>(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table));
    }
};

// A goods-receipt header and line as the editor makes them; times are minutes past a fixed hour.
inline QDateTime at(int minute) { return QDateTime(QDate(2024, 3, 1), QTime(10, minute)); }

// Builds a draft document. minute is handed to QTime and so must lie between 0 and 59; it sets the
// created and updated times alike. nameLower is derived from the name here, so the two cannot
// disagree.
inline ProductImportTableCompanion header(const QString& id, const QString& company = QStringLiteral("co"),
                                          int minute = 0, const QString& name = QStringLiteral("Receipt")) {
    ProductImportTableCompanion h;
    h.set(&ProductImportTableData::id, id)
        .set(&ProductImportTableData::companyId, company)
        .set(&ProductImportTableData::shopId, QStringLiteral("shop-1"))
        .set(&ProductImportTableData::name, name)
        .set(&ProductImportTableData::nameLower, name.toLower())
        .set(&ProductImportTableData::status, ProductImportDao::draftStatus())
        .set(&ProductImportTableData::createdByUserId, QStringLiteral("u1"))
        .set(&ProductImportTableData::createdByName, QStringLiteral("User"))
        .set(&ProductImportTableData::createdAt, at(minute))
        .set(&ProductImportTableData::updatedAt, at(minute));
    return h;
}

// The id joins document and product, for example "d-p1", so building a line twice for the same
// pair gives the same id. The copied name, SKU and barcode derive from the product id, and no
// product with that id has to exist. Prices left out stay empty, which is not the same as 0.
inline ProductImportItemTableCompanion line(const QString& importId, const QString& productId, double quantity,
                                            std::optional<double> supply = std::nullopt,
                                            std::optional<double> retail = std::nullopt) {
    ProductImportItemTableCompanion l;
    l.set(&ProductImportItemTableData::id, importId + u'-' + productId)
        .set(&ProductImportItemTableData::importId, importId)
        .set(&ProductImportItemTableData::productId, productId)
        .set(&ProductImportItemTableData::measurementValue, quantity)
        .set(&ProductImportItemTableData::supplyPrice, supply)
        .set(&ProductImportItemTableData::retailPrice, retail)
        .set(&ProductImportItemTableData::productName, QStringLiteral("Name ") + productId)
        .set(&ProductImportItemTableData::sku, QStringLiteral("SKU-") + productId)
        .set(&ProductImportItemTableData::barcode, QStringLiteral("BC") + productId);
    return l;
}

// Derives both identifiers from kind and entity: orderEdit on o1 gives the operation id
// "op-orderEdit-o1" and the key "orderEdit:o1". A second operation of the same kind on the same
// entity therefore has the same key, and a test that wants both must change one. Leases, errors,
// retry and completion times are left for the test to set.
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
    // Both times are 1000, so a later updatedAtMs set by a test is easy to tell apart.
    r.createdAtMs = 1000;
    r.updatedAtMs = 1000;
    return r;
}

// Stored under a key made of type and id, such as "entity:product:p2", which the tests use in
// triggers and queries.
inline OutboundDependencyRecord onProduct(const QString& id) {
    return OutboundEntityDependencyRecord{OutboundEntityType::product, id};
}
inline OutboundDependencyRecord onCustomer(const QString& id) {
    return OutboundEntityDependencyRecord{OutboundEntityType::customer, id};
}
// Waits on another operation by its operation id rather than on an entity; both kinds fit in the
// same dependency list.
inline OutboundDependencyRecord onOperation(const QString& id) { return OutboundOperationDependencyRecord{id}; }

}  // namespace marvo::test
