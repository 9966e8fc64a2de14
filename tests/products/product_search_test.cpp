#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/async/detached.h"
#include "orders/order_test_support.h"
#include "product_fixtures.h"
#include "support/held_connection.h"

#include <sqlite3.h>

using namespace marvo;
using namespace marvo::test;

namespace {

std::vector<QString> idsOf(const std::vector<ProductSnapshot>& list) {
    std::vector<QString> out;
    for (const auto& s : list) out.push_back(s.product().id);
    return out;
}

ProductSnapshot product(const QString& id, const QString& name, const QString& createdAt,
                        std::vector<ProductShopStockTableData> stocks, std::vector<ProductBarcodeTableData> barcodes = {}) {
    ProductTableData p = productRow(id, name);
    p.createdAt = createdAt;
    return ProductSnapshot(p, std::move(barcodes), std::move(stocks));
}

QCoro::Task<> noteWhenDone(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

// Holds the sale index's full reads (or its catch-ups, while they read) in their middle until
// released (also when the test stops early). What the hook waits on is shared with it: the index
// calls a copy of the hook, which may still be waking (or only now be called) when the test's
// HeldRead has gone.
class HeldRead {
public:
    using Hold = void (ProductSaleIndex::*)(std::function<void()>);
    explicit HeldRead(ProductSaleIndex& index, Hold hold = &ProductSaleIndex::setDuringFullRead) : _index(index), _hold(hold) {
        (_index.*_hold)([shared = _shared] {
            std::unique_lock lock(shared->mutex);
            shared->holding = true;
            shared->changed.notify_all();
            shared->changed.wait(lock, [&] { return shared->released; });
        });
    }
    // (The hook goes first: a later read, started once this one is released, must not call it.)
    ~HeldRead() {
        (_index.*_hold)(nullptr);
        release();
    }
    [[nodiscard]] bool holding() {
        std::lock_guard lock(_shared->mutex);
        return _shared->holding;
    }
    void release() {
        std::lock_guard lock(_shared->mutex);
        _shared->released = true;
        _shared->changed.notify_all();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool released = false;
    };
    ProductSaleIndex& _index;
    Hold _hold;
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
};

class SaleCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        ProductTableData svc = productRow("svc", "Доставка молока");
        svc.createdAt = "2024-01-04";
        svc.productTypeId = product_types::service;
        ProductTableData arch = productRow("arch", "Молоко старое");
        arch.isArchived = true;
        ProductSnapshot a1 = product("a1", "Молоко Простоквашино", "2024-01-03", {stock("s1", 5)});
        ProductTableData a1row = a1.product();
        a1row.barcode = "4600001";
        ProductSnapshot a2 = product("a2", "Milk Valio", "2024-01-02", {stock("s1", 0), stock("s2", 3)});
        ProductTableData a2row = a2.product();
        a2row.sku = "VAL-1";
        ProductSnapshot a3 = product("a3", "Кефир", "2024-01-01", {stock("s1", 2)}, {extraBarcode("XYZ-77")});
        ProductTableData a3row = a3.product();
        a3row.baseName = "молочный продукт";
        ProductSnapshot a4 = product("a4", "MILK chocolate", "2024-01-05", {stock("s1", 1)});
        ProductTableData a4row = a4.product();
        a4row.barcode = "4600001";
        putProducts(*t.db, {a1.withProduct(a1row), a2.withProduct(a2row), a3.withProduct(a3row), a4.withProduct(a4row),
                            ProductSnapshot(svc), ProductSnapshot(arch, {}, {stock("s1", 9)})});
    }
    ProductSearchDao::SaleResult sale(const QString& text, std::optional<QString> shop = QString("s1"), bool outOfStock = false,
                                      bool additional = true, qint64 limit = 10, qint64 page = 1) {
        ProductSearchDao::SaleSearch s;
        s.text = text;
        s.shopId = std::move(shop);
        s.includeOutOfStock = outOfStock;
        s.includeAdditionalBarcodes = additional;
        s.limit = limit;
        s.page = page;
        s.exactMatchFilter = [](const ProductSnapshot&) { return true; };
        return runSync(t.db->dao<ProductSearchDao>().searchForSale(s));
    }
    TempDatabase t;
};

}  // namespace

TEST_F(SaleCatalog, saleSearchTable) {
    struct Case {
        const char* what;
        QString text;
        std::optional<QString> shop;
        bool outOfStock;
        bool additional;
        qint64 limit, page, total;
        std::vector<QString> ids;
    };
    const Case cases[] = {
        {"cyrillic in capitals, services without stock", "МОЛОК", "s1", false, true, 10, 1, 2, {"svc", "a1"}},
        {"latin, out of stock left out", "milk", "s1", false, true, 10, 1, 1, {"a4"}},
        {"out of stock included", "MiLk", "s1", true, true, 10, 1, 2, {"a4", "a2"}},
        {"words in any order and in any column", "val-1 milk", "s2", false, true, 10, 1, 1, {"a2"}},
        {"both words needed", "простоквашино  молоко ", "s1", false, true, 10, 1, 1, {"a1"}},
        {"base name", "молочный", "s1", false, true, 10, 1, 1, {"a3"}},
        {"additional barcode", "xyz-7", "s1", false, true, 10, 1, 1, {"a3"}},
        {"additional barcodes disabled", "xyz-7", "s1", false, false, 10, 1, 0, {}},
        {"no words: every product in stock, newest first", "  ", "s1", false, true, 10, 1, 4, {"a4", "svc", "a1", "a3"}},
        {"second page", "", "s1", false, true, 2, 2, 4, {"a1", "a3"}},
        {"page past the end", "", "s1", false, true, 2, 9, 4, {}},
        {"no shop: only shop-less stock counts", "milk", std::nullopt, false, true, 10, 1, 0, {}},
        {"exact barcode, page 1", "4600001", "s1", false, true, 1, 1, 2, {"a1"}},
        {"exact barcode, page 2 goes on", "4600001", "s1", false, true, 1, 2, 2, {"a4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = sale(c.text, c.shop, c.outOfStock, c.additional, c.limit, c.page);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(idsOf(r.products), c.ids);
    }
}

TEST_F(SaleCatalog, exactBarcodeRejectedByTheFilterFallsBackToTheWordSearch) {
    ProductSearchDao::SaleSearch s;
    s.text = "4600001";
    s.shopId = "s2";
    s.exactMatchFilter = [](const ProductSnapshot&) { return false; };
    const auto r = runSync(t.db->dao<ProductSearchDao>().searchForSale(s));
    EXPECT_EQ(r.total, 0);  // neither product has stock in s2
}

TEST_F(SaleCatalog, catalogueQueryTable) {
    struct Case {
        const char* what;
        ProductCatalogQuery query;
        std::vector<QString> ids;
    };
    ProductCatalogQuery byName;
    byName.search = "MILK";
    byName.order = ProductCatalogOrder::name;
    byName.descending = false;
    ProductCatalogQuery inS2;
    inS2.stockShopIds = {"s2"};
    ProductCatalogQuery paged;
    paged.limit = 2;
    paged.offset = 1;
    ProductCatalogQuery noServices;
    noServices.search = "молок";
    noServices.excludedProductTypeIds = {product_types::service, product_types::kit};
    ProductCatalogQuery withSpace;
    withSpace.search = "О П";  // the whole text must occur, space included
    const Case cases[] = {
        {"cyrillic, newest first", ProductCatalogQuery{"МоЛоК"}, {"svc", "a1"}},
        {"latin by name ascending", byName, {"a4", "a2"}},
        {"stock shops", inS2, {"a2"}},
        {"offset and limit", paged, {"svc", "a1"}},
        {"excluded types", noServices, {"a1"}},
        {"text not split", withSpace, {"a1"}},
    };
    auto& dao = t.db->dao<ProductSearchDao>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idsOf(runSync(dao.searchCatalog(c.query))), c.ids);
        EXPECT_EQ(runSync(dao.searchCatalogIds(c.query)), c.ids);
    }
    EXPECT_EQ(runSync(dao.countCatalog(paged)), 5);  // counts ignore paging
}

