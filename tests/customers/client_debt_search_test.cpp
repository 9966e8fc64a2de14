/*
 * Exercises ClientDebtDao on temporary SQLite databases: searching, customer summaries, reading
 * times from date texts and change notifications. Tests describe debts briefly as DebtSpec, debtOf
 * expands them into full snapshots, and the dao stores them before its answers are compared. Dao
 * calls are asynchronous, so runSync waits for each result before the next step. Rows are chosen
 * so that a wrong filter or order shows up as a different list of ids or a different sum.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "customer_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

// Short form of a debt. An empty createdAt leaves the snapshot's time unset, and an empty
// paymentType gives a debt without transactions.
struct DebtSpec {
    QString id;
    std::optional<double> amount;
    std::optional<double> paid;
    QString createdAt;
    QString customer = "cu";
    QString shop = "s1";
    QString creator = "u1";
    QString paymentType;
};

// Builds the searchable texts from the ids: debt a of customer cu in shop s1 gets order number
// "N-a", debtor "Клиент cu" and shop "Shop_s1". The company is "co" unless the caller changes it
// afterwards.
ClientDebtSnapshot debtOf(const DebtSpec& s) {
    ClientDebtSnapshot d;
    d.id = s.id;
    d.companyId = "co";
    d.amount = s.amount;
    d.paidAmount = s.paid;
    if (!s.createdAt.isEmpty()) d.createdAt = s.createdAt;
    d.orderNumber = "N-" + s.id;
    d.customer = ClientDebtCustomerRecord{s.customer, "Клиент " + s.customer, {}, {}};
    d.shop = ClientDebtShopRecord{s.shop, "Shop_" + s.shop};
    d.createdBy = ClientDebtCreatedByRecord{s.creator, {}, {}, {}};
    if (!s.paymentType.isEmpty()) {
        ClientDebtTransactionRecord t;
        t.id = "t-" + s.id;
        t.payments = {{"p", 1, ClientDebtPaymentTypeRecord{s.paymentType, {}, {}}}};
        d.transactions = {t};
    }
    return d;
}

std::vector<QString> idsOf(const std::vector<ClientDebtSearchRow>& rows) {
    std::vector<QString> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

struct DebtSearch : ::testing::Test {
    TempDatabase t;
    // Bound from t, so it has to be declared after it.
    ClientDebtDao& dao = t.db->dao<ClientDebtDao>();
    void SetUp() override {
        std::vector<ClientDebtSnapshot> debts;
        for (const auto& s : std::vector<DebtSpec>{
                 {"a", 100, 0, "2024-01-02", "cu", "s1", "u1", "cash"},
                 {"b", 250, 50, "2024-01-01", "cu2", "s2", "u1", "card"},
                 {"c", 100, 100, "2024-01-03", "cu", "s2", "u2", ""},
                 {"d", std::nullopt, 0, "2024-01-04", "cu", "s1", "u1", "cash"},
             })
            debts.push_back(debtOf(s));
        // Newer than the other debts and with an ordinary amount, it would head the unfiltered
        // list if the company were ignored.
        auto other = debtOf({"e", 100, 0, "2024-01-05"});
        other.companyId = "other";
        debts.push_back(other);
        ASSERT_TRUE(runSync(dao.addBulk(debts)));
    }
    // Sets the company here, so the cases below name only the filter they are about.
    std::vector<QString> search(ClientDebtSearchFilter f) {
        f.companyId = "co";
        return idsOf(runSync(dao.searchRows(f)));
    }
};

}  // namespace

// Debt d is the newest of its company but has no amount, so it is absent even from the unfiltered
// list and from the creator filter that it matches.
TEST_F(DebtSearch, filtersCombineAndDebtsWithoutAmountNeverShow) {
    struct Case {
        const char* what;
        ClientDebtSearchFilter filter;
        std::vector<QString> ids;
    };
    // Stored text matches regardless of its case, but the search text is used as given: "n-a"
    // finds "N-a", while "КЛИЕНТ" finds nothing, so callers pass lower case. Both amount limits
    // are inclusive, and they apply to the full amount, not to what is still owed: c is fully paid
    // and still found. One matching payment type out of several is enough.
    const std::vector<Case> cases{
        {"all, newest first", {}, {"c", "a", "b"}},
        {"order number", {.searchText = "n-a"}, {"a"}},
        {"Cyrillic debtor name", {.searchText = "клиент cu2"}, {"b"}},
        {"upper case finds nothing", {.searchText = "КЛИЕНТ"}, {}},
        {"underscore is literal", {.searchText = "shop_s2"}, {"c", "b"}},
        {"percent is literal", {.searchText = "%"}, {}},
        {"shop", {.shopId = "s2"}, {"c", "b"}},
        {"customer and shop", {.shopId = "s2", .customerId = "cu"}, {"c"}},
        {"creator", {.createdById = "u1"}, {"a", "b"}},
        {"exact amount", {.fromAmount = 100, .toAmount = 100}, {"c", "a"}},
        {"payment type", {.companyPaymentTypeIds = {"card", "nope"}}, {"b"}},
        {"unused payment type", {.companyPaymentTypeIds = {"nope"}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(search(c.filter), c.ids) << c.what;
}

TEST_F(DebtSearch, identifierFiltersLeaveOneIndexUsable) {
    // In SQLite a unary plus keeps a column's condition from using an index while leaving its
    // meaning alone. The customer condition stays plain when present, then the creator, then the
    // shop, so the planner is left with one of these indexes.
    const auto all = ClientDebtDao::searchSql({.shopId = "s", .customerId = "c", .createdById = "u"});
    EXPECT_TRUE(all.contains("+shop_id = ?"));
    EXPECT_TRUE(all.contains("+created_by_id = ?"));
    EXPECT_TRUE(all.contains("AND customer_id = ?"));
    const auto shopAndCreator = ClientDebtDao::searchSql({.shopId = "s", .createdById = "u"});
    EXPECT_TRUE(shopAndCreator.contains("+shop_id = ?"));
    EXPECT_TRUE(shopAndCreator.contains("AND created_by_id = ?"));
    EXPECT_TRUE(ClientDebtDao::searchSql({.shopId = "s"}).contains("AND shop_id = ?"));
}

TEST(DebtSummary, newestDebtRepaymentDateAndTotal) {
    TempDatabase t;
    auto& dao = t.db->dao<ClientDebtDao>();
    // A customer without debts gets zeros and an empty date, not an error.
    EXPECT_EQ(runSync(dao.getCustomerSummary("cu", "co")), (ClientDebtSummary{0, "", 0}));

    auto older = debtOf({"1-old", 300, 100, "2024-01-01T08:00:00Z"});
    ClientDebtTransactionRecord first;
    first.id = "t1";
    first.createdAt = "2024-01-05 10:00:00";
    ClientDebtTransactionRecord later;
    later.id = "t0";
    later.createdAt = "2024-01-09 10:00:00";
    // The later date sits on the second transaction, so the expected result shows that the
    // transaction is not picked by its date.
    older.transactions = {first, later};
    auto newest = debtOf({"2-new", 80, 0, "2024-02-01"});
    auto overpaid = debtOf({"3-over", 10, 30, "2023-12-31 23:00:00"});
    auto undated = debtOf({"0-undated", 5, 0, "not a date"});
    runSync(dao.addBulk({older, newest, overpaid, undated}));

    const auto s = runSync(dao.getCustomerSummary("cu", "co"));
    // The newest debt by time is 2-new; the one whose date cannot be read does not compete with
    // it.
    EXPECT_EQ(s.lastDebtAmount, 80);
    // 2-new has nothing paid, so the date comes from the newest debt with a payment, 1-old.
    EXPECT_EQ(s.lastRepaymentDate, "2024-01-05 10:00:00");
    // Each debt adds its amount minus what was paid: 300 - 100, 80, 10 - 30 and 5, in all 265. An
    // overpaid debt lowers the total, and an undated one still counts.
    EXPECT_EQ(s.totalActiveDebtAmount, 200 + 80 - 20 + 5);
    EXPECT_EQ(runSync(dao.getCustomerSummary("cu", "other")), (ClientDebtSummary{0, "", 0}));

    // The newest paid debt decides, even without stored transactions.
    runSync(dao.put(debtOf({"4-paid", 50, 10, "2024-03-01"})));
    EXPECT_EQ(runSync(dao.getCustomerSummary("cu", "co")).lastRepaymentDate, "");
}

TEST(DebtSummary, rowsWithoutATimeNeverOutrankDatedOnes) {
    TempDatabase t;
    auto& dao = t.db->dao<ClientDebtDao>();
    // Many undated rows between dated ones: the order must stay a strict weak order.
    std::vector<ClientDebtSnapshot> debts;
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 2, 10, QChar('0'));
        // The amount equals i, so the summary reveals which row won. Days wrap after 28: i = 30 is
        // dated January 3, so a high id does not mean a recent debt.
        debts.push_back(debtOf({id, double(i), 0, i % 3 == 0 ? QStringLiteral("2024-01-%1").arg(i % 28 + 1, 2, 10, QChar('0')) : QString()}));
    }
    runSync(dao.addBulk(debts));
    // Newest dated: i with the largest day (i % 28 + 1): i = 27 -> day 28.
    EXPECT_EQ(runSync(dao.getCustomerSummary("cu", "co")).lastDebtAmount, 27);
}

// A file of the version before the store kept the debts' times read: the open reads them from the
// texts, and the list sorts and filters by them.
TEST(DebtReadTimes, aFileOfTheVersionBeforeGetsTheTimesOfItsDebtsReadOnOpen) {
    TempDatabase t;
    // The offset counts: 10:00 at +05:00 is 05:00 UTC, stored as 1704171600000.
    auto older = debtOf({"older", 100, 0, "2024-01-02T10:00:00+05:00"});
    // A repayment date without a time is kept as a day, while one with a time becomes
    // milliseconds; the expected text below shows one of each.
    older.repaymentDate = "2024-02-01";
    auto newer = debtOf({"newer", 100, 0, "2024-01-05T01:00:00Z"});
    newer.repaymentDate = "2024-02-01T12:30:00Z";
    auto undated = debtOf({"undated", 100, 0, "not a date"});
    ASSERT_TRUE(runSync(t.db->dao<ClientDebtDao>().addBulk({older, undated, newer})));
    // Closes the store before the file is altered through a separate connection.
    t.db.reset();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(t.path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Takes the file back to schema 20. The indexes go first because SQLite refuses to drop a
        // column that an index uses, and the lowered user_version makes the next open upgrade the
        // file.
        ASSERT_EQ(sqlite3_exec(raw,
                               "DROP INDEX client_debt_company_created_at;"
                               "DROP INDEX client_debt_owed_due_at;"
                               "DROP INDEX client_debt_owed_due_day;"
                               "DROP INDEX client_debt_company_created_figures;"
                               "ALTER TABLE client_debts DROP COLUMN created_at_ms;"
                               "ALTER TABLE client_debts DROP COLUMN repayment_at_ms;"
                               "ALTER TABLE client_debts DROP COLUMN repayment_day;"
                               "PRAGMA user_version = 20;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    t.reopen();
    EXPECT_EQ(t.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    // ifnull is needed because joining text with NULL gives NULL, and group_concat would then
    // leave the row out.
    EXPECT_EQ(t.scalar("SELECT group_concat(id || '=' || ifnull(created_at_ms, '-') || '/' || ifnull(repayment_at_ms, '-') || '/' || "
                       "ifnull(repayment_day, '-'), ' ') FROM (SELECT * FROM client_debts ORDER BY id)"),
              SqlValue(QString("newer=1704416400000/1706790600000/- older=1704171600000/-/2024-02-01 undated=-/-/-")));
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'client_debt_company_created_at'"), SqlValue(qint64{1}));
    ClientDebtSearchFilter all;
    all.companyId = "co";
    // The debt without a readable time comes last.
    EXPECT_EQ(idsOf(runSync(t.db->dao<ClientDebtDao>().searchRows(all))), (std::vector<QString>{"newer", "older", "undated"}));
}

TEST(DebtChanges, notifiesAfterDebtWritesAndOrderWritesOnly) {
    TempDatabase t;
    auto& dao = t.db->dao<ClientDebtDao>();
    auto changes = dao.watchChanges();
    std::vector<QSet<QString>> seen;
    auto sub = changes.listen([&](const QSet<QString>& tables) { seen.push_back(tables); });
    // No row matches, yet the write still counts as a change to orders: notifications follow the
    // tables named in the write.
    runSync(t.db->write({"orders"}, [](Sql& s) { s.exec("DELETE FROM orders WHERE id = 'none'"); }));
    runSync(t.db->write({"local_storage"}, [](Sql& s) { s.exec("INSERT INTO local_storage VALUES ('k', 'v')"); }));
    runSync(dao.put(debtOf({"x", 1, 0, ""})));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    // Gives an unwanted third notification, such as one for local_storage, a chance to arrive
    // before the exact count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].contains("orders"));
    EXPECT_TRUE(seen[1].contains("client_debts"));
}
