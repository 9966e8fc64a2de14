#include <QDir>

#include <algorithm>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/schema_registry.h"
#include "../orders/order_test_support.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// A file as an older build left it: the early tables in their early shapes.
void writeOldFile(const QString& path, int version) {
    // SQLite creates a file but not its folder, so the folder has to exist before the open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // The rows are there to show what an upgrade does to existing data: settings to keep, a
    // template to drop or keep, and three sync resources of which some are cleared. The version
    // argument replaces %1, so the same early tables can pose as files of different versions.
    const QString script = QStringLiteral(R"(
        CREATE TABLE "hydrated_state" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key"));
        CREATE TABLE "app_settings" ("id" TEXT NOT NULL, "read_scale_weight" INTEGER NOT NULL DEFAULT 0
            CHECK ("read_scale_weight" IN (0, 1)), PRIMARY KEY ("id"));
        INSERT INTO app_settings (id, read_scale_weight) VALUES ('default', 1);
        CREATE TABLE "price_tag_templates" ("id" TEXT NOT NULL, "name" TEXT NOT NULL DEFAULT '', PRIMARY KEY ("id"));
        INSERT INTO price_tag_templates (id, name) VALUES ('t1', 'old');
        CREATE TABLE "sync_metadata" ("resource" TEXT NOT NULL, "last_successful_watermark_utc" TEXT NULL,
            "in_progress_watermark_utc" TEXT NULL, "last_error" TEXT NULL, "last_started_at" TEXT NULL,
            "last_finished_at" TEXT NULL, "last_attempt_at" TEXT NULL,
            "consecutive_failures" INTEGER NOT NULL DEFAULT 0, "last_skip_reason" TEXT NULL,
            "last_pass_id" TEXT NULL, "last_duration_ms" INTEGER NULL, PRIMARY KEY ("resource"));
        INSERT INTO sync_metadata (resource, last_attempt_at) VALUES
            ('cashBoxes', '2024-01-01T00:00:00.000Z'), ('productSettings', '2024-01-01T00:00:00.000Z'),
            ('shops', '2024-01-01T00:00:00.000Z');
        CREATE TABLE "sync_global_state" ("id" TEXT NOT NULL, "initial_sync_completed" INTEGER NOT NULL DEFAULT 0
            CHECK ("initial_sync_completed" IN (0, 1)), "server_utc_offset_seconds" INTEGER NULL,
            "legacy_cursors_migrated" INTEGER NOT NULL DEFAULT 0 CHECK ("legacy_cursors_migrated" IN (0, 1)),
            PRIMARY KEY ("id"));
        INSERT INTO sync_global_state (id, initial_sync_completed) VALUES ('default', 1);
        PRAGMA user_version = %1;
    )").arg(version);
    char* error = nullptr;
    sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    // error stays null when the whole script ran. ASSERT_EQ returns from the function it is in,
    // which therefore must return void; the calling test goes on.
    ASSERT_EQ(error, nullptr) << error;
    sqlite3_close(db);
}

// Flattens the schema, the sync state and the version into one list, so that two databases can be
// compared with a single equality. The SQL text of each object is included, so a table whose
// columns were added in another order counts as different.
QStringList schemaAndFlags(TempDatabase& t) {
    return runSync(t.db->read([](Sql& s) {
        QStringList out;
        // Sorting by type and name makes the result independent of the order in which objects were
        // created. Names starting with sqlite_ belong to SQLite itself.
        Query q = s.query("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
        while (q.next()) out << sqlValueText(q.value(0)) + " " + sqlValueText(q.value(1)) + " " + sqlValueText(q.value(2));
        // SELECT * takes in the flag columns that the upgrade adds, without naming them here.
        Query g = s.query("SELECT * FROM sync_global_state");
        while (g.next())
            for (int i = 0; i < g.columnCount(); ++i) out << sqlValueText(g.value(i));
        Query m = s.query("SELECT resource, last_attempt_at FROM sync_metadata ORDER BY resource");
        while (m.next()) out << sqlValueText(m.value(0)) + "=" + sqlValueText(m.value(1));
        out << sqlValueText(*s.scalar("PRAGMA user_version"));
        return out;
    }));
}

}  // namespace