// The trigram index narrows rows before the substring conditions; whatever it does, the answers
// must be those of the conditions alone, also after products were rewritten and deleted.
TEST(ProductSearchIndex, answersEqualThoseOfTheUnindexedStatements) {
    TempDatabase t;
    std::mt19937 rng(20240611);
    const QStringList syllables{"мо", "ло", "КО", "ке", "фир", "ми", "lk", "MI", "va", "li", "o ", "сыр", "0", "46", "-", "ё"};
    const auto text = [&](int pieces) {
        QString s;
        for (int i = 0; i < pieces; ++i) s += syllables[static_cast<int>(rng() % syllables.size())];
        return s;
    };
    const auto maybe = [&](int pieces) -> std::optional<QString> {
        if (rng() % 5 == 0) return std::nullopt;
        return text(pieces);
    };
    // Names are often shared (ties in name order) and differ in case only (same lower-case text).
    const QStringList names{"Молоко", "молоко", "Milk", "MILK", "Кефир 2", "кефир 10"};
    // A rewritten product often keeps its creation time (and so its place in the sale order) while
    // its texts grow or shrink.
    std::map<int, std::optional<QString>> createdOf;
    const auto randomProduct = [&](int i) {
        ProductTableData p = productRow(QString("p%1").arg(i), rng() % 3 == 0 ? names[static_cast<int>(rng() % names.size())] : maybe(4),
                                        maybe(3));
        p.baseName = maybe(3);
        p.sku = maybe(2);
        // Few brands, so that their order has ties.
        if (rng() % 3 != 0) p.brandName = names[static_cast<int>(rng() % names.size())];
        if (rng() % 2 != 0) p.description = rng() % 2 ? names[static_cast<int>(rng() % names.size())] : text(3);
        if (rng() % 10 != 0) p.createdAt = QString("2024-%1").arg(rng() % 20);
        if (const auto kept = createdOf.find(i); kept != createdOf.end() && rng() % 2 == 0) p.createdAt = kept->second;
        createdOf[i] = p.createdAt;
        p.isArchived = rng() % 10 == 0;
        if (rng() % 10 == 0) p.productTypeId = rng() % 2 ? product_types::service : product_types::kit;
        std::vector<ProductBarcodeTableData> barcodes;
        for (unsigned b = rng() % 3; b > 0; --b) barcodes.push_back(extraBarcode(text(3)));
        std::vector<ProductShopStockTableData> stocks{stock("s1", rng() % 3), stock("s2", rng() % 2)};
        if (rng() % 8 == 0) {
            ProductShopStockTableData shopless = stock({}, 1);
            shopless.shopId.reset();
            stocks.push_back(shopless);
        }
        return ProductSnapshot(p, barcodes, stocks);
    };
    std::vector<ProductSnapshot> all;
    for (int i = 0; i < 250; ++i) all.push_back(randomProduct(i));
    putProducts(*t.db, all);
    runSync(t.db->write({}, [](Sql& sql) { product_search_index::ensure(sql); }));
    // The in-memory sale index is read in full once here, on the database's second connection;
    // every change after the start of that read reaches it through its log.
    auto& dao = t.db->dao<ProductSearchDao>();
    auto saleIndex = dao.saleIndex();
    {
        HeldRead held(*saleIndex);
        auto read = std::make_shared<bool>(false);
        startDetached(noteWhenDone(dao.prepareSaleSearch(), read), QStringLiteral("test: full read"));
        ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000));
        // Rewrites and deletions while the index is being read go through its triggers.
        std::vector<ProductSnapshot> rewritten;
        for (int i = 0; i < 100; ++i) rewritten.push_back(randomProduct(static_cast<int>(rng() % 250)));
        putProducts(*t.db, rewritten);
        for (int i = 0; i < 30; ++i) runSync(t.db->dao<ProductDao>().deleteById(QString("p%1").arg(rng() % 250)));
        held.release();
        ASSERT_TRUE(waitUntil([&] { return *read; }, 30000));
    }
    // The reader takes in what changed during its read.
    runSync(dao.prepareSaleSearch());
    EXPECT_EQ(saleIndex->stats().rebuilds, 1);
    EXPECT_GT(saleIndex->stats().changesApplied, 0);
    // The index still agrees with the rows it was made from.
    EXPECT_EQ(staleSearchEntries(*t.db), 0);

    // Words of one to six characters from a small alphabet: short words, words most products
    // hold and words few hold; pages of every size, also past the matches.
    const qint64 limits[] = {1, 3, 10, 1000};
    const qint64 pages[] = {0, 1, 2, 4};
    const ProductCatalogOrder orders[] = {ProductCatalogOrder::createdAt, ProductCatalogOrder::name,      ProductCatalogOrder::sku,
                                          ProductCatalogOrder::barcode,   ProductCatalogOrder::brandName, ProductCatalogOrder::description};
    int nonEmpty = 0;
    int paged = 0;
    int rebuildsBeforeTheLoop = -1;
    for (int q = 0; q < 120; ++q) {
        if (q % 10 == 9) {
            // Changes between searches: rewritten texts, barcodes and stock, a hidden product, a
            // deleted one.
            std::vector<ProductSnapshot> changed;
            for (int i = 0; i < 5; ++i) changed.push_back(randomProduct(static_cast<int>(rng() % 250)));
            putProducts(*t.db, changed);
            runSync(t.db->dao<ProductDao>().deleteById(QString("p%1").arg(rng() % 250)));
            // The last row deleted and given to a new product (SQLite hands the highest rowid out
            // again once its row is gone), and a product moved to another row: the rows the index
            // last read some changed products from now hold others, or nothing.
            const auto last = runSync(t.db->read([](Sql& sql) { return sql.scalar("select id from products order by rowid desc limit 1"); }));
            if (last) runSync(t.db->dao<ProductDao>().deleteById(sqlValueText(*last)));
            putProducts(*t.db, {randomProduct(1000 + q)});
            runSync(t.db->write(ProductDao::tables(), [id = QString("p%1").arg(rng() % 250)](Sql& sql) {
                sql.exec("update products set rowid = (select max(rowid) + 1 from products) where id = ?", {id});
            }));
            // Once, the log loses these changes: the index reads everything again, now from
            // tables whose rows were rewritten out of order (a product's barcodes apart).
            if (q == 59) {
                runSync(t.db->write({}, [](Sql& sql) { sql.exec("delete from product_sale_index_log"); }));
                // Searches meanwhile answer from the statements; here the reader is awaited.
                runSync(dao.prepareSaleSearch());
            }
        }
        std::vector<QString> words;
        for (unsigned w = 1 + rng() % 2; w > 0; --w) {
            QString word = ProductDao::lowered(text(1 + static_cast<int>(rng() % 2))).trimmed();
            if (rng() % 4 == 0) word = word.left(1 + static_cast<int>(rng() % 2));
            if (!word.isEmpty()) words.push_back(word);
        }
        if (words.empty()) words.push_back(QStringLiteral("о"));
        ProductSearchDao::SaleSearch s;
        const unsigned shop = rng() % 5;
        if (shop < 4) s.shopId = shop < 2 ? QString("s1") : QString("s2");
        s.includeOutOfStock = rng() % 2;
        s.includeAdditionalBarcodes = rng() % 2;
        s.limit = limits[rng() % std::size(limits)];
        s.page = pages[rng() % std::size(pages)];
        ProductCatalogQuery cq;
        // The catalogue's text as typed: capitals and spaces kept, sometimes empty.
        cq.search = rng() % 3 == 0 ? text(static_cast<int>(rng() % 3)) : words.front();
        cq.order = orders[rng() % std::size(orders)];
        cq.descending = rng() % 2;
        if (rng() % 4 != 0) {
            cq.limit = s.limit;
            cq.offset = static_cast<qint64>(rng() % 3) * s.limit;
        }
        if (rng() % 3 == 0) cq.excludedProductTypeIds = {product_types::service, product_types::kit};
        if (rng() % 8 == 0) cq.excludedProductTypeIds = {QStringLiteral(""), product_types::kit};  // no type is ''
        if (rng() % 6 == 0) cq.limit = -1;
        struct Answers {
            ProductSearchDao::SaleResult plain, chosen, inOrder, fromCandidates, inMemory;
            std::vector<QString> catalogPlain, catalogChosen, catalogInOrder, catalogFromCandidates, catalogInMemory, catalogIdsInMemory;
            qint64 countPlain = 0, countIndexed = 0, countInMemory = 0;
        };
        const Answers a = runSync(t.db->read([words, s, cq, saleIndex](Sql& sql) {
            const auto ids = [&](const SearchSql& st) {
                Query query = sql.query(st.text, st.variables);
                std::vector<QString> out;
                while (query.next()) out.push_back(sqlValueText(query.value(QStringLiteral("id"))));
                return out;
            };
            const auto plainConditions = ProductSearchDao::catalogConditions(cq, false);
            Answers out;
            out.plain = ProductSearchDao::wordSearch(sql, words, s, false);
            out.chosen = ProductSearchDao::wordSearch(sql, words, s, true);
            out.inOrder = ProductSearchDao::wordSearch(sql, words, s, true, true);
            out.fromCandidates = ProductSearchDao::wordSearch(sql, words, s, true, false);
            out.inMemory = ProductSearchDao::indexedSearch(sql, *saleIndex, words, s);
            out.catalogPlain = ids(ProductSearchDao::catalogStatement(cq, QStringLiteral("p.id"), false));
            out.catalogChosen = idsOf(ProductSearchDao::searchCatalog(sql, cq));
            out.catalogFromCandidates = ids(ProductSearchDao::catalogStatement(cq, QStringLiteral("p.id"), true, false));
            if (cq.order == ProductCatalogOrder::createdAt)
                out.catalogInOrder = ids(ProductSearchDao::catalogStatement(cq, QStringLiteral("p.id"), true, true));
            else
                out.catalogInOrder = out.catalogPlain;
            out.countPlain = std::get<qint64>(*sql.scalar("select count(*) " + plainConditions.text, plainConditions.variables));
            out.countIndexed = ProductSearchDao::countCatalog(sql, cq);
            out.catalogInMemory = idsOf(ProductSearchDao::searchCatalog(sql, cq, saleIndex.get()));
            out.catalogIdsInMemory = ProductSearchDao::searchCatalogIds(sql, cq, saleIndex.get());
            out.countInMemory = ProductSearchDao::countCatalog(sql, cq, saleIndex.get());
            return out;
        }));
        const std::string what = cq.search.toStdString() + " / " + words.back().toStdString() + " limit " +
                                 std::to_string(s.limit) + " page " + std::to_string(s.page);
        for (const auto* r : {&a.chosen, &a.inOrder, &a.fromCandidates, &a.inMemory}) {
            ASSERT_EQ(r->total, a.plain.total) << what;
            ASSERT_EQ(idsOf(r->products), idsOf(a.plain.products)) << what;
        }
        const std::string catalogWhat = what + " catalogue '" + cq.search.toStdString() + "' order " +
                                        toString(cq.order).toStdString() + (cq.descending ? " desc" : " asc") + " limit " +
                                        std::to_string(cq.limit.value_or(-2)) + " offset " + std::to_string(cq.offset.value_or(0));
        for (const auto* r : {&a.catalogChosen, &a.catalogInOrder, &a.catalogFromCandidates, &a.catalogInMemory, &a.catalogIdsInMemory})
            ASSERT_EQ(*r, a.catalogPlain) << catalogWhat;
        ASSERT_EQ(a.countIndexed, a.countPlain) << catalogWhat;
        ASSERT_EQ(a.countInMemory, a.countPlain) << catalogWhat;
        if (q == 0) rebuildsBeforeTheLoop = saleIndex->stats().rebuilds;
        nonEmpty += a.plain.products.empty() ? 0 : 1;
        paged += a.plain.total > static_cast<qint64>(a.plain.products.size()) && !a.plain.products.empty() ? 1 : 0;
    }
    EXPECT_GT(nonEmpty, 25);  // the queries did find things
    EXPECT_GT(paged, 10);     // and often more than one page holds
    // The sale index followed the changes made during the searches through its log instead of
    // reading everything again, but for the one time its log lost them.
    EXPECT_EQ(saleIndex->stats().rebuilds, rebuildsBeforeTheLoop + 1);
    EXPECT_GT(saleIndex->stats().changesApplied, 0);
    // The catalogue queries in creation and name order went through the index, not the statements.
    EXPECT_GT(saleIndex->stats().catalogueAnswers, 100);
}

