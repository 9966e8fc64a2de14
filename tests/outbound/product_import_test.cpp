/*
 * Drives ProductImportDao against the database held by the fixture and reads the tables back to
 * see what a call changed. Tests create a draft, fill it through the DAO or by direct inserts, and
 * then accept, mark up, repoint, refresh, list or clear it. runSync blocks on each coroutine, so
 * one step is finished before the next begins. googletest builds a new fixture for each test, so
 * ids can repeat between tests.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/db_exception.h"
#include "outbound_test_support.h"

using namespace marvo;
using namespace marvo::test;
using Line = ProductImportItemTableData;
using Header = ProductImportTableData;

namespace {

class ProductImportTest : public ::testing::Test {
protected:
    QueueDatabase q;
    ProductImportDao& dao() { return q.imports(); }
    // The optional is dereferenced unchecked, so the id has to exist; tests for absence call
    // readDocument themselves.
    Header doc(const QString& id) { return *runSync(dao().readDocument(id)); }
    std::vector<Line> lines(const QString& id) { return runSync(dao().readLines(id)); }
    // Inserts the lines around the DAO, so the draft keeps revision 0, which addToLine would have
    // raised once per line.
    QString draftWithLines(const QString& id, std::vector<ProductImportItemTableCompanion> ls) {
        runSync(dao().createDraft(header(id)));
        runSync(q.db->write(TableNames(QStringList{QStringLiteral("product_import_items")}), [ls](Sql& sql) {
            for (const auto& l : ls) {
                auto withText = l;
                const auto& v = l.values();
                withText.set(&Line::searchTextLower, ProductImportDao::lineSearchText(v.productName, v.sku, v.barcode));
                insert(sql, withText);
            }
        }));
        return id;
    }
};

// An accepted document keeps its number taken, while a deleted draft gives its number back: a
// holds 1, b gets 2, and once b is gone c gets 2 again.
TEST_F(ProductImportTest, NumbersArePerCompanyAndNeverReused) {
    EXPECT_EQ(runSync(dao().createDraft(header("a"))), 1);
    EXPECT_TRUE(runSync(dao().addToLine(line("a", "p", 1), at(1))));
    EXPECT_TRUE(runSync(dao().acceptDraft("a", at(2))));
    EXPECT_EQ(runSync(dao().createDraft(header("b"))), 2);
    EXPECT_EQ(runSync(dao().createDraft(header("x", "other"))), 1);
    EXPECT_TRUE(runSync(dao().deleteDraft("b")));
    EXPECT_EQ(runSync(dao().createDraft(header("c"))), 2);
    EXPECT_THROW(runSync(dao().createDraft(ProductImportTableCompanion().set(&Header::id, QStringLiteral("no-company")))),
                 std::exception);
}

// Follows the revision through one draft: two adds make 2, edits without effect leave it there, a
// put and a header change make 4, acceptance makes 5. After that each edit must return false and
// leave no trace.
TEST_F(ProductImportTest, EditsRaiseTheRevisionOnlyWhileDraft) {
    runSync(dao().createDraft(header("d")));
    EXPECT_TRUE(runSync(dao().addToLine(line("d", "p", 1, 10.0), at(1))));
    // Adding a product that is already there raises its quantity, 1 + 1 = 2, and keeps the first
    // supply price of 10 instead of taking 99.
    EXPECT_TRUE(runSync(dao().addToLine(line("d", "p", 1, 99.0), at(2))));
    auto ls = lines("d");
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_EQ(ls[0].measurementValue, 2.0);
    EXPECT_EQ(ls[0].supplyPrice, 10.0);
    EXPECT_EQ(ls[0].searchTextLower, QStringLiteral("name p\nsku-p\nbcp"));
    EXPECT_EQ(doc("d").localRevision, 2);
    EXPECT_EQ(doc("d").updatedAt, at(2));

    // No-op edits leave the header alone.
    EXPECT_TRUE(runSync(dao().putLine(ProductImportItemTableCompanion(), line("d", "p", 5), at(3))));
    EXPECT_TRUE(runSync(dao().deleteLine("d", "missing", at(3))));
    EXPECT_FALSE(runSync(dao().updateLine(ProductImportItemTableCompanion(), "d", "p", at(3))));
    EXPECT_FALSE(runSync(dao().updateLine(
        ProductImportItemTableCompanion().set(&Line::supplierId, std::optional<QString>("s")), "d", "missing", at(3))));
    EXPECT_EQ(doc("d").localRevision, 2);

    // With nullopt in place of a change set the passed line itself is applied: the quantity
    // becomes 5, not 2 + 5.
    EXPECT_TRUE(runSync(dao().putLine(std::nullopt, line("d", "p", 5), at(4))));
    EXPECT_EQ(lines("d")[0].measurementValue, 5.0);
    EXPECT_EQ(lines("d")[0].id, ls[0].id);
    EXPECT_TRUE(runSync(dao().updateHeader("d", QStringLiteral("New NAME"), QStringLiteral("shop-2"), at(5))));
    EXPECT_EQ(doc("d").nameLower, QStringLiteral("new name"));
    EXPECT_EQ(doc("d").localRevision, 4);

    ASSERT_TRUE(runSync(dao().acceptDraft("d", at(6))));
    const Header accepted = doc("d");
    EXPECT_EQ(accepted.localRevision, 5);
    const auto changes = ProductImportItemTableCompanion().set(&Line::retailPrice, std::optional<double>(1.0));
    struct Case {
        const char* what;
        // Holding a function rather than a task delays each call until the loop reaches it; tasks
        // built in the list could start running before any check.
        std::function<QCoro::Task<bool>()> edit;
    };
    const std::vector<Case> cases{
        {"updateHeader", [&] { return dao().updateHeader("d", "x", "shop", at(9)); }},
        {"putLine", [&] { return dao().putLine(std::nullopt, line("d", "q", 1), at(9)); }},
        {"addToLine", [&] { return dao().addToLine(line("d", "p", 1), at(9)); }},
        {"updateLine", [&] { return dao().updateLine(changes, "d", "p", at(9)); }},
        {"updateLines", [&] { return dao().updateLines(changes, "d", at(9)); }},
        {"markUpLines", [&] { return dao().markUpLines("d", 10, 1, 2, at(9)); }},
        {"deleteLine", [&] { return dao().deleteLine("d", "p", at(9)); }},
        {"deleteDraft", [&] { return dao().deleteDraft("d"); }},
        {"on a missing document", [&] { return dao().addToLine(line("nowhere", "p", 1), at(9)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(runSync(c.edit()));
        EXPECT_EQ(doc("d"), accepted);
        EXPECT_EQ(lines("d").size(), 1u);
    }
}

// Percentages apply to the supply price: 10 plus 25 percent is 12.5, and 3.333 gives 4.16625,
// stored as 4.17. Line c has no supply price and keeps its retail price of 7.
TEST_F(ProductImportTest, MarkUpRoundsInSqlAndSkipsLinesWithoutSupplyPrice) {
    draftWithLines("m", {line("m", "a", 1, 10.0, 1.0), line("m", "b", 1, 3.333, 1.0), line("m", "c", 1, std::nullopt, 7.0)});
    EXPECT_TRUE(runSync(dao().markUpLines("m", 25, 1, 2, at(1))));
    std::map<QString, std::optional<double>> retail;
    for (const auto& l : lines("m")) retail[l.productId] = l.retailPrice;
    EXPECT_EQ(retail["a"], 12.5);
    EXPECT_EQ(retail["b"], 4.17);
    EXPECT_EQ(retail["c"], 7.0);
    // The second run starts from the supply price again, so minus 50 percent gives 5; halving the
    // 12.5 from the first run would give 6.25.
    EXPECT_TRUE(runSync(dao().markUpLines("m", -50, 1, 0, at(2))));
    for (const auto& l : lines("m")) retail[l.productId] = l.retailPrice;
    EXPECT_EQ(retail["a"], 5.0);
    draftWithLines("none", {line("none", "a", 1)});
    EXPECT_FALSE(runSync(dao().markUpLines("none", 25, 1, 2, at(1))));
    EXPECT_EQ(doc("none").localRevision, 0);
}

TEST_F(ProductImportTest, AcceptanceNeedsAReceivedLineAndDropsTheOthers) {
    // All quantities are 0, so nothing was received and the document stays a draft.
    draftWithLines("z", {line("z", "a", 0), line("z", "b", 0)});
    EXPECT_FALSE(runSync(dao().acceptDraft("z", at(1))));
    EXPECT_EQ(doc("z").status, ProductImportDao::draftStatus());
    draftWithLines("y", {line("y", "a", 3), line("y", "b", 0)});
    EXPECT_TRUE(runSync(dao().acceptDraft("y", at(1))));
    EXPECT_EQ(doc("y").status, ProductImportDao::acceptedStatus());
    ASSERT_EQ(lines("y").size(), 1u);
    EXPECT_EQ(lines("y")[0].productId, QStringLiteral("a"));
}

TEST_F(ProductImportTest, OneLinePerProductAndLinesGoWithTheirDocument) {
    draftWithLines("u", {line("u", "a", 1)});
    auto duplicate = line("u", "a", 1);
    // A different id makes sure the insert fails on the repeated product within the document and
    // not on the row's own key.
    duplicate.set(&Line::id, QStringLiteral("other-id"));
    EXPECT_THROW(runSync(q.db->write(TableNames(QStringList{QStringLiteral("product_import_items")}),
                                     [duplicate](Sql& sql) { insert(sql, duplicate); })),
                 DbException);
    EXPECT_TRUE(runSync(dao().deleteDraft("u")));
    EXPECT_EQ(q.count(QStringLiteral("product_import_items")), 0);
}

TEST_F(ProductImportTest, TheListPagesFiltersSearchesAndSums) {
    runSync(dao().createDraft(header("d1", "co", 1, "Milk delivery")));
    runSync(dao().createDraft(header("d2", "co", 2, "Bread")));
    runSync(dao().createDraft(header("d3", "co", 2, "Receipt 12")));
    runSync(dao().createDraft(header("other", "co2", 3, "Milk")));
    // Together with d1 to d3 these make twelve documents for co, and each number equals the digits
    // in the id, so f12 is number 12. The co2 document must not use up a number here.
    for (int n = 4; n <= 12; ++n) runSync(dao().createDraft(header(QStringLiteral("f%1").arg(n), "co", 0, "filler")));
    runSync(dao().addToLine(line("d1", "a", 2, 10.0, 15.0), at(5)));
    runSync(dao().addToLine(line("d1", "b", 0, 4.0), at(5)));
    runSync(dao().addToLine(line("d1", "c", 1), at(5)));

    ProductImportListQuery query;
    query.companyId = QStringLiteral("co");
    query.limit = 2;
    auto page = runSync(dao().readPage(query));
    EXPECT_EQ(page.total, 12);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].document.id, QStringLiteral("d3"));  // newest first, the higher id first
    EXPECT_EQ(page.rows[1].document.id, QStringLiteral("d2"));
    query.page = 0;
    EXPECT_EQ(runSync(dao().readPage(query)).rows[0].document.id, QStringLiteral("d3"));
    // Two rows a page puts d1 third, ahead of the older fillers. Its line b has quantity 0 and is
    // not counted; the others give 2 + 1 = 3 pieces, 2 times 10 = 20 supply and 2 times 15 = 30
    // retail, since line c has no prices.
    query.page = 2;
    const auto second = runSync(dao().readPage(query));
    ASSERT_FALSE(second.rows.empty());
    EXPECT_EQ(second.rows[0].document.id, QStringLiteral("d1"));
    EXPECT_EQ(second.rows[0].lineCount, 2);
    EXPECT_DOUBLE_EQ(second.rows[0].totalQuantity, 3.0);
    EXPECT_DOUBLE_EQ(second.rows[0].totalSupplySum, 20.0);
    EXPECT_DOUBLE_EQ(second.rows[0].totalRetailSum, 30.0);

    query.page = 1;
    query.limit = 50;
    const auto ids = [&](ProductImportListQuery qy) {
        QStringList out;
        for (const auto& r : runSync(dao().readPage(std::move(qy))).rows) out << r.document.id;
        return out;
    };
    auto search = query;
    search.search = QStringLiteral(" 12 ");
    EXPECT_EQ(ids(search), QStringList({"d3", "f12"}));  // by name and by number
    search.search = QStringLiteral("   ");
    EXPECT_EQ(ids(search).size(), 12);
    search.search = QStringLiteral("MILK");
    EXPECT_EQ(ids(search), QStringList({"d1"}));
    search.search = QStringLiteral("north");
    search.matchingShopIds = {QStringLiteral("shop-1")};
    EXPECT_EQ(ids(search).size(), 12);

    auto sums = query;
    // Equal bounds still match, so both ends are inclusive; only d1 with its 20 falls outside.
    sums.supplySumFrom = 0.0;
    sums.supplySumTo = 0.0;
    EXPECT_EQ(ids(sums).size(), 11);  // every document without a supply sum
    sums.supplySumFrom = 20.0;
    sums.supplySumTo = std::nullopt;
    EXPECT_EQ(ids(sums), QStringList({"d1"}));

    auto window = query;
    // The window takes its start and leaves out its end: d1 was created at 1, d2 and d3 at exactly
    // 2.
    window.createdFrom = at(1);
    window.createdBefore = at(2);
    EXPECT_EQ(ids(window), QStringList({"d1"}));
}

// Moves lines from product local to product server. Drafts and the accepted document whose
// operation failed follow the product, while the one whose operation succeeded keeps local.
TEST_F(ProductImportTest, RepointingMovesOrMergesTheLinesOfOpenDocuments) {
    draftWithLines("plain", {line("plain", "local", 2, 5.0)});
    draftWithLines("merge", {line("merge", "local", 2, 5.0, 8.0), line("merge", "server", 3, 5.0, 8.0)});
    draftWithLines("queued", {line("queued", "local", 1)});
    draftWithLines("delivered", {line("delivered", "local", 1)});
    q.exec(QStringLiteral("UPDATE product_imports SET status = 'accepted' WHERE id IN ('queued', 'delivered')"));
    runSync(q.queue().saveAll({operation("queued", OutboundOperationKind::productImportAccept, OutboundOperationStatus::failedPermanent),
                               operation("delivered", OutboundOperationKind::productImportAccept, OutboundOperationStatus::succeeded)}));
    // All revisions in one string: repointing must not count as an edit in any document, whichever
    // way its lines went.
    const auto revisions = runSync(q.db->read([](Sql& s) {
        return sqlValueText(*s.scalar(QStringLiteral("SELECT group_concat(local_revision) FROM product_imports")));
    }));

    runSync(dao().repointProduct(std::nullopt, "server", "local", QStringLiteral("NEW-SKU")));

    const auto plain = lines("plain");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].id, QStringLiteral("plain-local"));
    EXPECT_EQ(plain[0].productId, QStringLiteral("server"));
    EXPECT_EQ(plain[0].measurementValue, 2.0);
    EXPECT_EQ(plain[0].sku, QStringLiteral("NEW-SKU"));
    EXPECT_EQ(plain[0].barcode, QStringLiteral("BClocal"));
    EXPECT_EQ(plain[0].searchTextLower, QStringLiteral("name local\nnew-sku\nbclocal"));
    // Both lines had the same prices, so they become one: the server line survives with 2 + 3 = 5
    // and its own barcode.
    const auto merged = lines("merge");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].id, QStringLiteral("merge-server"));
    EXPECT_EQ(merged[0].measurementValue, 5.0);
    EXPECT_EQ(merged[0].barcode, QStringLiteral("BCserver"));
    EXPECT_EQ(lines("queued")[0].productId, QStringLiteral("server"));
    EXPECT_EQ(lines("delivered")[0].productId, QStringLiteral("local"));
    EXPECT_EQ(runSync(q.db->read([](Sql& s) {
                  return sqlValueText(*s.scalar(QStringLiteral("SELECT group_concat(local_revision) FROM product_imports")));
              })),
              revisions);
}

TEST_F(ProductImportTest, RepointingRefusesToMergeDifferentPricesAndChangesNothing) {
    draftWithLines("first", {line("first", "local", 1, 5.0)});
    draftWithLines("clash", {line("clash", "local", 1, 5.0, 9.0), line("clash", "server", 1, 5.0, 10.0)});
    try {
        runSync(dao().repointProduct(std::nullopt, "server", "local", std::nullopt));
        FAIL() << "expected a refusal";
    } catch (const ProductImportStateError& e) {
        EXPECT_STREQ(e.what(), "Cannot adopt product server: import clash holds lines with different prices or suppliers");
    }
    // Document first had no clash of its own, yet its line is still local: a refusal over one
    // document leaves the others unmoved too.
    EXPECT_EQ(lines("first")[0].productId, QStringLiteral("local"));
    EXPECT_EQ(lines("clash").size(), 2u);
}

TEST_F(ProductImportTest, RefreshingDraftLinesLeavesAcceptedDocumentsAndNames) {
    draftWithLines("draft", {line("draft", "p", 1)});
    draftWithLines("done", {line("done", "p", 1)});
    q.exec(QStringLiteral("UPDATE product_imports SET status = 'accepted' WHERE id = 'done'"));
    // Barcode and sku are replaced and the search text is rebuilt from them, but the product name
    // stays.
    runSync(dao().refreshDraftLines(QStringLiteral("NEWBC"), QStringLiteral("p"), QStringLiteral("Sku2")));
    EXPECT_EQ(lines("draft")[0].barcode, QStringLiteral("NEWBC"));
    EXPECT_EQ(lines("draft")[0].productName, QStringLiteral("Name p"));
    EXPECT_EQ(lines("draft")[0].searchTextLower, QStringLiteral("name p\nsku2\nnewbc"));
    EXPECT_EQ(lines("done")[0].barcode, QStringLiteral("BCp"));
}

TEST_F(ProductImportTest, OpeningRepairsNumbersAndSearchTexts) {
    runSync(dao().createDraft(header("n3", "co", 0)));
    draftWithLines("lines", {});
    q.exec(QStringLiteral("UPDATE product_imports SET number = 3 WHERE id = 'n3'"));
    // late is created before early, so insertion order is the reverse of their creation times. The
    // repair has to go by time: after the highest number 3, early at 5 gets 4 and late at 9 gets
    // 5.
    runSync(dao().createDraft(header("late", "co", 9)));
    runSync(dao().createDraft(header("early", "co", 5)));
    runSync(dao().createDraft(header("o", "co2", 1)));
    q.exec(QStringLiteral("UPDATE product_imports SET number = 0 WHERE id IN ('late', 'early', 'o')"));
    q.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1201) "
        "INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) "
        "SELECT 'l' || i, 'lines', 'p' || i, 1, '', '', '' FROM n"));
    q.reopen();
    EXPECT_EQ(doc("early").number, 4);
    EXPECT_EQ(doc("late").number, 5);
    EXPECT_EQ(doc("o").number, 1);
    // char(10, 10) is the two newlines that separate name, sku and barcode, with nothing around
    // them.
    EXPECT_EQ(std::get<qint64>(q.scalar(QStringLiteral("SELECT COUNT(*) FROM product_import_items WHERE search_text_lower = "
                                                       "char(10, 10)"))),
              1201);
}

TEST_F(ProductImportTest, WipingKeepsExactlyTheNamedDocuments) {
    draftWithLines("keep", {line("keep", "a", 1)});
    draftWithLines("drop", {line("drop", "a", 1)});
    runSync(dao().clearExcept({QStringLiteral("keep")}));
    EXPECT_TRUE(runSync(dao().readDocument("keep")).has_value());
    EXPECT_FALSE(runSync(dao().readDocument("drop")).has_value());
    EXPECT_EQ(q.count(QStringLiteral("product_import_items")), 1);
    // An empty list names nothing to keep, so every document goes.
    runSync(dao().clearExcept({}));
    EXPECT_EQ(q.count(QStringLiteral("product_imports")), 0);
}

}  // namespace