TEST(SchemaMigration, upgradeFromVersion4RebuildsAndClearsAsTheLadderSays) {
    TempDatabase t(false);
    // The old file is in place before the first open, so that open has to upgrade it rather than
    // create a new one; createdByThisOpen tells the two apart.
    writeOldFile(t.path, 4);
    t.reopen();

    EXPECT_FALSE(t.db->createdByThisOpen());
    EXPECT_EQ(t.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    // Added columns take their defaults on the existing row.
    EXPECT_EQ(t.scalar("SELECT locale_code || '/' || printer_type || '/' || price_tag_quantity_mode || '/' || "
                       "read_scale_weight FROM app_settings"),
              SqlValue(QString("ru/pdf/leftover/1")));
    // Below 5 the templates table is dropped and recreated in its current shape.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM price_tag_templates"), SqlValue(qint64{0}));
    // The old table had only id and name, so finding width_mm shows that the table was recreated
    // and not just emptied.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM pragma_table_info('price_tag_templates') WHERE name = 'width_mm'"),
              SqlValue(qint64{1}));
    // The attempt times of cashBoxes and productSettings are cleared and that of shops survives.
    // ifnull is needed because joining text with NULL gives NULL, which group_concat would skip,
    // hiding the cleared resources.
    EXPECT_EQ(t.scalar("SELECT group_concat(resource || '=' || ifnull(last_attempt_at, 'null'), ',') FROM "
                       "(SELECT * FROM sync_metadata ORDER BY resource)"),
              SqlValue(QString("cashBoxes=null,productSettings=null,shops=2024-01-01T00:00:00.000Z")));
    // Reads digit by digit: the initial sync stays completed (1), row adoption is pending (1), and
    // the references are not yet copied (0).
    EXPECT_EQ(t.scalar("SELECT initial_sync_completed || legacy_row_adoption_pending || legacy_references_copied "
                       "FROM sync_global_state"),
              SqlValue(QString("110")));
    // The old file held only five of the tables, so this also shows that the upgrade created the
    // rest.
    for (const auto* table : schemaRegistry().tablesInOrder()) {
        EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table->name + "'"),
                  SqlValue(qint64{1}))
            << table->name.toStdString();
    }
    // Foreign key enforcement belongs to the connection and not to the file, so this checks that
    // it is on after an upgrade that dropped and rebuilt tables.
    EXPECT_EQ(t.scalar("PRAGMA foreign_keys"), SqlValue(qint64{1}));
}