// Changes the sale index never saw in its log (a pruned or emptied log) make it read the products
// again rather than answer from what it held; a text it cannot hold answers through the statements.
TEST_F(SaleCatalog, saleIndexReadsAgainWhenItsLogHasAGapAndFallsBackForSeparatorText) {
    EXPECT_EQ(idsOf(sale("кефир").products), (std::vector<QString>{"a3"}));
    putProducts(*t.db, {product("a5", "Кефир домашний", "2024-02-01", {stock("s1", 1)})});
    runSync(t.db->write({}, [](Sql& sql) { sql.exec("delete from product_sale_index_log"); }));
    EXPECT_EQ(idsOf(sale("кефир").products), (std::vector<QString>{"a5", "a3"}));
    EXPECT_EQ(sale(QString("моло") + QChar(0x1f)).total, 0);
}

// The statements that answer for the index hold the connection's page cache small while they run,
// and give it back its size after: a cache left small would spill the pages
// of every later write of many products.
TEST_F(SaleCatalog, theStatementsAnsweringForTheIndexLeaveThePageCacheAsTheyFoundIt) {
    const auto cacheSize = [&] { return t.scalar("pragma cache_size"); };
    const SqlValue before = cacheSize();
    ASSERT_EQ(before, SqlValue(qint64{-MarvoSqliteDatabase::cacheSizeKb}));
    // A separator in the text: the index cannot look for it and the statements answer.
    EXPECT_EQ(idsOf(sale(QString("моло") + QChar(0x1f)).products), std::vector<QString>{});
    EXPECT_EQ(cacheSize(), before);
    EXPECT_EQ(idsOf(sale("кефир").products), (std::vector<QString>{"a3"}));
    EXPECT_EQ(cacheSize(), before);
}

// The catalogue's name order compares the names themselves: a change of case alone (the same
// lower-case text) moves the product, and the index follows it through its log. Ties and products
// without a name keep SQLite's order in both directions.
TEST_F(SaleCatalog, catalogueByNameThroughTheIndexFollowsACaseOnlyRename) {
    auto& dao = t.db->dao<ProductSearchDao>();
    putProducts(*t.db, {product("b1", "Milk Valio", "2024-02-02", {}), ProductSnapshot(productRow("b0", std::nullopt, "46-1"))});
    // Read ahead, as the sale page does (until then the statements answer).
    runSync(dao.prepareSaleSearch());
    ProductCatalogQuery q;
    q.search = "";
    q.order = ProductCatalogOrder::name;
    q.descending = false;
    q.limit = 4;
    q.offset = 0;
    const std::vector<QString> before{"b0", "a4", "a2", "b1"};
    EXPECT_EQ(idsOf(runSync(dao.searchCatalog(q))), before);
    ProductTableData renamed = productRow("a4", "mILK chocolate", "4600001");
    renamed.createdAt = "2024-01-05";
    putProducts(*t.db, {ProductSnapshot(renamed, {}, {stock("s1", 1)})});
    EXPECT_EQ(idsOf(runSync(dao.searchCatalog(q))), (std::vector<QString>{"b0", "a2", "b1", "a4"}));
    q.descending = true;
    q.limit.reset();
    EXPECT_EQ(runSync(dao.searchCatalogIds(q)), (std::vector<QString>{"a1", "a3", "svc", "a4", "a2", "b1", "b0"}));
    EXPECT_EQ(runSync(dao.countCatalog(q)), 7);
    EXPECT_GE(dao.saleIndex()->stats().catalogueAnswers, 4);
}

// The sale index is read on a connection of its own: a scan and a cart write made while its full
// read is under way (held in its middle here) are answered before that read ends, and a search
// meanwhile answers from the statements, on a connection of their own, as the index answers later.
TEST(SaleIndexFullRead, aScanAndACartWriteFinishBeforeIt) {
    TempDatabase t;
    std::vector<ProductSnapshot> all;
    for (int i = 0; i < 3000; ++i)
        all.push_back(ProductSnapshot(productRow(QString("p%1").arg(i), QString("Молоко %1").arg(i), QString("4600%1").arg(i)), {},
                                      {stock("s1", 1)}));
    putProducts(*t.db, all);
    auto& search = t.db->dao<ProductSearchDao>();
    auto index = search.saleIndex();
    HeldRead held(*index);
    auto readEnded = std::make_shared<bool>(false);
    startDetached(noteWhenDone(search.prepareSaleSearch(), readEnded), QStringLiteral("test: full read"));
    ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000));

    auto scanned = std::make_shared<std::vector<ProductSnapshot>>();
    auto scanDone = std::make_shared<bool>(false);
    const auto scan = [](ProductDao& dao, std::shared_ptr<std::vector<ProductSnapshot>> out) -> QCoro::Task<> {
        *out = co_await dao.barcodeSearch(QStringLiteral("46002024"));
    };
    startDetached(noteWhenDone(scan(t.db->dao<ProductDao>(), scanned), scanDone), QStringLiteral("test: scan"));
    auto written = std::make_shared<bool>(false);
    startDetached(noteWhenDone(t.db->dao<OrderDao>().put(fullOrder(QStringLiteral("cart-1"), 1)), written),
                  QStringLiteral("test: cart write"));
    EXPECT_TRUE(waitUntil([&] { return *scanDone && *written; }, 30000));
    EXPECT_FALSE(*readEnded);
    ASSERT_EQ(idsOf(*scanned), (std::vector<QString>{"p2024"}));
    EXPECT_TRUE(runSync(t.db->dao<OrderDao>().get(QStringLiteral("cart-1"))).has_value());
    ProductSearchDao::SaleSearch s;
    s.text = QStringLiteral("молоко 299");
    s.shopId = QStringLiteral("s1");
    // The statements answer on a connection of their own: the search ends while a long job holds
    // the main connection, where the scans and cart writes queue.
    ProductSearchDao::SaleResult meanwhile;
    {
        HeldConnection main(*t.db, DbJobKind::read);
        auto answered = std::make_shared<bool>(false);
        const auto searching = [](ProductSearchDao& dao, ProductSearchDao::SaleSearch asked, ProductSearchDao::SaleResult& out)
            -> QCoro::Task<> { out = co_await dao.searchForSale(std::move(asked)); };
        startDetached(noteWhenDone(searching(search, s, meanwhile), answered), QStringLiteral("test: typed search"));
        EXPECT_TRUE(waitUntil([&] { return *answered; }, 30000));
        EXPECT_FALSE(main.ended());
    }
    EXPECT_FALSE(index->ready());
    // 299, 1299, 2299 and 2990 to 2999.
    EXPECT_EQ(meanwhile.total, 13);

    held.release();
    ASSERT_TRUE(waitUntil([&] { return *readEnded; }, 30000));
    EXPECT_TRUE(index->ready());
    EXPECT_EQ(index->stats().rebuilds, 1);
    const auto after = runSync(search.searchForSale(s));
    EXPECT_EQ(after.total, meanwhile.total);
    EXPECT_EQ(idsOf(after.products), idsOf(meanwhile.products));
}

// A third of the catalogue changed at once is taken in change by change, not by reading every
// product again; the answers are those of the statements.
TEST(SaleIndexCatchUp, aThirdOfTheCatalogueChangedIsTakenInWithoutAFullRead) {
    TempDatabase t;
    const auto catalogue = [](int round) {
        std::vector<ProductSnapshot> all;
        // The second round renames every third product and moves it in the sale order.
        for (int i = 0; i < 3000; i += round > 0 ? 3 : 1) {
            const bool renamed = round > 0;
            ProductTableData p = productRow(QString("p%1").arg(i, 4, 10, QChar('0')),
                                            QString(renamed ? "Кефир %1" : "Молоко %1").arg(i), QString("4600%1").arg(i));
            p.createdAt = QString("2024-%1").arg(renamed ? 3000 - i : i, 4, 10, QChar('0'));
            all.push_back(ProductSnapshot(p, {}, {stock("s1", 1)}));
        }
        return all;
    };
    putProducts(*t.db, catalogue(0));
    auto& dao = t.db->dao<ProductSearchDao>();
    runSync(dao.prepareSaleSearch());
    ASSERT_EQ(dao.saleIndex()->stats().rebuilds, 1);
    putProducts(*t.db, catalogue(1));
    runSync(dao.prepareSaleSearch());
    EXPECT_EQ(dao.saleIndex()->stats().rebuilds, 1);
    EXPECT_EQ(dao.saleIndex()->stats().changesApplied, 1000);

    struct Case {
        const char* text;
        ProductCatalogOrder order;
        bool descending;
    };
    const Case cases[] = {{"кефир", ProductCatalogOrder::createdAt, true}, {"кефир", ProductCatalogOrder::createdAt, false},
                          {"", ProductCatalogOrder::name, false},        {"", ProductCatalogOrder::name, true},
                          {"молоко 1", ProductCatalogOrder::name, true}, {"99", ProductCatalogOrder::createdAt, false}};
    for (const auto& c : cases) {
        ProductSearchDao::SaleSearch s;
        s.text = QString::fromUtf8(c.text);
        s.shopId = QStringLiteral("s1");
        s.limit = 7;
        s.page = 2;
        ProductCatalogQuery q;
        q.search = QString::fromUtf8(c.text);
        q.order = c.order;
        q.descending = c.descending;
        q.limit = 7;
        q.offset = 14;
        const auto index = dao.saleIndex();
        const auto words = ProductSearchDao::wordsOf(s.text);
        const auto [plain, inMemory, catalogPlain, catalogInMemory] = runSync(t.db->read([=](Sql& sql) {
            std::vector<QString> plainIds;
            const SearchSql st = ProductSearchDao::catalogStatement(q, QStringLiteral("p.id"), false);
            Query rows = sql.query(st.text, st.variables);
            while (rows.next()) plainIds.push_back(sqlValueText(rows.value(QStringLiteral("id"))));
            return std::tuple{ProductSearchDao::wordSearch(sql, words, s, false), ProductSearchDao::indexedSearch(sql, *index, words, s),
                              plainIds, idsOf(ProductSearchDao::searchCatalog(sql, q, index.get()))};
        }));
        EXPECT_EQ(inMemory.total, plain.total) << c.text;
        EXPECT_EQ(idsOf(inMemory.products), idsOf(plain.products)) << c.text;
        EXPECT_EQ(catalogInMemory, catalogPlain) << c.text << " order " << toString(c.order).toStdString() << c.descending;
        EXPECT_EQ(catalogInMemory.size(), 7u) << c.text;
    }
    EXPECT_EQ(dao.saleIndex()->stats().rebuilds, 1);
    EXPECT_GE(dao.saleIndex()->stats().catalogueAnswers, static_cast<qint64>(std::size(cases)));
}

