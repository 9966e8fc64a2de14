#include "core/database_sqlite/schema_migration.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/sql.h"

#include <sqlite3.h>

namespace marvo {

namespace {

int userVersion(Sql& sql) {
    const auto v = sql.scalar(QStringLiteral("PRAGMA user_version"));
    return v ? static_cast<int>(std::get<qint64>(*v)) : 0;
}

bool tableExists(Sql& sql, const QString& table) {
    return sql.scalar(QStringLiteral("select name from sqlite_master where type = ? and name = ?"),
                      {QStringLiteral("table"), table})
        .has_value();
}

// The index's creation statement with IF NOT EXISTS (SQLite stores the statement without it).
QString indexIfNotExists(QString statement) {
    if (!statement.contains(QLatin1String("IF NOT EXISTS")))
        statement.replace(statement.indexOf(QStringLiteral("INDEX ")), 6, QStringLiteral("INDEX IF NOT EXISTS "));
    return statement;
}

}  // namespace

void SchemaMigration::refuseNewerFile(Sql& sql) {
    const int stored = userVersion(sql);
    constexpr int current = MarvoSqliteDatabase::schemaVersion;
    if (stored > current) {
        // Rewriting a newer file down to our version would corrupt what a newer build stored.
        throw DbException(QStringLiteral("open"),
                          QStringLiteral("The database file has schema version %1, newer than the %2 this build "
                                         "knows; it was left unchanged")
                              .arg(stored)
                              .arg(current));
    }
}

void SchemaMigration::refuseForeignFile(Sql& sql) const {
    const int stored = userVersion(sql);
    if (stored == 0) return;
    for (const char* name : {"hydrated_state", "app_settings"}) {
        const QString table = QLatin1String(name);
        if (_registry.table(table) && !tableExists(sql, table))
            throw DbException(QStringLiteral("open"),
                              QStringLiteral("The database file has schema version %1 but not the table %2 of this "
                                             "program; it was left unchanged")
                                  .arg(stored)
                                  .arg(table),
                              SQLITE_NOTADB);
    }
}

bool SchemaMigration::run(Sql& sql) {
    constexpr int current = MarvoSqliteDatabase::schemaVersion;
    const int stored = sql.transaction([&] {
        const int found = userVersion(sql);
        refuseNewerFile(sql);
        if (found == 0) {
            create(sql);
        } else if (found != current) {
            upgrade(sql, found);
            sql.execScript(QStringLiteral("PRAGMA user_version = %1").arg(current));
        }
        return found;
    });
    beforeOpen(sql);
    return stored == 0;
}

void SchemaMigration::create(Sql& sql) {
    sql.transaction([&] {
        for (const auto* table : _registry.tablesInOrder()) sql.execScript(table->createSql);
        for (const auto* index : _registry.indexesInOrder()) sql.execScript(indexIfNotExists(index->createSql));
        if (keepsDebts()) ClientDebtDao::keepListTables(sql);
        if (_registry.table(QStringLiteral("sync_global_state"))) SyncMetadataDao::writeLegacyRowAdoptionPending(sql, true);
        sql.execScript(QStringLiteral("PRAGMA user_version = %1").arg(MarvoSqliteDatabase::schemaVersion));
    });
}

bool SchemaMigration::keepsDebts() const {
    return _registry.table(QStringLiteral("client_debts")) && _registry.table(QStringLiteral("client_debt_transaction_payments"));
}

void SchemaMigration::createTableIfNotExists(Sql& sql, const QString& table) {
    const auto* entry = _registry.table(table);
    if (!entry) return;  // a table of a subsystem this build does not register
    if (!tableExists(sql, table)) sql.execScript(entry->createSql);
}

void SchemaMigration::addColumnIfNotExists(Sql& sql, const QString& table, const QString& column) {
    const auto* entry = _registry.table(table);
    if (!entry || !tableExists(sql, table)) return;
    Query q = sql.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next()) {
        if (sqlValueText(q.value(QStringLiteral("name"))) == column) return;
    }
    const QString alter = entry->addColumnSql(column);
    if (!alter.isEmpty()) sql.execScript(alter);
}

void SchemaMigration::createIndexIfNotExists(Sql& sql, int position) {
    if (const auto* index = _registry.indexAt(position)) sql.execScript(indexIfNotExists(index->createSql));
}

void SchemaMigration::createTables(Sql& sql, int first, int last) {
    for (int p = first; p <= last; ++p)
        if (const auto* entry = _registry.tableAt(p)) createTableIfNotExists(sql, entry->name);
}

void SchemaMigration::createIndexes(Sql& sql, int first, int last) {
    for (int p = first; p <= last; ++p) createIndexIfNotExists(sql, p);
}

