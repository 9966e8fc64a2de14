/*
 * Runs the DAOs for payment types, currencies, cheque templates and favourites against a temporary
 * SQLite database. Tests write snapshots through a DAO and read them back, with raw SQL used to
 * count child rows, plant odd texts or make inserts fail. Builder functions give fixed snapshots,
 * so an expected value is the same builder call with the few fields that storage changes. Failure
 * tests check three things together: the answer is false, one error is logged, and the earlier
 * rows are still there.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/schema_registry.h"

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/services/logging/log.h"
#include "database/database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

struct ReferenceStores : ::testing::Test {
    TempDatabase t;
    // The failure tests read the log's history, so the log is initialised before each test body.
    void SetUp() override { Log::init(); }

    // Counts with SQL instead of through a DAO, so child rows left behind without a parent are
    // seen too. The table name is pasted into the statement and must be a plain identifier.
    qint64 count(const QString& table) {
        return std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM ") + table));
    }
    // Any insert into `table` fails inside SQLite, as a full disk would.
    void failInserts(const QString& table) {
        // ABORT undoes only the failing statement and leaves the transaction open. Rows deleted or
        // inserted earlier in the same replacement come back only if the DAO rolls back, which is
        // what the failure tests rely on.
        t.exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                   .arg(table));
    }
    // Counts error entries that have this exact message and carry an error object. The history may
    // already hold such entries, so callers take the count before the failing call and expect one
    // more.
    static int errorsLogged(const QString& message) {
        int n = 0;
        for (const auto& e : Log::viewer().history())
            if (e.level == LogLevel::error && e.message == message && e.error) ++n;
        return n;
    }
};

// Only id, sequence and name vary; the rest is fixed, so two calls with the same arguments compare
// equal.
CompanyPaymentTypeSnapshot aType(QString id, std::optional<qint64> sequence, QString name = QStringLiteral("Cash")) {
    return {id, QStringLiteral("c1"), PaymentTypeSnapshot{QStringLiteral("base"), QStringLiteral("Base")},
            QStringLiteral("tok"), name, true, sequence, false, true};
}

}  // namespace

TEST_F(ReferenceStores, paymentTypesComeBackInDisplayOrder) {
    auto& dao = t.db->dao<CompanyPaymentTypeDao>();
    EXPECT_EQ(runSync(dao.count()), 0);
    // An empty base type, as opposed to a filled one, is expected to come back as no base type at
    // all.
    auto noBase = aType("d", 1);
    noBase.paymentType = PaymentTypeSnapshot{};
    // Seven entries go in and four stay: the second "a" loses to the first, and the two entries
    // without an id are skipped.
    ASSERT_TRUE(runSync(dao.replaceAll({aType("a", 0), aType("b", std::nullopt), aType("c", 1), noBase,
                                        aType("a", 9, "second a"), aType("", 0), CompanyPaymentTypeSnapshot{}})));
    auto expectedD = noBase;
    expectedD.paymentType = std::nullopt;
    // A missing sequence sorts before 0, so "b" leads although it was written second. "c" and "d"
    // share sequence 1 and keep the order in which they were written.
    EXPECT_EQ(runSync(dao.getAll()),
              (std::vector<CompanyPaymentTypeSnapshot>{aType("b", std::nullopt), aType("a", 0), aType("c", 1), expectedD}));
    EXPECT_EQ(runSync(dao.count()), 4);
}

TEST_F(ReferenceStores, paymentTypePutAllOverwritesEveryColumnAndKeepsOthers) {
    auto& dao = t.db->dao<CompanyPaymentTypeDao>();
    runSync(dao.putAll({aType("a", 0), aType("b", 1)}));
    // An absent name must clear the stored "Cash", not leave it in place; "b" is not in the batch
    // and stays as it was.
    auto unnamed = aType("a", 0);
    unnamed.name = std::nullopt;
    runSync(dao.putAll({unnamed}));
    EXPECT_EQ(runSync(dao.getAll()), (std::vector<CompanyPaymentTypeSnapshot>{unnamed, aType("b", 1)}));
    // An empty replacement is a valid one: it succeeds and empties the table, whereas an empty
    // putAll changes nothing.
    ASSERT_TRUE(runSync(dao.replaceAll({})));
    EXPECT_EQ(runSync(dao.count()), 0);
}

TEST_F(ReferenceStores, failedPaymentTypeReplacementAnswersFalseLogsAndKeepsRows) {
    auto& dao = t.db->dao<CompanyPaymentTypeDao>();
    runSync(dao.putAll({aType("a", 0)}));
    std::vector<std::vector<CompanyPaymentTypeSnapshot>> seen;
    auto stream = dao.watchAll();
    auto sub = stream.listen([&](const auto& v) { seen.push_back(v); });
    // The stream delivers its first list asynchronously. Waiting for it makes sure the watcher is
    // running before the replacement fails.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    failInserts("company_payment_types");
    const int before = errorsLogged("replace paymentTypes error");
    EXPECT_FALSE(runSync(dao.replaceAll({aType("b", 0)})));
    EXPECT_EQ(errorsLogged("replace paymentTypes error"), before + 1);
    EXPECT_EQ(runSync(dao.getAll()), std::vector<CompanyPaymentTypeSnapshot>{aType("a", 0)});
    // The last list the watcher received must still be the old one; neither an empty list nor "b"
    // may be left as its final state.
    EXPECT_EQ(seen.back(), std::vector<CompanyPaymentTypeSnapshot>{aType("a", 0)});
}

namespace {
// Holds two supply currencies and two rates, figures the row counts below depend on. The small
// rate 0.000079 also shows that a fraction survives storage.
CompanyCurrencySnapshot aCurrencySet(std::optional<QString> companyId = QStringLiteral("c1")) {
    CompanyCurrencySnapshot s;
    s.companyId = std::move(companyId);
    s.retailCurrency = RetailCurrencySnapshot{"national", "UZS", 2};
    s.supplyCurrencies = {{"foreign", "USD"}, {"national", "UZS"}};
    s.currencyRates = {{"USD", "UZS", 12650.5}, {"UZS", "USD", 0.000079}};
    return s;
}
}  // namespace

TEST_F(ReferenceStores, currencySetRoundTripsWithItsRepeatRules) {
    auto& dao = t.db->dao<CompanyCurrencyDao>();
    EXPECT_EQ(runSync(dao.find()), std::nullopt);
    EXPECT_EQ(runSync(dao.count()), 0);
    auto input = aCurrencySet();
    // Within one set the first entry of a source and target pair wins, so USD to UZS stays
    // 12650.5. Entries lacking a source have no full key and are not compared with each other.
    // Supply currencies follow the same rule by code.
    input.currencyRates.push_back({"USD", "UZS", 1.0});          // same pair: dropped
    input.currencyRates.push_back({std::nullopt, "UZS", 2.0});   // no source: kept
    input.currencyRates.push_back({std::nullopt, "UZS", 3.0});   // kept as well
    input.supplyCurrencies.push_back({"other", "USD"});           // same code: dropped
    input.supplyCurrencies.push_back({"x", std::nullopt});
    input.supplyCurrencies.push_back({"y", std::nullopt});
    ASSERT_TRUE(runSync(dao.replace(input)));
    auto expected = aCurrencySet();
    expected.currencyRates.push_back({std::nullopt, "UZS", 2.0});
    expected.currencyRates.push_back({std::nullopt, "UZS", 3.0});
    expected.supplyCurrencies.push_back({"x", std::nullopt});
    expected.supplyCurrencies.push_back({"y", std::nullopt});
    EXPECT_EQ(runSync(dao.find()), expected);

    // Replacing with a set that has no lists must also remove the child rows of the previous set,
    // which the count of 0 confirms.
    CompanyCurrencySnapshot bare;
    bare.retailCurrency = RetailCurrencySnapshot{};
    ASSERT_TRUE(runSync(dao.replace(bare)));
    EXPECT_EQ(runSync(dao.find()), CompanyCurrencySnapshot{}) << "no company id and an empty retail currency read back absent";
    EXPECT_EQ(count("company_currency_rates") + count("company_supply_currencies"), 0);
}

TEST_F(ReferenceStores, currencyPutAllReplacesOneCompanyAndLeavesOthers) {
    auto& dao = t.db->dao<CompanyCurrencyDao>();
    runSync(dao.putAll({aCurrencySet("c1"), aCurrencySet("c2")}));
    CompanyCurrencySnapshot c1;
    c1.companyId = "c1";
    c1.currencyRates = {{"EUR", "UZS", 14000.0}};
    // Both entries are for c1, and the first one wins, so the EUR rate is stored and the default
    // set behind it is ignored.
    runSync(dao.putAll({c1, aCurrencySet("c1")}));
    EXPECT_EQ(runSync(dao.find()), c1) << "the first company stays first; its retail columns are cleared";
    // One rate is left for c1 and two for c2. A total of 5 would mean that the old rates of c1 had
    // not been removed.
    EXPECT_EQ(count("company_currency_rates"), 3);
    runSync(dao.putAll({}));
    EXPECT_EQ(runSync(dao.count()), 2);
}

TEST_F(ReferenceStores, failedCurrencyReplaceAnswersFalseAndWatchFollowsWrites) {
    auto& dao = t.db->dao<CompanyCurrencyDao>();
    std::vector<std::optional<CompanyCurrencySnapshot>> seen;
    auto stream = dao.watch();
    auto sub = stream.listen([&](const auto& v) { seen.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], std::nullopt);
    ASSERT_TRUE(runSync(dao.replace(aCurrencySet())));
    // A write wakes the watcher by itself; the test waits for the second value without asking for
    // it.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], aCurrencySet());

    // The failure strikes a child table, so a row for c9 may already have been written by then.
    // The lookup below must still find c1 with its lists complete.
    failInserts("company_supply_currencies");
    const int before = errorsLogged("replace currency error");
    auto other = aCurrencySet("c9");
    EXPECT_FALSE(runSync(dao.replace(other)));
    EXPECT_EQ(errorsLogged("replace currency error"), before + 1);
    EXPECT_EQ(runSync(dao.find()), aCurrencySet());
    runSync(dao.clear());
    EXPECT_EQ(runSync(dao.find()), std::nullopt);
}

namespace {
// Builds a filled template with the given number of items; pass 0 to supply items by hand or to
// test a template without them.
ChequeSnapshot aTemplate(QString id, int items = 2) {
    ChequeSnapshot s;
    s.id = id;
    s.name = "Template " + id;
    s.companyId = "c1";
    s.hasLogo = true;
    s.localLogoUrl = "/tmp/logo.png";
    s.logoImage = ChequeLogoImageSnapshot{"img", "https://files/logo.png", "logo.png", 100, 50, 1, 2, 0, 60};
    s.width = 80;
    s.displayText = "<b>Thanks</b>";
    s.isDefault = false;
    // Sequences run downwards, 10 then 9 for two items. Reading the items back in list order
    // therefore proves that they are not sorted by sequence.
    for (int i = 0; i < items; ++i)
        s.chequeItems.push_back({id + "-item" + QString::number(i), "opt", std::nullopt,
                                 ChequeOptionSnapshot{"o" + QString::number(i), "HEADER", "Header", 1},
                                 10 - i, true});
    return s;
}
}  // namespace

TEST_F(ReferenceStores, templatesRoundTripInWriteOrderWithTheirItems) {
    auto& dao = t.db->dao<ChequeDao>();
    EXPECT_EQ(runSync(dao.count()), 0);
    auto plain = aTemplate("t2", 0);
    plain.logoImage = ChequeLogoImageSnapshot{};
    auto withBareItems = aTemplate("t3", 0);
    // Two items without an id are both kept, since they cannot be matched. Of the two with the id
    // "same", the first stays and the second is dropped.
    withBareItems.chequeItems = {{std::nullopt, "a", std::nullopt, ChequeOptionSnapshot{}, 1, true},
                                 {std::nullopt, "b", std::nullopt, std::nullopt, 2, false},
                                 {"same", "c", std::nullopt, std::nullopt, 3, true},
                                 {"same", "d", std::nullopt, std::nullopt, 4, true}};
    // The second "t1" has no items and must not replace the first or strip its items. The last
    // template has no id and is skipped.
    ASSERT_TRUE(runSync(dao.replaceAll({aTemplate("t1"), plain, withBareItems, aTemplate("t1", 0), ChequeSnapshot{}})));

    // What comes back differs from the input in three places: an empty logo image and an empty
    // option read as absent, and the last item, the repeated "same", is gone.
    auto plainBack = plain;
    plainBack.logoImage = std::nullopt;
    auto bareBack = withBareItems;
    bareBack.chequeItems[0].chequeOption = std::nullopt;
    bareBack.chequeItems.pop_back();
    EXPECT_EQ(runSync(dao.getAll()), (std::vector<ChequeSnapshot>{aTemplate("t1"), plainBack, bareBack}));
    EXPECT_EQ(runSync(dao.get(QString("t3"))), bareBack);
    EXPECT_EQ(runSync(dao.get(QString("none"))), std::nullopt);
    // Looking up a missing id is not an error; it answers like an id that is not stored.
    EXPECT_EQ(runSync(dao.get(std::nullopt)), std::nullopt);
}

TEST_F(ReferenceStores, templatePutAllKeepsPlacesOverwritesColumnsAndDropsMissingItems) {
    auto& dao = t.db->dao<ChequeDao>();
    runSync(dao.putAll({aTemplate("t1"), aTemplate("t2")}));
    // Goes from two items to one and loses its text, so both a leftover item and a leftover column
    // value would show.
    auto shorter = aTemplate("t1", 1);
    shorter.displayText = std::nullopt;
    runSync(dao.putAll({aTemplate("t0"), shorter}));
    // An existing template keeps its place when it is overwritten. The new "t0" goes to the end,
    // although it came first in its batch.
    EXPECT_EQ(runSync(dao.getAll()), (std::vector<ChequeSnapshot>{shorter, aTemplate("t2"), aTemplate("t0")}));
    runSync(dao.putAll({}));
    EXPECT_EQ(runSync(dao.count()), 3);

    // The trigger fires on items, after the old templates may have been deleted. The count of 3
    // shows that the whole replacement was undone.
    failInserts("cheque_items");
    const int before = errorsLogged("replace cheques error");
    EXPECT_FALSE(runSync(dao.replaceAll({aTemplate("t9")})));
    EXPECT_EQ(errorsLogged("replace cheques error"), before + 1);
    EXPECT_EQ(runSync(dao.count()), 3);
    runSync(dao.clear());
    // Clearing must empty the item table too, not just the templates.
    EXPECT_EQ(count("cheques") + count("cheque_items"), 0);
}

namespace {
CompanyBookmarkSnapshot aBookmark(QString localId, qint64 position, QString companyId = QStringLiteral("c1"),
                                  BookmarkSync sync = BookmarkSync::success) {
    // The 10 milliseconds check that storage keeps fractions of a second, and the 60 seconds
    // between the two times would expose swapped columns.
    const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    return {localId,  companyId, "product",  "p-" + localId, position, "srv-" + localId, "Tea",
            "tea.png", sync,     BookmarkOp::none, at, at.addSecs(-60)};
}
}  // namespace

TEST_F(ReferenceStores, favouritesComeInGridOrderPerCompany) {
    auto& dao = t.db->dao<CompanyBookmarkDao>();
    EXPECT_TRUE(runSync(dao.getForCompany("c1")).empty());
    // Position decides the order, not the order of writing: "a" and "c" share position 1 and come
    // before "b" at 2. The second "a" of the same company is dropped, which leaves four rows, one
    // of them in c2.
    runSync(dao.replaceAll({aBookmark("b", 2), aBookmark("a", 1), aBookmark("c", 1), aBookmark("x", 0, "c2"),
                            aBookmark("a", 5)}));
    EXPECT_EQ(runSync(dao.getForCompany("c1")),
              (std::vector<CompanyBookmarkSnapshot>{aBookmark("a", 1), aBookmark("c", 1), aBookmark("b", 2)}));
    EXPECT_EQ(runSync(dao.getAll()).size(), 4u);
}

TEST_F(ReferenceStores, favouriteReplacementsKeepOtherCompaniesAndClearAbsentFields) {
    auto& dao = t.db->dao<CompanyBookmarkDao>();
    runSync(dao.replaceAll({aBookmark("a", 1), aBookmark("x", 0, "c2"), aBookmark("y", 1, "c2")}));
    // Carries the local id of a c2 favourite into c1 and has no server id, so the test covers both
    // the key and the clearing of a column.
    auto moved = aBookmark("y", 3, "c1", BookmarkSync::process);
    moved.serverId = std::nullopt;
    moved.pendingOp = BookmarkOp::delete_;
    runSync(dao.replaceForCompany("c1", {moved}));
    EXPECT_EQ(runSync(dao.getForCompany("c1")), std::vector<CompanyBookmarkSnapshot>{moved});
    // The same local id in another company is another favourite: c2's "y" stays c2's.
    EXPECT_EQ(runSync(dao.getForCompany("c2")),
              (std::vector<CompanyBookmarkSnapshot>{aBookmark("x", 0, "c2"), aBookmark("y", 1, "c2")}));
    // An empty list removes the favourites of c2 and leaves those of c1 alone.
    runSync(dao.replaceForCompany("c2", {}));
    EXPECT_EQ(runSync(dao.getAll()), std::vector<CompanyBookmarkSnapshot>{moved});
}

// A file whose favourites are keyed by local id alone is rebuilt keyed by company on open, rows
// kept; from then on two companies' favourites of the same local id are two rows.
TEST_F(ReferenceStores, favouritesOfAnOlderFileAreKeyedByCompanyOnOpen) {
    auto& before = t.db->dao<CompanyBookmarkDao>();
    runSync(before.replaceAll({aBookmark("a", 1), aBookmark("x", 0, "c2")}));
    // The older table is derived from the current schema text, so its columns match and SELECT *
    // can copy the rows by position.
    QString older = schemaRegistry().table("company_bookmarks")->createSql;
    older.replace(R"(PRIMARY KEY ("local_id", "company_id"))", R"(PRIMARY KEY ("local_id"))");
    older.replace(R"("company_bookmarks")", R"("company_bookmarks_older")");
    // Stops the test if the key text did not match and the composite key is still there; otherwise
    // the rebuild would be tested on a table that is already up to date.
    ASSERT_FALSE(older.contains("company_id\")")) << older.toStdString();
    // Copies in rowid order, so the rows keep their order for the comparison after reopening. The
    // statements run as one script, which needs the schema text to end in its own semicolon.
    t.exec(older + "INSERT INTO company_bookmarks_older SELECT * FROM company_bookmarks ORDER BY rowid;"
                   "DROP TABLE company_bookmarks; ALTER TABLE company_bookmarks_older RENAME TO company_bookmarks;");
    t.reopen();
    t.reopen();  // the rebuild happens once
    // Fetched again after reopening, since the earlier reference was taken from the previous
    // opening.
    auto& dao = t.db->dao<CompanyBookmarkDao>();
    EXPECT_EQ(runSync(dao.getAll()), (std::vector<CompanyBookmarkSnapshot>{aBookmark("a", 1), aBookmark("x", 0, "c2")}));
    // Local id "a" now exists in both companies. With the old key, the write for c2 would collide
    // with the row of c1.
    runSync(dao.replaceForCompany("c2", {aBookmark("x", 0, "c2"), aBookmark("a", 4, "c2")}));
    EXPECT_EQ(runSync(dao.getForCompany("c1")), std::vector<CompanyBookmarkSnapshot>{aBookmark("a", 1)});
    EXPECT_EQ(runSync(dao.getForCompany("c2")),
              (std::vector<CompanyBookmarkSnapshot>{aBookmark("x", 0, "c2"), aBookmark("a", 4, "c2")}));
}

TEST_F(ReferenceStores, favouriteWithAnUnknownStatusFailsTheRead) {
    auto& dao = t.db->dao<CompanyBookmarkDao>();
    runSync(dao.replaceAll({aBookmark("a", 1)}));
    // The table does not use the texts of bookmarkSyncValue: "SUCCESS" is that function's text for
    // success, yet as a column value it is unknown. The DAO throws here instead of falling back to
    // a default.
    t.exec("UPDATE company_bookmarks SET sync_status = 'SUCCESS'");
    EXPECT_THROW(runSync(dao.getAll()), DbException);
}

// A favourite without its times (never sent, never answered) is stored with an empty text and
// reads back without them; the text an older build wrote for a missing time reads back the same.
TEST_F(ReferenceStores, aFavouriteWithoutItsTimesReadsBack) {
    auto& dao = t.db->dao<CompanyBookmarkDao>();
    auto unsent = aBookmark("a", 1);
    unsent.updatedAt = QDateTime();
    unsent.serverUpdatedAt = QDateTime();
    runSync(dao.replaceAll({unsent}));
    // In SQL, joining with NULL gives NULL, so the result "|" proves that both columns hold an
    // empty text and not NULL.
    EXPECT_EQ(t.scalar("SELECT updated_at || '|' || server_updated_at FROM company_bookmarks"), SqlValue(QString("|")));
    EXPECT_EQ(runSync(dao.getAll()), std::vector<CompanyBookmarkSnapshot>{unsent});
    // Each text is an offset with no date or clock time. One of them is not zero, so comparing
    // with "+00:00" alone would not be enough.
    for (const char* older : {" +00:00", "+00:00", "+05:00"}) {
        SCOPED_TRACE(older);
        t.exec(QStringLiteral("UPDATE company_bookmarks SET updated_at = '%1', server_updated_at = '%1'").arg(QLatin1String(older)));
        EXPECT_EQ(runSync(dao.getAll()), std::vector<CompanyBookmarkSnapshot>{unsent});
    }
    // A time that is there still reads as itself, and a text that is no time still fails the read.
    runSync(dao.replaceAll({aBookmark("a", 1)}));
    EXPECT_EQ(runSync(dao.getAll()), std::vector<CompanyBookmarkSnapshot>{aBookmark("a", 1)});
    t.exec("UPDATE company_bookmarks SET updated_at = 'yesterday'");
    EXPECT_THROW(runSync(dao.getAll()), DbException);
}

TEST(BookmarkEnums, legacyTextsReadBackAndUnknownTextsFallBack) {
    // Each value must survive the trip to text and back; two values sharing a text would fail
    // here.
    for (auto op : {BookmarkOp::none, BookmarkOp::create, BookmarkOp::delete_, BookmarkOp::reorder})
        EXPECT_EQ(bookmarkOpFromValue(bookmarkOpValue(op)), op);
    for (auto s : {BookmarkSync::process, BookmarkSync::success, BookmarkSync::fail})
        EXPECT_EQ(bookmarkSyncFromValue(bookmarkSyncValue(s)), s);
    EXPECT_EQ(bookmarkOpValue(BookmarkOp::none), "none");
    EXPECT_EQ(bookmarkSyncValue(BookmarkSync::success), "SUCCESS");
    // The conversions never throw for these texts. An empty or differently cased operation reads
    // as none, and an unknown status reads as success, not as fail.
    EXPECT_EQ(bookmarkOpFromValue(""), BookmarkOp::none);
    EXPECT_EQ(bookmarkOpFromValue("Reorder"), BookmarkOp::none);
    EXPECT_EQ(bookmarkSyncFromValue("fail?"), BookmarkSync::success);
}