namespace {

// The sale search and the catalogue's first page in name order through the index, against the
// plain statements, for each text.
void expectIndexAgreesWithStatements(MarvoSqliteDatabase& db, const std::vector<QString>& texts, const std::string& when) {
    const auto index = db.dao<ProductSearchDao>().saleIndex();
    for (const auto& text : texts) {
        ProductSearchDao::SaleSearch s;
        s.text = text;
        s.shopId = QStringLiteral("s1");
        s.limit = 5;
        s.includeAdditionalBarcodes = true;
        ProductCatalogQuery q;
        q.search = text;
        q.order = ProductCatalogOrder::name;
        q.descending = false;
        q.limit = 5;
        const auto words = ProductSearchDao::wordsOf(text);
        const auto [plain, inMemory, catalogPlain, catalogInMemory] = runSync(db.read([=](Sql& sql) {
            std::vector<QString> plainIds;
            const SearchSql st = ProductSearchDao::catalogStatement(q, QStringLiteral("p.id"), false);
            Query rows = sql.query(st.text, st.variables);
            while (rows.next()) plainIds.push_back(sqlValueText(rows.value(QStringLiteral("id"))));
            return std::tuple{ProductSearchDao::wordSearch(sql, words, s, false), ProductSearchDao::indexedSearch(sql, *index, words, s),
                              plainIds, idsOf(ProductSearchDao::searchCatalog(sql, q, index.get()))};
        }));
        EXPECT_EQ(inMemory.total, plain.total) << when << " / " << text.toStdString();
        EXPECT_EQ(idsOf(inMemory.products), idsOf(plain.products)) << when << " / " << text.toStdString();
        EXPECT_EQ(catalogInMemory, catalogPlain) << when << " / " << text.toStdString();
    }
}

// `products` stored and the sale index read.
ProductSearchDao& storedAndIndexed(TempDatabase& t, const std::vector<ProductSnapshot>& products) {
    putProducts(*t.db, products);
    auto& dao = t.db->dao<ProductSearchDao>();
    runSync(dao.prepareSaleSearch());
    return dao;
}

std::vector<ProductSnapshot> numberedProducts(int count, const QString& name, int round = 0) {
    std::vector<ProductSnapshot> all;
    for (int i = 0; i < count; ++i) {
        ProductTableData p = productRow(QString("p%1").arg(i, 4, 10, QChar('0')), name.arg(i), QString("4600%1").arg(i));
        p.createdAt = QString("2024-%1").arg(i % 97, 2, 10, QChar('0'));
        std::vector<ProductBarcodeTableData> barcodes;
        for (int b = 0; b < round % 3; ++b) barcodes.push_back(extraBarcode(QString("29%1-%2-%3").arg(i).arg(round).arg(b)));
        all.push_back(ProductSnapshot(p, barcodes, {stock(round % 2 ? "s1" : "s2", 1)}));
    }
    return all;
}

// The statements' count of one search in steps of SQLite's machine (a hundred each), the count
// and the page together.
qint64 stepsOf(TempDatabase& t, const ProductSearchDao::SaleSearch& s, bool bounded) {
    return runSync(t.db->read([s, bounded](Sql& sql) {
        const auto words = ProductSearchDao::wordsOf(s.text);
        (void)ProductSearchDao::wordSearch(sql, words, s, true);  // (the text index made, the pages read once)
        qint64 steps = 0;
        sqlite3_progress_handler(
            sql.handle(), 100, [](void* counted) { return ++*static_cast<qint64*>(counted), 0; }, &steps);
        if (bounded)
            (void)ProductSearchDao::boundedWordSearch(sql, words, s, true);
        else
            (void)ProductSearchDao::wordSearch(sql, words, s, true);
        sqlite3_progress_handler(sql.handle(), 0, nullptr, nullptr);
        return steps;
    }));
}

}  // namespace

// While the index is not ready the statements count a text's matches only as far as the answer
// needs: the page is the full count's page, and the total the full count whenever it is below the
// bound (the page's end and one, a few more with a word the text index narrows), else a lower
// bound past the page's end, said to be one.
TEST(SaleStatementsBounded, answerTheFullCountsPageAndItsTotalOrALowerBoundPastThePage) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(400, QStringLiteral("Молоко %1")));
    const struct {
        const char* what;
        QString text;
        QString shop;
        qint64 limit, page;
        bool lowerBound;
    } cases[] = {
        {"a text every product holds", "молоко", "s2", 10, 1, true},
        {"its fourth page", "МОЛОКО", "s2", 10, 4, true},
        {"one letter", "м", "s2", 10, 1, true},
        {"two words", "3 молоко", "s2", 10, 2, true},
        {"fewer matches (14) than the bound", "молоко 39", "s2", 20, 1, false},
        {"the last page of those", "молоко 39", "s2", 10, 2, false},
        {"a page past their end", "молоко 39", "s2", 10, 5, false},
        {"the last page of all (counted to 401)", "молоко", "s2", 10, 40, false},
        {"a page past the end of all", "молоко", "s2", 10, 41, false},
        {"no limit: every match counted", "молоко", "s2", -1, 1, false},
        {"out of stock in the shop", "молоко", "s1", 10, 1, false},
        {"no match", "кефир", "s2", 10, 1, false},
    };
    for (const bool textIndex : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (textIndex ? ", through the text index" : ", the plain statements"));
            ProductSearchDao::SaleSearch s;
            s.text = c.text;
            s.shopId = c.shop;
            s.limit = c.limit;
            s.page = c.page;
            s.includeAdditionalBarcodes = true;
            const auto [full, bounded] = runSync(t.db->read([s, textIndex](Sql& sql) {
                const auto words = ProductSearchDao::wordsOf(s.text);
                return std::pair{ProductSearchDao::wordSearch(sql, words, s, false),
                                 ProductSearchDao::boundedWordSearch(sql, words, s, textIndex)};
            }));
            EXPECT_EQ(idsOf(bounded.products), idsOf(full.products));
            EXPECT_EQ(bounded.totalIsLowerBound, c.lowerBound);
            EXPECT_FALSE(full.totalIsLowerBound);
            if (bounded.totalIsLowerBound) {
                EXPECT_LE(bounded.total, full.total);
                EXPECT_GT(bounded.total, std::max<qint64>(0, (c.page - 1) * c.limit) + c.limit);
            } else {
                EXPECT_EQ(bounded.total, full.total);
            }
        }
    }
}

// A short text that most products hold (a cashier's first letters, which the text index cannot
// narrow) is answered from the first rows of the sale order: the bounded statements run a small
// part of the full count's steps (which visit every product).
TEST(SaleStatementsBounded, aDenseShortTextVisitsOnlyTheRowsItsPageNeeds) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(5000, QStringLiteral("Молоко %1")));
    for (const char* text : {"м", "мо", "мо 1"}) {
        SCOPED_TRACE(text);
        ProductSearchDao::SaleSearch s;
        s.text = QString::fromUtf8(text);
        s.shopId = QStringLiteral("s2");
        s.includeAdditionalBarcodes = true;
        const qint64 full = stepsOf(t, s, false);
        const qint64 bounded = stepsOf(t, s, true);
        EXPECT_LT(bounded * 5, full) << bounded << " against " << full;
    }
}

// A typed search during the index's first full read is answered by the bounded statements: the
// page of the full count, a lower bound for a dense text; once the index is read it answers the
// whole count, the same page.
TEST(SaleStatementsBounded, aSearchDuringTheFirstFullReadAnswersTheFullCountsPage) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(600, QStringLiteral("Молоко %1")));
    auto& dao = t.db->dao<ProductSearchDao>();
    auto index = dao.saleIndex();
    HeldRead held(*index);
    auto readEnded = std::make_shared<bool>(false);
    startDetached(noteWhenDone(dao.prepareSaleSearch(), readEnded), QStringLiteral("test: full read"));
    ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000));
    ProductSearchDao::SaleSearch s;
    s.text = QStringLiteral("мол");
    s.shopId = QStringLiteral("s2");
    s.page = 2;
    const auto meanwhile = runSync(dao.searchForSale(s));
    EXPECT_FALSE(index->ready());
    EXPECT_TRUE(meanwhile.totalIsLowerBound);
    EXPECT_GT(meanwhile.total, 20);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return *readEnded; }, 30000));
    const auto after = runSync(dao.searchForSale(s));
    EXPECT_FALSE(after.totalIsLowerBound);
    EXPECT_EQ(after.total, 600);
    EXPECT_EQ(idsOf(after.products), idsOf(meanwhile.products));
    EXPECT_EQ(after.products.size(), 10u);
}