void SchemaMigration::dropTable(Sql& sql, const QString& table) {
    if (const auto* entry = _registry.table(table)) sql.execScript(entry->dropSql);
}

// Favourites were keyed by their local id alone, so saving one company's favourite could take
// over another company's row of the same local id. The table is rebuilt keyed by company and
// local id; its rows are copied as they are.
void SchemaMigration::rekeyBookmarksByCompany(Sql& sql) {
    const QString table = QStringLiteral("company_bookmarks");
    const auto* entry = _registry.table(table);
    if (!entry || !tableExists(sql, table)) return;
    Query info = sql.query(QStringLiteral("PRAGMA table_info(\"company_bookmarks\")"));
    bool keyed = false;
    QStringList columns;
    while (info.next()) {
        const QString name = sqlValueText(info.value(QStringLiteral("name")));
        columns << u'"' + name + u'"';
        if (name == QLatin1String("company_id")) keyed = sqlValueText(info.value(QStringLiteral("pk"))) != QLatin1String("0");
    }
    if (keyed) return;
    const QString rebuilt = QStringLiteral("company_bookmarks_rekeyed");
    QString create = entry->createSql;
    create.replace(create.indexOf(QStringLiteral("\"company_bookmarks\"")), table.size() + 2, u'"' + rebuilt + u'"');
    sql.execScript(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(rebuilt));
    sql.execScript(create);
    const QString list = columns.join(QStringLiteral(", "));
    sql.exec(QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) SELECT %2 FROM company_bookmarks ORDER BY rowid").arg(rebuilt, list));
    sql.execScript(QStringLiteral("DROP TABLE company_bookmarks"));
    sql.execScript(QStringLiteral("ALTER TABLE \"%1\" RENAME TO company_bookmarks").arg(rebuilt));
}

void SchemaMigration::step(int number) {
    if (_afterUpgradeStep) _afterUpgradeStep(number);
}

// Each step can run again after an interrupted upgrade: creations and column additions check
// first, indexes use IF NOT EXISTS, drops only remove tables the same run recreates.
void SchemaMigration::upgrade(Sql& sql, int from) {
    const auto tables = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) createTableIfNotExists(sql, QLatin1String(n));
    };
    for (const char* c : {"locale_code", "printer_type", "price_tag_id", "price_tag_quantity_mode"})
        addColumnIfNotExists(sql, QStringLiteral("app_settings"), QLatin1String(c));
    step(1);
    if (from < 5) dropTable(sql, QStringLiteral("price_tag_templates"));
    step(2);
    tables({"price_tag_templates", "sync_metadata", "sync_global_state"});
    step(3);
    addColumnIfNotExists(sql, QStringLiteral("sync_global_state"), QStringLiteral("legacy_row_adoption_pending"));
    step(4);
    tables({"debug_proxy_settings", "applications", "marvo_pay_pending_payment", "company", "shops",
            "shop_phone_numbers", "shop_working_hours", "shop_cash_boxes"});
    // Pending QR invoices are kept per company; rows of an older file have none until the first
    // company that reconciles stamps them.
    addColumnIfNotExists(sql, QStringLiteral("marvo_pay_pending_payment"), QStringLiteral("company_id"));
    step(5);
    createIndexes(sql, 1, 3);
    step(6);
    tables({"cashboxes", "cashbox_payment_types"});
    step(7);
    createIndexes(sql, 4, 6);
    step(8);
    tables({"catalog_table_settings"});
    step(9);
    addColumnIfNotExists(sql, QStringLiteral("cashboxes"), QStringLiteral("local_payment_types"));
    step(10);
    sql.exec(QStringLiteral("UPDATE sync_metadata SET last_attempt_at = NULL WHERE resource = 'cashBoxes'"));
    step(11);
    if (from < 16) dropTable(sql, QStringLiteral("product_settings"));
    step(12);
    tables({"product_settings", "product_setting_discounts"});
    step(13);
    sql.exec(QStringLiteral("UPDATE sync_metadata SET last_attempt_at = NULL WHERE resource = 'productSettings'"));
    step(14);
    createTables(sql, 19, 32);
    step(15);
    createIndexes(sql, 7, 20);
    step(16);
    createTables(sql, 35, 58);
    step(17);
    createIndexes(sql, 24, 37);
    step(18);
    tables({"customers", "customer_phone_numbers", "customer_cards", "outbound_operations",
            "outbound_operation_dependencies"});
    step(19);
    createIndexes(sql, 38, 43);
    step(20);
    createTables(sql, 64, 69);
    step(21);
    createIndexes(sql, 44, 48);
    step(22);
    createTables(sql, 70, 92);
    step(23);
    addColumnIfNotExists(sql, QStringLiteral("sync_global_state"), QStringLiteral("legacy_references_copied"));
    step(24);
    tables({"product_imports", "product_import_items", "product_import_outbound_operations",
            "product_import_outbound_dependencies", "product_import_hidden_columns"});
    step(25);
    addColumnIfNotExists(sql, QStringLiteral("product_imports"), QStringLiteral("number"));
    step(26);
    createIndexes(sql, 21, 23);
    step(27);
    if (from < 19) SyncMetadataDao::writeLegacyReferencesCopied(sql, false);
    step(28);
    if (from < 17) SyncMetadataDao::writeLegacyRowAdoptionPending(sql, true);
    step(29);
    // Debts keep their creation time and due date read, so that the list sorts and filters in SQL.
    if (from < 21) {
        for (const char* c : {"created_at_ms", "repayment_at_ms", "repayment_day"})
            addColumnIfNotExists(sql, QStringLiteral("client_debts"), QLatin1String(c));
        if (_registry.table(QStringLiteral("client_debts"))) ClientDebtDao::fillReadTimes(sql);
    }
    step(30);
    // The debts' indexes, then the sales history's and the home page's order indexes.
    createIndexes(sql, 51, 52);
    if (from < 21) createIndexes(sql, 60, 63);
    step(31);
    // The debt list's figures and text index are kept as debts are written, worked out once from
    // the stored ones; then each debt's payment sums and searched texts as one beside them, with
    // triggers of cheaper forms.
    if (from < 24 && keepsDebts()) {
        addColumnIfNotExists(sql, QStringLiteral("client_debts"), QStringLiteral("search_text_lower"));
        ClientDebtDao::keepListTables(sql);
    }
    step(32);
    // Requests whose answer was lost were kept in the settings store, which every logout empties:
    // they move into a table of their own that the wipe leaves.
    if (from < 25 && _registry.table(QStringLiteral("requests_in_doubt"))) {
        tables({"requests_in_doubt"});
        RequestInDoubtDao::adoptSettingsRecords(sql);
    }
    step(33);
    // The orders made at this till are kept by id beside their rows, which a session's end wipes.
    if (from < 26 && _registry.table(QStringLiteral("till_orders"))) {
        tables({"till_orders"});
        sql.exec(QStringLiteral("INSERT OR IGNORE INTO till_orders (order_id) SELECT id FROM orders WHERE created_offline <> 0"));
    }
    step(34);
}