TEST(SchemaMigration, legacyFlagsAndDropsDependOnTheStartingVersion) {
    // Each case is a starting version with the flags expected after the open. The one template is
    // kept in all of them, because the drop applies only below version 5.
    struct Case {
        int from;
        const char* flags;  // legacy_row_adoption_pending, legacy_references_copied
        qint64 templatesKept;
    } cases[] = {
        {16, "10", 1},
        {18, "00", 1},
        {19, "01", 1},
    };
    for (const auto& c : cases) {
        TempDatabase t(false);
        writeOldFile(t.path, c.from);
        {
            sqlite3* db = nullptr;
            sqlite3_open(t.path.toUtf8().constData(), &db);
            // The flags start as 0 and 1, so "01" means the upgrade left them alone, as from 19.
            // From 18 the second is turned to 0, giving "00"; from 16 the first is also turned to
            // 1, giving "10".
            sqlite3_exec(db,
                         "ALTER TABLE sync_global_state ADD COLUMN legacy_row_adoption_pending INTEGER NOT NULL DEFAULT 0;"
                         "ALTER TABLE sync_global_state ADD COLUMN legacy_references_copied INTEGER NOT NULL DEFAULT 1;",
                         nullptr, nullptr, nullptr);
            // The raw connection is closed before the database opens the file, so that it holds no
            // lock during the upgrade.
            sqlite3_close(db);
        }
        t.reopen();
        // Joining the two integers with || gives text, which is why the expected value is a string
        // and keeps its leading zero.
        EXPECT_EQ(t.scalar("SELECT legacy_row_adoption_pending || legacy_references_copied FROM sync_global_state"),
                  SqlValue(QString(c.flags)))
            << "from " << c.from;
        EXPECT_EQ(t.scalar("SELECT count(*) FROM price_tag_templates"), SqlValue(c.templatesKept)) << "from " << c.from;
        EXPECT_EQ(t.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    }
}

TEST(SchemaMigration, anInterruptedUpgradeConvergesOnTheNextOpen) {
    // The same old file upgraded without interruption gives the state that the interrupted one
    // must reach.
    TempDatabase reference(false);
    writeOldFile(reference.path, 4);
    reference.reopen();

    TempDatabase t(false);
    writeOldFile(t.path, 4);
    DatabaseOpenOptions interrupted;
    // The hook is called with the number of the step just done. Throwing there leaves the work of
    // the steps up to 10 behind but stops everything after them.
    interrupted.afterUpgradeStep = [](int step) {
        if (step == 10) throw std::runtime_error("power cut after step 10");
    };
    EXPECT_THROW(t.reopen(interrupted), std::runtime_error);
    {
        // Nothing stored the new version: the whole ladder runs again.
        sqlite3* db = nullptr;
        // Read through the raw API, because opening the file through the database class would
        // start the upgrade again.
        sqlite3_open(t.path.toUtf8().constData(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        // The version is still 4 although steps have run, so the next open meets tables that are
        // partly upgraded. Every step therefore has to tolerate finding its work already done.
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 4);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    t.reopen();
    // Equal lists mean that repeating the steps neither left a table or index behind nor changed a
    // flag, a sync time or the version.
    EXPECT_EQ(schemaAndFlags(t), schemaAndFlags(reference));
}

TEST(SchemaMigration, aNewFileHasEveryRegisteredTableAndIndex) {
    TempDatabase t;
    for (const auto* table : schemaRegistry().tablesInOrder()) {
        // SQLite keeps the statement text without IF NOT EXISTS and without the closing semicolon,
        // so both are taken off the registered text before comparing.
        EXPECT_EQ(t.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table->name + "'"),
                  SqlValue(table->createSql.chopped(1).replace("CREATE TABLE IF NOT EXISTS", "CREATE TABLE")));
    }
    for (const auto* index : schemaRegistry().indexesInOrder()) {
        // The index statement goes inside an SQL string literal, so its single quotes are doubled.
        // QString makes a copy first, as replace changes the string it is called on and the
        // registry entry is const.
        EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql = '" +
                           QString(index->createSql).replace("'", "''") + "'"),
                  SqlValue(qint64{1}))
            << index->createSql.toStdString();
    }
}

TEST(SchemaMigration, aFileOfTheCurrentVersionGetsTheNewerOrderIndexesOnOpen) {
    TempDatabase t;
    // Puts the indexes back to an earlier set but leaves user_version alone. The version steps
    // have nothing to do on such a file, so the changes checked below must come from work done at
    // every open.
    t.exec("DROP INDEX order_company_display_sold_at; DROP INDEX order_payment_company_payment_type_order; "
           "CREATE INDEX order_payment_company_payment_type_id ON order_payments (company_payment_type_id)");
    t.reopen();
    // Index names are unique within a database, so the count is 1 for present and 0 for absent.
    const auto indexed = [&](const QString& name) {
        return t.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'");
    };
    EXPECT_EQ(indexed("order_company_display_sold_at"), SqlValue(qint64{1}));
    EXPECT_EQ(indexed("order_payment_company_payment_type_order"), SqlValue(qint64{1}));
    // Replaced by the index that also holds the order: kept, it would only slow every write.
    EXPECT_EQ(indexed("order_payment_company_payment_type_id"), SqlValue(qint64{0}));
}