// A search whose texts are tested over many rows is split over the index's threads: the pages and
// totals are those of the statements, in the sale order, whichever thread tested which rows.
TEST(SaleIndexSearch, aSearchSplitOverThreadsAnswersAsTheStatements) {
    TempDatabase t;
    auto& dao = storedAndIndexed(t, numberedProducts(20500, QStringLiteral("Молоко %1")));
    ASSERT_TRUE(dao.saleIndex()->ready());
    const struct {
        const char* text;
        qint64 limit, page;
    } cases[] = {{"молоко", 10, 1}, {"молоко", 25, 700}, {"олоко 2", 10, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ", page " + std::to_string(c.page));
        ProductSearchDao::SaleSearch s;
        s.text = QString::fromUtf8(c.text);
        s.shopId = QStringLiteral("s2");
        s.limit = c.limit;
        s.page = c.page;
        const qint64 before = dao.saleIndex()->stats().saleAnswers;
        const auto fromIndex = runSync(dao.searchForSale(s));
        EXPECT_EQ(dao.saleIndex()->stats().saleAnswers, before + 1);
        const auto plain = runSync(t.db->read([s](Sql& sql) { return ProductSearchDao::wordSearch(sql, ProductSearchDao::wordsOf(s.text), s, false); }));
        EXPECT_EQ(fromIndex.total, plain.total);
        EXPECT_EQ(idsOf(fromIndex.products), idsOf(plain.products));
    }
}

// The sale index is read and caught up on a connection of its own: a long job on the second
// connection (a step of the catalogue's making, its statistics) holds up neither. Asked while such a
// job holds that connection, its full read (asked by the first search, which the statements answer)
// and the catch-up a write of more changes than a search takes in starts by itself (no search
// asks for it) end before the job does, and from then on the index answers the search, as the
// statements do.
TEST(SaleIndexConnection, itsReadsEndWhileALongJobHoldsTheSecondConnection) {
    const struct {
        const char* what;
        bool readBefore;
        qint64 changes;
    } cases[] = {{"the full read", false, 0}, {"a catch-up after a write", true, 1500}};
    ProductSearchDao::SaleSearch s;
    s.text = QStringLiteral("12");
    s.shopId = QStringLiteral("s1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase t;
        putProducts(*t.db, numberedProducts(3000, QStringLiteral("Молоко %1"), 1));
        auto& dao = t.db->dao<ProductSearchDao>();
        const auto index = dao.saleIndex();
        if (c.readBefore) runSync(dao.prepareSaleSearch());
        HeldConnection making(*t.db, DbJobKind::readAside);
        if (c.readBefore) {
            // 1,500 products renamed: with their stock rows, more changes than a search takes in.
            auto renamed = numberedProducts(3000, QStringLiteral("Кефир %1"), 1);
            renamed.resize(1500);
            putProducts(*t.db, renamed);
        } else {
            const qint64 answered = index->stats().saleAnswers;
            EXPECT_GT(runSync(dao.searchForSale(s)).total, 0);
            EXPECT_EQ(index->stats().saleAnswers, answered) << "the index answered before it was read";
        }
        ASSERT_TRUE(waitUntil([&] { return index->ready() && index->stats().changesApplied == c.changes; }, 30000))
            << "the index's read waited for the second connection";
        EXPECT_EQ(index->stats().rebuilds, 1);
        const qint64 answered = index->stats().saleAnswers;
        EXPECT_GT(runSync(dao.searchForSale(s)).total, 0);
        EXPECT_EQ(index->stats().saleAnswers, answered + 1) << "the statements answered after the index was read";
        EXPECT_FALSE(making.ended());
        expectIndexAgreesWithStatements(
            *t.db, {QStringLiteral("12"), QStringLiteral("кефир 14"), QStringLiteral("молоко 29"), QStringLiteral("")},
            "with the second connection held");
    }
}

// Once the sale index is ready, a typed search is answered beside the main connection, where the
// till's scans and cart writes queue: a long job there, with a cart write queued behind it, does not
// hold the search up. The search still sees what was written before it was asked: a product saved
// just before, and one whose write still waits behind the long job when the search is asked (the
// search then waits for that write), are found; every answer is the statements' own.
TEST(SaleIndexConnection, aTypedSearchIsAnsweredBesideTheMainConnectionAndSeesTheWritesBeforeIt) {
    const struct {
        const char* what;
        bool savedBefore;
        bool writtenBehindTheJob;
    } cases[] = {{"a cart write queued behind the long job", false, false},
                 {"a product saved just before", true, false},
                 {"a product's write queued behind the long job", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase t;
        auto& dao = storedAndIndexed(t, numberedProducts(300, QStringLiteral("Молоко %1")));
        ASSERT_TRUE(dao.saleIndex()->ready());
        const ProductSnapshot added(productRow(QStringLiteral("fresh"), QStringLiteral("Молоко свежее"), QStringLiteral("4700001")),
                                    {}, {stock("s2", 1)});
        if (c.savedBefore) putProducts(*t.db, {added});
        ProductSearchDao::SaleSearch s;
        s.text = QStringLiteral("молоко");
        // (Where the numbered products are stocked.)
        s.shopId = QStringLiteral("s2");
        s.includeAdditionalBarcodes = true;
        s.limit = 1000;
        auto answered = std::make_shared<bool>(false);
        auto cartWritten = std::make_shared<bool>(false);
        ProductSearchDao::SaleResult answer;
        {
            HeldConnection main(*t.db, DbJobKind::read);
            startDetached(noteWhenDone(t.db->dao<OrderDao>().put(fullOrder(QStringLiteral("cart-1"), 1)), cartWritten),
                          QStringLiteral("test: cart write"));
            if (c.writtenBehindTheJob)
                startDetached(t.db->write(TableNames(ProductDao::tables()), [added](Sql& sql) { ProductDao::putAll(sql, {added}); }),
                              QStringLiteral("test: product write"));
            const auto searching = [](ProductSearchDao& d, ProductSearchDao::SaleSearch asked, ProductSearchDao::SaleResult& out)
                -> QCoro::Task<> { out = co_await d.searchForSale(std::move(asked)); };
            startDetached(noteWhenDone(searching(dao, s, answer), answered), QStringLiteral("test: typed search"));
            if (!c.writtenBehindTheJob) {
                EXPECT_TRUE(waitUntil([&] { return *answered; }, 30000)) << "the search waited for the main connection";
                EXPECT_FALSE(main.ended());
                EXPECT_FALSE(*cartWritten);
            }
        }
        ASSERT_TRUE(waitUntil([&] { return *answered && *cartWritten; }, 30000));
        const auto plain = runSync(t.db->read([s](Sql& sql) {
            return ProductSearchDao::wordSearch(sql, ProductSearchDao::wordsOf(s.text), s, false);
        }));
        EXPECT_EQ(answer.total, plain.total);
        EXPECT_EQ(idsOf(answer.products), idsOf(plain.products));
        const auto ids = idsOf(answer.products);
        EXPECT_EQ(std::find(ids.begin(), ids.end(), QStringLiteral("fresh")) != ids.end(), c.savedBefore || c.writtenBehindTheJob);
        EXPECT_EQ(answer.total, 300 + (c.savedBefore || c.writtenBehindTheJob ? 1 : 0));
    }
}

// A typed search at a store whose change log is not made yet (the first start over a kept catalogue,
// before the sale page prepared the index) runs its statements beside the main connection, as
// while the index is read: a scan asked behind it, while the index's own connection is busy (as with
// the full read at a start) and the search's statements are held, is answered on the main
// connection meanwhile. The search still answers as the statements do, and the log it found
// missing is made and the index read afterwards.
TEST(SaleIndexConnection, aScanAskedBehindATypedSearchBeforeTheLogExistsIsAnsweredFirst) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(300, QStringLiteral("Молоко %1")));
    ASSERT_FALSE(runSync(t.db->read([](Sql& sql) { return ProductSaleIndex::hasLog(sql); })));
    auto& dao = t.db->dao<ProductSearchDao>();
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool released = false;
    };
    auto gate = std::make_shared<Gate>();
    const auto release = [gate] {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
        gate->changed.notify_all();
    };
    dao.setDuringStatements([gate] {
        std::unique_lock lock(gate->mutex);
        gate->holding = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->released; });
    });
    ProductSearchDao::SaleSearch s;
    s.text = QStringLiteral("молоко 2");
    s.shopId = QStringLiteral("s2");
    s.limit = 100;
    auto answered = std::make_shared<bool>(false);
    ProductSearchDao::SaleResult answer;
    auto scanned = std::make_shared<std::vector<ProductSnapshot>>();
    auto scanDone = std::make_shared<bool>(false);
    {
        HeldConnection indexConnection(*t.db, DbJobKind::readIndex);
        const auto searching = [](ProductSearchDao& d, ProductSearchDao::SaleSearch asked, ProductSearchDao::SaleResult& out)
            -> QCoro::Task<> { out = co_await d.searchForSale(std::move(asked)); };
        startDetached(noteWhenDone(searching(dao, s, answer), answered), QStringLiteral("test: typed search"));
        const bool held = waitUntil([&] {
            std::lock_guard lock(gate->mutex);
            return gate->holding;
        }, 30000);
        if (!held) release();
        ASSERT_TRUE(held) << "the search's statements did not run";
        const auto scan = [](ProductDao& products, std::shared_ptr<std::vector<ProductSnapshot>> out) -> QCoro::Task<> {
            *out = co_await products.barcodeSearch(QStringLiteral("460017"));
        };
        startDetached(noteWhenDone(scan(t.db->dao<ProductDao>(), scanned), scanDone), QStringLiteral("test: scan"));
        EXPECT_TRUE(waitUntil([&] { return *scanDone; }, 10000)) << "the scan waited for the typed search";
        EXPECT_FALSE(*answered);
        release();
        ASSERT_TRUE(waitUntil([&] { return *answered && *scanDone; }, 30000));
    }
    dao.setDuringStatements(nullptr);
    EXPECT_EQ(idsOf(*scanned), (std::vector<QString>{"p0017"}));
    const auto plain = runSync(t.db->read([s](Sql& sql) { return ProductSearchDao::wordSearch(sql, ProductSearchDao::wordsOf(s.text), s, false); }));
    EXPECT_EQ(idsOf(answer.products), idsOf(plain.products));
    // (The statements counted only past the page.)
    EXPECT_TRUE(answer.totalIsLowerBound);
    EXPECT_GT(answer.total, 100);
    EXPECT_LE(answer.total, plain.total);
    ASSERT_TRUE(waitUntil([&] { return dao.saleIndex()->ready(); }, 30000)) << "the missing log was not made";
    EXPECT_TRUE(runSync(t.db->read([](Sql& sql) { return ProductSaleIndex::hasLog(sql); })));
    const auto fromIndex = runSync(dao.searchForSale(s));
    EXPECT_EQ(idsOf(fromIndex.products), idsOf(plain.products));
}