void SchemaMigration::beforeOpen(Sql& sql) {
    sql.execScript(QStringLiteral("PRAGMA foreign_keys = ON"));
    sql.transaction([&] {
        const auto repair = [&](int step) {
            if (const auto* fn = _registry.beforeOpenRepair(step)) (*fn)(sql);
        };
        addColumnIfNotExists(sql, QStringLiteral("product_imports"), QStringLiteral("number"));
        repair(2);  // goods-receipt numbers
        createTableIfNotExists(sql, QStringLiteral("product_import_outbound_operations"));
        createTableIfNotExists(sql, QStringLiteral("product_import_outbound_dependencies"));
        addColumnIfNotExists(sql, QStringLiteral("product_import_items"), QStringLiteral("search_text_lower"));
        repair(6);  // goods-receipt line search text
        createTableIfNotExists(sql, QStringLiteral("product_import_hidden_columns"));
        repair(8);  // goods-receipt intents in the outbound queue
        rekeyBookmarksByCompany(sql);
        // Which legacy reference books the start-up import has dealt with; a file from before
        // reads as none.
        addColumnIfNotExists(sql, QStringLiteral("sync_global_state"), QStringLiteral("legacy_reference_books_copied"));
        // Pending QR payments are kept per company. A file that reached this version through
        // another schema history has the table without the column; the ladder never runs for it.
        addColumnIfNotExists(sql, QStringLiteral("marvo_pay_pending_payment"), QStringLiteral("company_id"));
        // Order indexes newer than the file's schema version: the sales history's listing order,
        // and orders by payment type from the index alone, which replaces the payment-type index.
        createIndexIfNotExists(sql, 49);
        createIndexIfNotExists(sql, 50);
        if (_registry.indexAt(50)) sql.execScript(QStringLiteral("DROP INDEX IF EXISTS order_payment_company_payment_type_id"));
        // The catalogue filter's SKU index. The price-range indexes an earlier build made cost every
        // price row a sync writes and are dropped.
        createIndexIfNotExists(sql, 64);
        sql.execScript(QStringLiteral("DROP INDEX IF EXISTS product_shop_price_retail; DROP INDEX IF EXISTS product_shop_price_supply;"
                                      " DROP INDEX IF EXISTS product_shop_price_wholesale;"));
    });
}

}  // namespace marvo