// A file an earlier build gave an index on each shop price: the open drops them (each cost every
// price row a sync writes) and gives a file without it the SKU index.
TEST(SchemaMigration, aFileOfTheCurrentVersionLosesThePriceIndexesAndGetsTheSkuOne) {
    TempDatabase t;
    // The version stays current here too. The three price indexes must be found and dropped by
    // name, and product_sku created, without an upgrade step to trigger it.
    t.exec("DROP INDEX product_sku; "
           "CREATE INDEX product_shop_price_retail ON product_shop_prices (coalesce(retail_price, 0), product_id, shop_id); "
           "CREATE INDEX product_shop_price_supply ON product_shop_prices (coalesce(supply_price, 0), product_id, shop_id); "
           "CREATE INDEX product_shop_price_wholesale ON product_shop_prices (coalesce(wholesale_price, 0), product_id, shop_id)");
    t.reopen();
    const auto indexed = [&](const QString& name) {
        return t.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'");
    };
    EXPECT_EQ(indexed("product_sku"), SqlValue(qint64{1}));
    // The loop checks each name separately, so a failure prints which price index was left.
    for (const char* price : {"product_shop_price_retail", "product_shop_price_supply", "product_shop_price_wholesale"})
        EXPECT_EQ(indexed(QString::fromLatin1(price)), SqlValue(qint64{0})) << price;
}