// The index is shared by the connections, and a reading connection's view may be older than what a
// search on another one has taken in since: a search from such a view is not answered from the
// index (which would name a row that view lacks), and the caller asks the main connection instead.
TEST(SaleIndexConnection, aSearchFromAViewOlderThanTheIndexIsNotAnsweredFromIt) {
    TempDatabase t;
    auto& dao = storedAndIndexed(t, numberedProducts(300, QStringLiteral("Молоко %1")));
    const auto index = dao.saleIndex();
    ProductSaleIndex::Request request;
    request.loweredWords = {QStringLiteral("молоко")};
    request.shopId = QStringLiteral("s2");
    request.limit = 1000;
    // A job on the index's connection takes its view, then waits to be let go (also when the test
    // stops early).
    struct LetGo {
        std::promise<void> promise;
        ~LetGo() {
            try {
                promise.set_value();
            } catch (const std::future_error&) {
            }
        }
    } letGo;
    auto viewTaken = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto answered = std::make_shared<std::optional<bool>>();
    t.db->submit(
        DbJobKind::readIndex,
        [index, request, viewTaken, answered, go = letGo.promise.get_future().share()](Sql& sql) {
            sql.readTransaction([&] {
                (void)sql.scalar(QStringLiteral("select count(*) from products"));
                viewTaken->store(true);
                go.wait();
                *answered = index->search(sql, request).has_value();
            });
        },
        [ended](std::exception_ptr) { ended->store(true); });
    ASSERT_TRUE(waitUntil([&] { return viewTaken->load(); }));
    putProducts(*t.db, {ProductSnapshot(productRow(QStringLiteral("fresh"), QStringLiteral("Молоко свежее")), {}, {stock("s2", 1)})});
    // The main connection's answer takes the write in.
    const auto onMain =
        runSync(t.db->read([index, request](Sql& sql) { return sql.readTransaction([&] { return index->search(sql, request); }); }));
    ASSERT_TRUE(onMain.has_value());
    EXPECT_EQ(onMain->total, 301);
    letGo.promise.set_value();
    ASSERT_TRUE(waitUntil([&] { return ended->load(); }));
    EXPECT_EQ(*answered, std::optional<bool>(false));
}

// Products that keep their place while their names, barcodes and stock change round after round
// (longer, then shorter, then longer again) are rewritten where they are; the answers stay those
// of the statements through every round, also once rewritten rows are most of their chunks.
TEST(SaleIndexCatchUp, rowsRewrittenInPlaceRoundAfterRoundAgreeWithTheStatements) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(1500, QStringLiteral("Молоко %1")));
    auto& dao = t.db->dao<ProductSearchDao>();
    runSync(dao.prepareSaleSearch());
    const QString names[] = {QStringLiteral("Молоко домашнее отборное пастеризованное %1"), QStringLiteral("Кефир %1"),
                             QStringLiteral("Ряженка топлёная из цельного молока высшего сорта %1"), QStringLiteral("Сыр %1")};
    for (int round = 1; round <= 8; ++round) {
        // Half of the products each round, the other half the next.
        std::vector<ProductSnapshot> half;
        for (auto& product : numberedProducts(1500, names[round % 4], round))
            if (product.product().id.back().digitValue() % 2 == round % 2) half.push_back(std::move(product));
        putProducts(*t.db, std::move(half));
        runSync(dao.prepareSaleSearch());
        expectIndexAgreesWithStatements(*t.db,
                                        {QStringLiteral("молоко"), QStringLiteral("кефир 14"), QStringLiteral("ряженка 1"),
                                         QStringLiteral("сыр"), QStringLiteral("29149-"), QStringLiteral("топлёная"),
                                         QStringLiteral("")},
                                        "round " + std::to_string(round));
    }
    EXPECT_EQ(dao.saleIndex()->stats().rebuilds, 1);
}

// The index kept on disk: a restart reads it back and takes in only what changed while the program
// was closed; a copy that is not this database's, does not hold together or misses changes its
// log no longer holds is refused, and the products are read again.
TEST(SaleIndexOnDisk, aRestartReadsTheCopyBackUnlessItCannotBeTrusted) {
    enum class Spoil { nothing, otherDatabase, changedText, cutShort, logLost };
    const Spoil cases[] = {Spoil::nothing, Spoil::otherDatabase, Spoil::changedText, Spoil::cutShort, Spoil::logLost};
    for (const Spoil spoil : cases) {
        SCOPED_TRACE(static_cast<int>(spoil));
        TempDatabase t;
        putProducts(*t.db, numberedProducts(1200, QStringLiteral("Молоко %1")));
        runSync(t.db->dao<ProductSearchDao>().prepareSaleSearch());
        const QString copy = t.path + QStringLiteral("-sale-index");
        ASSERT_TRUE(QFile::exists(copy));
        // Changes while the program is closed (here: made by an opening that never reads the index).
        t.reopen();
        putProducts(*t.db, {numberedProducts(1200, QStringLiteral("Кефир %1"), 1)[7]});
        runSync(t.db->dao<ProductDao>().deleteById(QStringLiteral("p0009")));
        if (spoil == Spoil::logLost) runSync(t.db->write({}, [](Sql& sql) { sql.exec("delete from product_sale_index_log"); }));
        t.db.reset();
        if (spoil == Spoil::otherDatabase) {
            TempDatabase other;
            putProducts(*other.db, numberedProducts(50, QStringLiteral("Хлеб %1")));
            runSync(other.db->dao<ProductSearchDao>().prepareSaleSearch());
            other.db.reset();
            ASSERT_TRUE(QFile::remove(copy));
            ASSERT_TRUE(QFile::copy(other.path + QStringLiteral("-sale-index"), copy));
        }
        if (spoil == Spoil::changedText || spoil == Spoil::cutShort) {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // One product's texts changed on disk: a copy taken as it is would miss it.
            if (spoil == Spoil::changedText) bytes.replace(QStringLiteral("олоко 600").toUtf8(), QStringLiteral("олоко 6x0").toUtf8());
            if (spoil == Spoil::cutShort) bytes.chop(100);
            file.resize(0);
            file.seek(0);
            file.write(bytes);
        }
        t.reopen();
        auto& dao = t.db->dao<ProductSearchDao>();
        runSync(dao.prepareSaleSearch());
        const auto stats = dao.saleIndex()->stats();
        EXPECT_EQ(stats.readsFromDisk, spoil == Spoil::nothing ? 1 : 0);
        EXPECT_EQ(stats.rebuilds, spoil == Spoil::nothing ? 0 : 1);
        EXPECT_TRUE(dao.saleIndex()->ready());
        expectIndexAgreesWithStatements(*t.db,
                                        {QStringLiteral("молоко 7"), QStringLiteral("кефир"), QStringLiteral("молоко 9"), QStringLiteral("молоко 600"),
                                         QStringLiteral("хлеб"), QStringLiteral("")},
                                        "after the restart");
    }
}

