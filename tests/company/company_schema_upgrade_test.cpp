#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "database/database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

// A file of a build whose cashboxes had no local_payment_types column and no cashbox indexes
// (with the two tables every file of the program has had from its first version).
TEST(CompanySchemaUpgrade, oldCashboxesGainTheirColumnAndIndexesAndKeepTheirRows) {
    TempDatabase t(false);
    QDir().mkpath(QFileInfo(t.path).absolutePath());
    sqlite3* db = nullptr;
    sqlite3_open(t.path.toUtf8().constData(), &db);
    char* error = nullptr;
    sqlite3_exec(db, R"(
        CREATE TABLE "hydrated_state" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key"));
        CREATE TABLE "app_settings" ("id" TEXT NOT NULL, "read_scale_weight" INTEGER NOT NULL DEFAULT 0
            CHECK ("read_scale_weight" IN (0, 1)), PRIMARY KEY ("id"));
        CREATE TABLE "company" ("id" TEXT NOT NULL, "name" TEXT NULL, PRIMARY KEY ("id"));
        INSERT INTO company (id, name) VALUES ('c1', 'Acme');
        CREATE TABLE "cashboxes" ("id" TEXT NOT NULL, "company_id" TEXT NOT NULL REFERENCES company (id) ON DELETE CASCADE,
            "shop_id" TEXT NOT NULL, "name" TEXT NULL, "cheque_id" TEXT NULL, "e_pos" INTEGER NULL,
            PRIMARY KEY ("id", "company_id", "shop_id"));
        INSERT INTO cashboxes (id, company_id, shop_id, name) VALUES ('k1', 'c1', 's1', 'Till');
        PRAGMA user_version = 10;
    )", nullptr, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error;
    sqlite3_close(db);

    t.reopen();
    auto& dao = t.db->dao<CashboxDao>();
    const auto stored = runSync(dao.get("k1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cashbox, (CashboxTableData{"k1", "c1", "s1", "Till", {}, {}, {}}));
    for (const char* index : {"cashbox_id", "cashbox_shop_id", "cashbox_company_id", "shop_id"})
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'")
                               .arg(QLatin1String(index))),
                  SqlValue(qint64{1}))
            << index;
    auto withFlag = *stored;
    withFlag.cashbox.localPaymentTypes = true;
    runSync(dao.replaceAll({withFlag}));
    EXPECT_EQ(runSync(dao.get("k1")), withFlag);
}