// A file of the current version whose pending QR payments table has the shape without the company
// column: the open adds the column, and the rows stored without a company are reconciled by the
// first company that reads them.
TEST(SchemaMigration, aCurrentFileWithoutThePendingPaymentCompanyGetsItOnOpen) {
    TempDatabase t;
    // Closes the database's own connection before the raw one replaces the table underneath it.
    t.db.reset();
    {
        sqlite3* raw = nullptr;
        // Without SQLITE_OPEN_CREATE a wrong path fails here instead of silently producing an
        // empty file.
        ASSERT_EQ(sqlite3_open_v2(t.path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The row 'old' is stored in the shape that has no company column, so it has no company
        // once the column is added.
        ASSERT_EQ(sqlite3_exec(raw,
                               "DROP TABLE marvo_pay_pending_payment;"
                               "CREATE TABLE \"marvo_pay_pending_payment\" (\"order_id\" TEXT NOT NULL, "
                               "\"invoice_id\" TEXT NULL, PRIMARY KEY (\"order_id\"));"
                               "INSERT INTO marvo_pay_pending_payment (order_id, invoice_id) VALUES ('old', 'INV-old');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    for (int open = 0; open < 2; ++open) t.reopen();  // the repair runs again without harm
    EXPECT_EQ(t.scalar("SELECT user_version FROM pragma_user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));

    // Taken after the last reopen, because a DAO belongs to the database it came from and t.db was
    // reset above.
    auto& dao = t.db->dao<MarvoPayPendingPaymentDao>();
    runSync(dao.insertIfAbsent("new", "C1"));
    // The order was inserted without an invoice; this writes the invoice to that same order, as
    // the read below confirms.
    runSync(dao.upsert(QStringLiteral("INV-new"), "new", "C1"));
    runSync(dao.insertIfAbsent("other", "C2"));
    EXPECT_EQ(runSync(dao.readByOrderId("new"))->invoiceId, QStringLiteral("INV-new"));

    // C1 has to read before C2: the first company to read takes over the row 'old'. With the two
    // calls swapped, C2 would own it and both sizes below would be wrong.
    auto mine = runSync(dao.readAll("C1"));
    // Sorted here so that the test does not depend on the order readAll returns; 'new' then comes
    // before 'old'.
    std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.orderId < b.orderId; });
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0], (MarvoPayPendingPaymentTableData{"new", QStringLiteral("INV-new"), QStringLiteral("C1")}));
    // The invoice stored before the column existed is kept, and the company is now C1.
    EXPECT_EQ(mine[1], (MarvoPayPendingPaymentTableData{"old", QStringLiteral("INV-old"), QStringLiteral("C1")}));
    ASSERT_EQ(runSync(dao.readAll("C2")).size(), 1u);  // stamped: no longer another company's
    EXPECT_EQ(runSync(dao.readAll("C2"))[0].orderId, "other");
}

// A version-24 file kept the requests whose answer was lost in its settings, which every logout
// empties: the upgrade moves them into the table of requests in doubt, tagged with the company
// they name or else the one signed in, and the settings keep nothing of them. Once: a later open
// moves nothing again.
TEST(SchemaMigration, aVersion24FileMovesItsRequestsInDoubtOutOfTheSettings) {
    TempDatabase t;
    // The three records each lack something the upgrade has to fill in. This one names its user U9
    // but neither a company nor a time.
    const QString repayment = QStringLiteral(R"({"debt_id":"d-1","customer_id":"","user_id":"U9","payments":[]})");
    // Names no company either, but has a time under since.
    const QString bulk = QStringLiteral(R"({"debt_id":"","customer_id":"cu-1","user_id":"U1","since":"2026-12-18T04:00:00.000Z"})");
    // One setting holds a map of requests keyed by barcode. The entry names company C2 and its
    // time, but no user.
    const QString creates = QStringLiteral(R"({"478":{"company_id":"C2","sku":"T-1","name":"Tea","sent_at":"2026-12-17T10:00:00.000Z"}})");
    t.db.reset();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(t.path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        // Without the table and with version 24 the file looks as it did before the move, so the
        // upgrade must both create the table and fill it.
        ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE requests_in_doubt; PRAGMA user_version = 24;", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO local_storage (key, value) VALUES (?, ?)", -1, &insert, nullptr), SQLITE_OK);
        // companyId and userId say who is signed in and supply what a record leaves out.
        // retailCurrency has nothing to do with requests and must stay.
        const std::pair<QString, QString> settings[] = {{"companyId", "C1"},
                                                        {"userId", "U1"},
                                                        {"debtRepaymentInDoubt:debt:d-1", repayment},
                                                        {"debtRepaymentInDoubt:customer:cu-1", bulk},
                                                        {"unansweredProductCreates", creates},
                                                        {"retailCurrency", "UZS"}};
        for (const auto& [key, value] : settings) {
            const QByteArray k = key.toUtf8();
            const QByteArray v = value.toUtf8();
            // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the
            // statement does not depend on k and v, which end with each turn of the loop.
            sqlite3_bind_text(insert, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        // An open statement would make sqlite3_close refuse, so it is finalized first.
        sqlite3_finalize(insert);
        sqlite3_close(raw);
    }
    t.reopen();
    // Called once after the upgrade and again after the later open. Sorting by company and key
    // makes the list comparable, and each row becomes one text with its six columns joined by a
    // bar.
    const auto rows = [&t] {
        return runSync(t.db->read([](Sql& s) {
            QStringList out;
            Query q = s.query("SELECT company_id, request_key, kind, user_id, sent_at_ms, record FROM requests_in_doubt "
                              "ORDER BY company_id, request_key");
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < 6; ++i) row << sqlValueText(q.value(i));
                out << row.join(u'|');
            }
            return out;
        }));
    };
    // The table keeps times as milliseconds since the epoch, so the expected numbers are computed
    // from the same ISO texts that the records contain.
    const QString sentAt = QString::number(QDateTime::fromString("2026-12-17T10:00:00.000Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
    const QString since = QString::number(QDateTime::fromString("2026-12-18T04:00:00.000Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
    // The first two rows get company C1 from the settings. The repayment keeps its own user U9 and
    // gets time 0, as it has none. The product request keeps C2 and gets the signed-in user U1; in
    // its record the map key 478 becomes the barcode and the company is left out, having its own
    // column.
    const QStringList moved{
        "C1|customer:cu-1|bulkRepayment|U1|" + since + "|" + bulk,
        "C1|debt:d-1|debtRepayment|U9|0|" + repayment,
        "C2|product:478|productCreate|U1|" + sentAt + R"(|{"barcode":"478","sku":"T-1","name":"Tea","sent_at":"2026-12-17T10:00:00.000Z"})",
    };
    EXPECT_EQ(rows(), moved);
    // The three request settings are gone and the unrelated ones remain.
    EXPECT_EQ(t.scalar("SELECT group_concat(key, ',') FROM (SELECT key FROM local_storage ORDER BY key)"),
              SqlValue(QString("companyId,retailCurrency,userId")));
    EXPECT_EQ(t.scalar("SELECT user_version FROM pragma_user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    // Settled meanwhile and forgotten, it does not come back at the next start.
    t.exec("DELETE FROM requests_in_doubt WHERE request_key = 'debt:d-1'");
    t.reopen();
    // Of the three moved rows the deleted one stays away, leaving customer:cu-1 and product:478.
    EXPECT_EQ(rows().size(), 2);
}

namespace {

// Every row of the order tables, as text, table by table in stored order.
QStringList orderRowsOf(TempDatabase& t) {
    return runSync(t.db->read([](Sql& s) {
        QStringList out;
        for (const QString& table : OrderDao::allTables()) {
            Query q = s.query("SELECT * FROM \"" + table + "\" ORDER BY rowid");
            while (q.next()) {
                QStringList row{table};
                for (int i = 0; i < q.columnCount(); ++i) row << sqlValueText(q.value(i));
                out << row.join(u'|');
            }
        }
        return out;
    }));
}

}  // namespace

// A version-20 file with orders, from before the sales history's and home page's order indexes:
// the open builds them over the stored orders and leaves every order row as it was.
TEST(SchemaMigration, aVersion20FileGetsTheOrderListIndexesAndKeepsItsOrders) {
    const QStringList added{"order_sales_list", "order_item_order_measurement", "order_payment_order_amount",
                            "order_company_recorded"};
    TempDatabase t;
    OrderSnapshot undated = test::fullOrder("B", 1);
    // A date not written in ISO form: building indexes over the stored orders has to cope with it
    // and leave the text unchanged.
    undated.displaySoldAt = QStringLiteral("17/02/2026");
    runSync(t.db->dao<OrderDao>().putAll({test::fullOrder("A", 3), undated}));
    // Taken before the indexes are dropped and the file is reopened, as the state to compare with.
    const QStringList stored = orderRowsOf(t);
    for (const QString& index : added) t.exec("DROP INDEX " + index);
    t.exec("PRAGMA user_version = 20");

    t.reopen();
    EXPECT_EQ(t.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    for (const auto* index : schemaRegistry().indexesInOrder()) {
        for (const QString& name : added) {
            // The spaces and ON around the name make it match as a whole, so an index whose name
            // merely contains another is skipped.
            if (!index->createSql.contains(" " + name + " ON ")) continue;
            EXPECT_EQ(t.scalar("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'"),
                      SqlValue(index->createSql))
                << name.toStdString();
        }
    }
    // The loop above compares nothing for a name the registry does not have. Counting all 4 in the
    // file closes that gap.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('" +
                       added.join("', '") + "')"),
              SqlValue(qint64{4}));
    EXPECT_EQ(orderRowsOf(t), stored);
    // The new indexes agree with the rows they were built over (an index on an expression too).
    EXPECT_EQ(t.scalar("PRAGMA integrity_check"), SqlValue(QString("ok")));
}

// A version-25 file: the orders it holds as made here are recorded as the till's own, so that a
// session's wipe and their download again leave them made here.
TEST(SchemaMigration, aVersion25FileRecordsTheOrdersMadeHere) {
    TempDatabase t;
    OrderSnapshot elsewhere = test::fullOrder("E", 1);
    // The two orders differ in this flag as well as in id: H counts as made here, E does not.
    elsewhere.createdOffline = false;
    runSync(t.db->dao<OrderDao>().putAll({test::fullOrder("H", 1), elsewhere}));
    // Dropped after the orders were stored, so anything recorded until now is gone and the entry
    // for H can only come from the upgrade.
    t.exec("DROP TABLE till_orders");
    t.exec("PRAGMA user_version = 25");

    t.reopen();
    EXPECT_EQ(t.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    // E must not appear: recording it would later mark an order from elsewhere as made here.
    EXPECT_EQ(t.scalar("SELECT group_concat(order_id) FROM till_orders"), SqlValue(QString("H")));
    // The list of orders to spare is empty, so H is wiped too, and only till_orders can still tell
    // where it was made.
    runSync(t.db->dao<OrderDao>().clearExcept({}));
    OrderSnapshot copy = test::fullOrder("H", 1);
    copy.createdOffline = false;  // as the back office hands it back
    ASSERT_TRUE(runSync(t.db->dao<OrderDao>().addBulk({copy})));
    // The copy arrived with the flag off, yet the stored order has 1, because its id is among the
    // recorded ones.
    EXPECT_EQ(t.scalar("SELECT created_offline FROM orders WHERE id = 'H'"), SqlValue(qint64{1}));
}