// The copy on disk is written once the full read's transaction has ended: a write and a
// checkpoint that copies the whole log back (which waits for every reader of an older view) go on
// while it is written, and a later start reads that copy back.
TEST(SaleIndexOnDisk, theCopyIsWrittenOutsideTheReadsTransaction) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(1200, QStringLiteral("Молоко %1")));
    auto& dao = t.db->dao<ProductSearchDao>();
    auto readEnded = std::make_shared<bool>(false);
    {
        HeldRead held(*dao.saleIndex(), &ProductSaleIndex::setDuringSave);
        startDetached(noteWhenDone(dao.prepareSaleSearch(), readEnded), QStringLiteral("test: full read"));
        ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000));
        putProducts(*t.db, {numberedProducts(1200, QStringLiteral("Кефир %1"), 1)[3]});
        const auto busy = runSync(t.db->read([](Sql& sql) { return sql.scalar(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")); }));
        ASSERT_TRUE(busy.has_value());
        EXPECT_EQ(std::get<qint64>(*busy), 0);
        EXPECT_FALSE(*readEnded);
    }
    ASSERT_TRUE(waitUntil([&] { return *readEnded; }, 30000));
    EXPECT_TRUE(dao.saleIndex()->ready());
    t.reopen();
    auto& again = t.db->dao<ProductSearchDao>();
    runSync(again.prepareSaleSearch());
    EXPECT_EQ(again.saleIndex()->stats().readsFromDisk, 1);
    EXPECT_EQ(again.saleIndex()->stats().rebuilds, 0);
    expectIndexAgreesWithStatements(*t.db, {QStringLiteral("молоко 3"), QStringLiteral("кефир"), QStringLiteral("")}, "after the restart");
}

// Wiping the products (log-out, a company switch) removes the index's copy on disk with them,
// also while a full read that would write it is under way: a later start reads what is left, not
// a stale copy of the whole catalogue.
TEST(SaleIndexOnDisk, aWipeOfTheProductsRemovesTheCopy) {
    enum class Wipe { all, allButNone, allButOne, duringAFullRead };
    for (const Wipe wipe : {Wipe::all, Wipe::allButNone, Wipe::allButOne, Wipe::duringAFullRead}) {
        SCOPED_TRACE(static_cast<int>(wipe));
        TempDatabase t;
        // (A wipe of fewer changes than a search takes in itself: a larger one starts a catch-up at
        // once, whose full read writes the copy again, of the products after it.)
        putProducts(*t.db, numberedProducts(200, QStringLiteral("Молоко %1")));
        const QString copy = t.path + QStringLiteral("-sale-index");
        auto& dao = t.db->dao<ProductSearchDao>();
        auto& products = t.db->dao<ProductDao>();
        if (wipe == Wipe::duringAFullRead) {
            HeldRead held(*dao.saleIndex());
            auto read = std::make_shared<bool>(false);
            startDetached(noteWhenDone(dao.prepareSaleSearch(), read), QStringLiteral("test: full read"));
            ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000));
            runSync(products.clearExcept({QStringLiteral("p0003")}));
            held.release();
            ASSERT_TRUE(waitUntil([&] { return *read; }, 30000));
        } else {
            runSync(dao.prepareSaleSearch());
            ASSERT_TRUE(QFile::exists(copy));
            if (wipe == Wipe::all) runSync(products.clear());
            if (wipe == Wipe::allButNone) runSync(products.clearExcept({}));
            if (wipe == Wipe::allButOne) runSync(products.clearExcept({QStringLiteral("p0003")}));
        }
        EXPECT_FALSE(QFile::exists(copy));
        t.reopen();
        runSync(t.db->dao<ProductSearchDao>().prepareSaleSearch());
        EXPECT_EQ(t.db->dao<ProductSearchDao>().saleIndex()->stats().readsFromDisk, 0);
        expectIndexAgreesWithStatements(*t.db, {QStringLiteral("молоко"), QStringLiteral("молоко 3"), QStringLiteral("")},
                                        "after the wipe");
    }
}

// Thousands of products renamed at once move in the name order through runs placed side by side:
// the whole catalogue in name order, both ways, is the statements' after the catch-up.
TEST(SaleIndexCatchUp, manyRenamedProductsTakeTheirPlacesInTheNameOrder) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(9000, QStringLiteral("Молоко %1")));
    auto& dao = t.db->dao<ProductSearchDao>();
    runSync(dao.prepareSaleSearch());
    // Every other product renamed: some now sort before every name, some after, some between.
    const QString names[] = {QStringLiteral("Айран %1"), QStringLiteral("Молоко %1 б"), QStringLiteral("Ящик %1")};
    std::vector<std::vector<ProductSnapshot>> byName;
    for (const auto& name : names) byName.push_back(numberedProducts(9000, name, 1));
    std::vector<ProductSnapshot> renamed;
    for (int i = 0; i < 9000; i += 2) renamed.push_back(byName[static_cast<std::size_t>(i % 3)][static_cast<std::size_t>(i)]);
    putProducts(*t.db, std::move(renamed));
    runSync(dao.prepareSaleSearch());
    ASSERT_EQ(dao.saleIndex()->stats().rebuilds, 1);
    const auto index = dao.saleIndex();
    for (const bool descending : {false, true}) {
        ProductCatalogQuery q;
        q.order = ProductCatalogOrder::name;
        q.descending = descending;
        const auto [plain, inMemory] = runSync(t.db->read([=](Sql& sql) {
            std::vector<QString> plainIds;
            const SearchSql st = ProductSearchDao::catalogStatement(q, QStringLiteral("p.id"), false);
            Query rows = sql.query(st.text, st.variables);
            while (rows.next()) plainIds.push_back(sqlValueText(rows.value(QStringLiteral("id"))));
            return std::pair{plainIds, ProductSearchDao::searchCatalogIds(sql, q, index.get())};
        }));
        ASSERT_EQ(plain.size(), 9000u);
        EXPECT_EQ(inMemory, plain) << descending;
    }
    EXPECT_EQ(index->stats().rebuilds, 1);
}

// A change of one column that only a catalogue order reads (the brand, the description, the case
// of the sku or the barcode) reaches the index: that order, both ways, stays the statements'.
TEST(SaleIndexCatchUp, aChangeOfAnOrderedColumnAloneMovesTheProduct) {
    struct Case {
        const char* what;
        ProductCatalogOrder order;
        std::function<void(ProductTableData&)> change;
    };
    const Case cases[] = {
        {"brand", ProductCatalogOrder::brandName, [](ProductTableData& p) { p.brandName = QStringLiteral("Ааа"); }},
        {"description", ProductCatalogOrder::description, [](ProductTableData& p) { p.description = QStringLiteral("яяя"); }},
        {"sku case", ProductCatalogOrder::sku, [](ProductTableData& p) { p.sku = p.sku->toLower(); }},
        {"barcode case", ProductCatalogOrder::barcode, [](ProductTableData& p) { p.barcode = p.barcode->toLower(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase t;
        std::vector<ProductSnapshot> all;
        for (int i = 0; i < 40; ++i) {
            ProductTableData p = productRow(QString("p%1").arg(i, 2, 10, QChar('0')), QString("Молоко %1").arg(i), QString("B%1X").arg(i));
            p.sku = QString("SKU-%1").arg(i);
            p.brandName = QString("Бренд %1").arg(i % 7);
            p.description = QString("Описание %1").arg(i % 5);
            all.push_back(ProductSnapshot(p, {}, {stock("s1", 1)}));
        }
        putProducts(*t.db, all);
        auto& dao = t.db->dao<ProductSearchDao>();
        runSync(dao.prepareSaleSearch());
        ProductTableData changed = all[17].product();
        c.change(changed);
        putProducts(*t.db, {all[17].withProduct(changed)});
        runSync(dao.prepareSaleSearch());
        const auto index = dao.saleIndex();
        for (const bool descending : {false, true}) {
            ProductCatalogQuery q;
            q.order = c.order;
            q.descending = descending;
            q.limit = 3;
            const auto [plain, inMemory] = runSync(t.db->read([=](Sql& sql) {
                std::vector<QString> plainIds;
                const SearchSql st = ProductSearchDao::catalogStatement(q, QStringLiteral("p.id"), false);
                Query rows = sql.query(st.text, st.variables);
                while (rows.next()) plainIds.push_back(sqlValueText(rows.value(QStringLiteral("id"))));
                return std::pair{plainIds, ProductSearchDao::searchCatalogIds(sql, q, index.get())};
            }));
            EXPECT_EQ(inMemory, plain) << descending;
        }
        EXPECT_GE(index->stats().catalogueAnswers, 2);
        EXPECT_EQ(index->stats().rebuilds, 1);
    }
}

// A refresh's catch-up reads the changed products before it takes the index in hand: searches
// made while it reads (held there) are not left to the statements because of it (a few changes
// they take in themselves), and every answer meanwhile and after is the statements' own, never one
// of a change half put in. Many changes are read over connections of their own, also when a write
// comes between their views.
TEST(SaleIndexCatchUp, searchesWhileACatchUpReadsAnswerAndNeverSeeItHalfDone) {
    struct Case {
        const char* what;
        int renamed;
        bool writeMeanwhile;
        qint64 takenInBySearches;
    };
    const Case cases[] = {{"a few changes", 100, false, 100},
                          {"many changes", 1500, false, 0},
                          {"many changes and a write while they are read", 1500, true, 0}};
    const std::vector<QString> texts{QStringLiteral("кефир"), QStringLiteral("кефир 14"), QStringLiteral("ряженка"),
                                     QStringLiteral("молоко 29"), QStringLiteral("29"), QStringLiteral("")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase t;
        putProducts(*t.db, numberedProducts(3000, QStringLiteral("Молоко %1")));
        auto& dao = t.db->dao<ProductSearchDao>();
        runSync(dao.prepareSaleSearch());
        const auto index = dao.saleIndex();
        ASSERT_EQ(index->stats().rebuilds, 1);
        auto renamed = numberedProducts(3000, QStringLiteral("Кефир %1"), 1);
        renamed.resize(static_cast<std::size_t>(c.renamed));

        auto caughtUp = std::make_shared<bool>(false);
        {
            // (Held before the write: a write of many changes starts their catch-up itself.)
            HeldRead held(*index, &ProductSaleIndex::setDuringCatchUp);
            putProducts(*t.db, renamed);
            startDetached(noteWhenDone(dao.prepareSaleSearch(), caughtUp), QStringLiteral("test: catch-up"));
            ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000));
            if (c.writeMeanwhile) putProducts(*t.db, {numberedProducts(3000, QStringLiteral("Ряженка %1"), 2)[2500]});
            expectIndexAgreesWithStatements(*t.db, texts, "while the catch-up reads");
            EXPECT_EQ(index->stats().changesApplied, c.takenInBySearches);
            EXPECT_FALSE(*caughtUp);
            held.release();
            ASSERT_TRUE(waitUntil([&] { return *caughtUp; }, 30000));
        }
        expectIndexAgreesWithStatements(*t.db, texts, "after the catch-up");
        EXPECT_EQ(index->stats().changesApplied, c.renamed + (c.writeMeanwhile ? 1 : 0));
        EXPECT_EQ(index->stats().rebuilds, 1);
    }
}

// The catalogue's answers read nothing of the stock: after a write of many products' stock alone a
// catalogue question is answered from the index as it stands, equal to the statements, while the
// reader in the background takes the changes in; a change to a product's own row is still taken in
// before the next catalogue answer.
TEST(SaleIndexCatchUp, aCatalogueQuestionAfterStockChangesAloneLeavesThemToTheReader) {
    TempDatabase t;
    auto products = numberedProducts(300, QStringLiteral("Молоко %1"));
    auto& dao = storedAndIndexed(t, products);
    const auto index = dao.saleIndex();
    const auto catalogue = [&](const QString& text) {
        ProductCatalogQuery q;
        q.search = text;
        q.order = ProductCatalogOrder::name;
        q.descending = false;
        q.limit = 5;
        return runSync(t.db->read([q, index](Sql& sql) {
            std::vector<QString> plainIds;
            const SearchSql st = ProductSearchDao::catalogStatement(q, QStringLiteral("p.id"), false);
            Query rows = sql.query(st.text, st.variables);
            while (rows.next()) plainIds.push_back(sqlValueText(rows.value(QStringLiteral("id"))));
            return std::pair{plainIds, idsOf(ProductSearchDao::searchCatalog(sql, q, index.get()))};
        }));
    };
    HeldRead held(*index, &ProductSaleIndex::setDuringCatchUp);
    for (std::size_t i = 0; i < 100; ++i)
        products[i] = ProductSnapshot(products[i].product(), products[i].barcodes(), {stock(QStringLiteral("s2"), 0)});
    putProducts(*t.db, products);

    qint64 answered = index->stats().catalogueAnswers;
    const auto [plain, fromIndex] = catalogue(QStringLiteral("молоко 1"));
    EXPECT_EQ(fromIndex, plain);
    EXPECT_EQ(plain.size(), 5u);
    EXPECT_EQ(index->stats().catalogueAnswers, answered + 1) << "the statements answered instead of the index";
    EXPECT_EQ(index->stats().changesApplied, 0) << "the catalogue took the stock changes in itself";
    ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 30000)) << "the reader was never asked to take them in";

    ProductTableData renamed = products[200].product();
    renamed.name = QStringLiteral("Кефир 200");
    putProducts(*t.db, {products[200].withProduct(renamed)});
    answered = index->stats().catalogueAnswers;
    const auto [plainAfter, fromIndexAfter] = catalogue(QStringLiteral("кефир"));
    EXPECT_EQ(fromIndexAfter, (std::vector<QString>{QStringLiteral("p0200")}));
    EXPECT_EQ(fromIndexAfter, plainAfter);
    EXPECT_EQ(index->stats().catalogueAnswers, answered + 1);
    held.release();
    expectIndexAgreesWithStatements(*t.db, {QStringLiteral("молоко 1"), QStringLiteral("кефир"), QStringLiteral("")}, "after it");
    EXPECT_EQ(index->stats().rebuilds, 1);
}

// The catalogue's last matches are kept through changes to stock rows alone and made again after
// any other: after each write, taken in by the reader on its own connection or by a search itself,
// the catalogue's page through the index is the statements'.
TEST(SaleIndexCatchUp, theCataloguesMatchesHoldThroughStockChangesAloneOnly) {
    TempDatabase t;
    auto products = numberedProducts(300, QStringLiteral("Молоко %1"));
    auto& dao = storedAndIndexed(t, products);
    int round = 0;
    const auto restock = [&] {
        ++round;
        for (std::size_t i = 0; i < 40; ++i)
            products[i] = ProductSnapshot(products[i].product(), products[i].barcodes(), {stock(QStringLiteral("s1"), round)});
    };
    const auto changed = [&](std::size_t i, const std::function<void(ProductTableData&)>& change) {
        ProductTableData row = products[i].product();
        change(row);
        products[i] = products[i].withProduct(row);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"stock alone", [&] { restock(); }},
        {"stock and a product hidden", [&] {
             restock();
             changed(10, [](ProductTableData& p) { p.isVisible = false; });
         }},
        {"stock and a product renamed out of the text", [&] {
             restock();
             changed(11, [](ProductTableData& p) { p.name = QStringLiteral("Кефир 11"); });
         }},
        {"stock and a product renamed into it", [&] {
             restock();
             changed(250, [](ProductTableData& p) { p.name = QStringLiteral("Молоко 1 новое"); });
         }},
    };
    for (const bool byTheReader : {true, false}) {
        for (const auto& c : cases) {
            const std::string when = std::string(c.what) + (byTheReader ? ", taken in by the reader" : ", taken in by a search");
            // (The catalogue's matches of the text, made before the write.)
            expectIndexAgreesWithStatements(*t.db, {QStringLiteral("молоко 1")}, when + ": before");
            c.change();
            putProducts(*t.db, products);
            if (byTheReader) runSync(dao.prepareSaleSearch());
            expectIndexAgreesWithStatements(*t.db, {QStringLiteral("молоко 1")}, when);
        }
    }
}

// A file whose change log was made before stock changes were told apart: its log gains the column,
// its old stock triggers go (a stock change would be logged twice), and stock changes are logged as
// such from then on, the rows logged before kept.
TEST(SaleIndexCatchUp, aLogMadeBeforeStockChangesWereToldApartIsBroughtUpToDate) {
    TempDatabase t;
    putProducts(*t.db, numberedProducts(20, QStringLiteral("Молоко %1")));
    runSync(t.db->write({}, [](Sql& sql) {
        sql.execScript(QStringLiteral(
            "DROP TABLE IF EXISTS product_sale_index_log;"
            "DROP TRIGGER IF EXISTS product_sale_index_stock_added; DROP TRIGGER IF EXISTS product_sale_index_stock_changed;"
            "DROP TRIGGER IF EXISTS product_sale_index_stock_removed;"
            "CREATE TABLE product_sale_index_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, product_id TEXT);"
            "INSERT INTO product_sale_index_log (product_id) VALUES ('p0001');"
            "CREATE TRIGGER product_sale_index_stock_update AFTER UPDATE ON product_shop_stocks BEGIN"
            " INSERT INTO product_sale_index_log (product_id) VALUES (OLD.product_id); END;"));
    }));
    auto& dao = t.db->dao<ProductSearchDao>();
    runSync(dao.prepareSaleSearch());
    EXPECT_TRUE(runSync(t.db->read([](Sql& sql) { return ProductSaleIndex::hasLog(sql); })));
    runSync(t.db->write(QStringList{QStringLiteral("product_shop_stocks")}, [](Sql& sql) {
        sql.exec(QStringLiteral("update product_shop_stocks set total_active_measurement_value = 0 where product_id = 'p0002'"));
    }));
    const auto logged = runSync(t.db->read([](Sql& sql) {
        std::vector<QString> rows;
        Query q = sql.query(QStringLiteral("select product_id || ':' || coalesce(stock, '-') from product_sale_index_log order by seq"));
        while (q.next()) rows.push_back(sqlValueText(q.value(0)));
        return rows;
    }));
    EXPECT_EQ(logged, (std::vector<QString>{QStringLiteral("p0001:-"), QStringLiteral("p0002:1")}));
    expectIndexAgreesWithStatements(*t.db, {QStringLiteral("молоко 2"), QStringLiteral("")}, "after the stock change");
}

// Bulk writes that no search comes between (the pages of a sync, an import) leave the index far
// behind its log, which keeps only its last 200,000 rows: they are taken in by their changes once
// they are many, so that the next writes cannot push the rows the index has not seen out of the
// log, and no full read of the products follows them. (The catalogue is made in one statement:
// the log's window takes tens of thousands of products to fill.)
TEST(SaleIndexCatchUp, bulkWritesNoSearchComesBetweenAreTakenInByTheirChanges) {
    TempDatabase t;
    putProducts(*t.db, {ProductSnapshot(productRow(QStringLiteral("a0"), QStringLiteral("Хлеб"), QStringLiteral("1")), {},
                                        {stock(QStringLiteral("s1"), 1)})});
    constexpr int count = 42000;
    runSync(t.db->write(ProductDao::tables(), [](Sql& sql) {
        sql.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                                "insert into products (id, name, name_lower, barcode, barcode_lower, created_at, is_visible) "
                                "select printf('p%05d', i), 'Молоко ' || i, 'молоко ' || i, '4600' || i, '4600' || i, "
                                "printf('2024-%02d', i % 97), 1 from n"),
                 {qint64{count - 1}});
        sql.exec(QStringLiteral("with recursive k(k) as (select 1 union all select k + 1 from k where k < 6) "
                                "insert into product_shop_stocks (product_id, shop_id, total_active_measurement_value) "
                                "select p.id, 's' || k.k, 1 from products p, k where p.id like 'p%'"));
    }));
    auto& dao = t.db->dao<ProductSearchDao>();
    runSync(dao.prepareSaleSearch());
    const auto index = dao.saleIndex();
    ASSERT_EQ(index->stats().rebuilds, 1);
    const qint64 before = index->stats().changesApplied;
    // Half the products run out in every shop (126,000 logged rows), then the other half in every
    // shop but s1 (105,000): together more than the log keeps.
    const QString runOut = QStringLiteral(
        "update product_shop_stocks set total_active_measurement_value = 0 where shop_id <> ? and product_id in "
        "(select id from products where id like 'p%' and rowid % 2 = ?)");
    const std::pair<const char*, qint64> writes[] = {{"", 0}, {"s1", 1}};
    for (std::size_t n = 0; n < std::size(writes); ++n) {
        const SqlValues values{QString::fromLatin1(writes[n].first), writes[n].second};
        runSync(t.db->write(ProductDao::tables(), [&](Sql& sql) { sql.exec(runOut, values); }));
        const qint64 taken = before + qint64{count / 2} * qint64(n + 1);
        EXPECT_TRUE(waitUntil([&] { return index->stats().changesApplied >= taken; }, 30000))
            << "write " << n << ": the index took in " << index->stats().changesApplied - before << " changes";
    }
    // (A search would ask for the same.)
    runSync(dao.prepareSaleSearch());
    EXPECT_EQ(index->stats().rebuilds, 1) << "the products were read again";
    EXPECT_EQ(index->stats().changesApplied - before, count);
    expectIndexAgreesWithStatements(*t.db,
                                    {QStringLiteral("молоко 41"), QStringLiteral("молоко 2"), QStringLiteral("46001"),
                                     QStringLiteral("хлеб"), QStringLiteral("")},
                                    "after the bulk writes");
    EXPECT_EQ(index->stats().rebuilds, 1);
}
