/*
 * Google Test cases that write products to temporary SQLite stores and check both what a second
 * write changes and what it leaves alone. The helpers build repeatable snapshots, and the tests
 * pass them through putProducts or ProductDao::addBulk, then compare stores, rowids, search
 * answers and the text indexes' own checks. Rowids are read between two writes, because they show
 * whether a row stayed in place or was deleted and inserted again. Later cases run raw SQL or
 * alter the index's tables first, to bring the store into a state that ordinary writes do not
 * produce.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <sqlite3.h>

#include <exception>
#include <functional>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "product_fixtures.h"

using namespace marvo;
using namespace marvo::test;

// A write over a stored product leaves exactly what writing the same snapshot into an empty store
// leaves, while rows that did not change are not rewritten.

namespace {

ProductShopPriceTableData price(const QString& shop, double retail) {
    ProductShopPriceTableData p;
    p.shopId = shop;
    p.retailPrice = retail;
    p.retailCurrency = "UZS";
    return p;
}

// Depends on nothing but the id, so a second call gives an equal snapshot, and tests can rewrite a
// product "unchanged" without keeping the first one. For "p1" the name is "Молоко p1", the main
// barcode "460p1", the extra barcodes b1 and b2, the stocks s1=1 and s2=2, and the prices 100 and
// 200.
ProductSnapshot stored(const QString& id) {
    ProductTableData p = productRow(id, "Молоко " + id, "460" + id);
    // Both times are constants rather than the clock: a value that moved between two calls would
    // make an unchanged product look changed.
    p.serverConfirmedAtMs = 10;
    p.createdAt = "2024-01-01";
    ProductCategoryLinkTableData link;
    link.categoryId = "c1";
    // The missing shop is part of what identifies this row. In SQL a null is not equal to another
    // null, so a plain = on the key would not find the stored row; a later case changes this row's
    // value to cover that.
    ProductSupplierStockTableData noShop{id, "sup", std::nullopt, 1.0};
    return ProductSnapshot(p, {extraBarcode("b1"), extraBarcode("b2")}, {stock("s1", 1), stock("s2", 2)},
                           {price("s1", 100), price("s2", 200)}, {}, {}, {}, {link}, {{id, "c1", "root"}}, {}, {}, {}, {},
                           {noShop});
}

// An UPDATE keeps a row's rowid, while a delete followed by an insert as a rule takes one past the
// table's highest. Equal lists before and after a write therefore show that the rows were not
// removed and added again.
std::vector<qint64> rowids(TempDatabase& t, const QString& table, const QString& id) {
    return runSync(t.db->read([table, id](Sql& sql) {
        // The table name is joined into the text because SQL cannot bind an identifier; the id is
        // bound. The products table is keyed by id, the list tables by product_id. Ordering by
        // rowid lets two results be compared as they are.
        Query q = sql.query("SELECT rowid FROM \"" + table + "\" WHERE " +
                                (table == "products" ? QString("id") : QString("product_id")) + " = ? ORDER BY rowid",
                            {id});
        std::vector<qint64> out;
        while (q.next()) out.push_back(std::get<qint64>(q.value(0)));
        return out;
    }));
}

// Keeps the order of the list, so comparing the result with expected ids also checks the order of
// an answer.
std::vector<QString> idsOf(const std::vector<ProductSnapshot>& list) {
    std::vector<QString> out;
    for (const auto& s : list) out.push_back(s.product().id);
    return out;
}

// The faults PRAGMA integrity_check and the text indexes' own check find, empty when there are none.
QStringList integrityFaults(TempDatabase& t) {
    // This has to be a write although it stores no row: FTS5 takes its integrity check as an
    // INSERT into the index.
    return runSync(t.db->write({}, [](Sql& sql) {
        QStringList faults;
        // SQLite answers with the single row "ok" when it finds nothing, and otherwise with a row
        // per problem, so dropping "ok" leaves just the faults.
        Query q = sql.query("PRAGMA integrity_check");
        while (q.next())
            if (const auto line = std::get<QString>(q.value(0)); line != "ok") faults << line;
        for (const QString index : {"product_search_text", "product_search_barcode"}) {
            // FTS5 reports a failed check as an SQL error, which arrives here as an exception.
            // Catching it inside the loop lets the second index be checked even when the first one
            // fails.
            try {
                // Naming the table itself as the column is how FTS5 is given a command; the value
                // is then the command's name, not text to index.
                sql.exec("INSERT INTO " + index + " (" + index + ") VALUES ('integrity-check')");
            } catch (const std::exception& e) {
                faults << index + ": " + QString::fromUtf8(e.what());
            }
        }
        return faults;
    }));
}

std::vector<QString> catalogue(TempDatabase& t, const QString& text) {
    ProductCatalogQuery q;
    q.search = text;
    // Well above the two ids that the longest expected answer holds, so entries that should be
    // gone would show up as extra ids.
    q.limit = 100;
    return idsOf(runSync(t.db->dao<ProductSearchDao>().searchCatalog(q)));
}

}  // namespace

// Two stores are compared: one takes the old page and then the new one, the other takes the new
// page alone. A row the second write forgot to change, add or remove makes them differ.
TEST(ProductPageWrite, aWriteOverStoredRowsLeavesWhatAFreshWriteLeaves) {
    using Change = std::function<ProductSnapshot(const ProductSnapshot&)>;
    struct Case {
        const char* what;
        Change change;
    };
    // Edits a copy of the row, so the snapshot handed to the case stays as it was and the caller
    // can still use it as the "before" state.
    const auto row = [](const ProductSnapshot& s, const std::function<void(ProductTableData&)>& edit) {
        ProductTableData p = s.product();
        edit(p);
        return p;
    };
    const Case cases[] = {
        {"nothing changes", [](const ProductSnapshot& s) { return s; }},
        {"one stock value changes",
         [](const ProductSnapshot& s) { return s.withShopStocks({stock("s1", 1), stock("s2", 7)}); }},
        {"stocks reordered", [](const ProductSnapshot& s) { return s.withShopStocks({stock("s2", 2), stock("s1", 1)}); }},
        {"a stock added and one removed",
         [](const ProductSnapshot& s) { return s.withShopStocks({stock("s3", 4), stock("s1", 1)}); }},
        {"every stock removed", [](const ProductSnapshot& s) { return s.withShopStocks({}); }},
        {"barcodes replaced", [](const ProductSnapshot& s) { return s.withBarcodes({extraBarcode("b3"), extraBarcode("B1")}); }},
        {"a key with a null part changes its value",
         [](const ProductSnapshot& s) {
             // The key (product, "sup", no shop) stays and the value goes from 1 to 9. Were the
             // stored row not recognised by its null part, the old row could stay beside the new
             // one.
             return s.withProductSupplierStock({{s.product().id, "sup", std::nullopt, 9.0}});
         }},
        {"product row changes, lists do not",
         [row](const ProductSnapshot& s) {
             return s.withProduct(row(s, [](ProductTableData& p) {
                 p.name = "Кефир";
                 p.isArchived = true;
             }));
         }},
        {"products change different columns",
         [row](const ProductSnapshot& s) {
             // The digits after the "p" decide. Among the changed products p0, p6 and p12 are
             // renamed, while p3, p9 and p15 get a new price and a new s1 stock, so one page holds
             // rows that differ from their stored form in different columns.
             if (s.product().id.mid(1).toInt() % 2 == 0)
                 return s.withProduct(row(s, [](ProductTableData& p) { p.name = "Кефир"; }));
             return s.withProduct(row(s, [](ProductTableData& p) { p.retailPrice = 5; }))
                 .withShopStocks({stock("s1", 3), stock("s2", 2)});
         }},
        {"a new price shop and a new name",
         [row](const ProductSnapshot& s) {
             // Prices are replaced through the full constructor, so the other lists must be passed
             // on from the old snapshot by position. Here s1 keeps its price, s2 goes from 200 to
             // 250 and s3 is new.
             return ProductSnapshot(row(s, [](ProductTableData& p) { p.name = "Сыр"; }), s.barcodes(), s.shopStocks(),
                                    {price("s1", 100), price("s2", 250), price("s3", 1)}, {}, {}, {}, s.categories(),
                                    s.categoryParentIds(), {}, {}, {}, {}, s.productSupplierStock());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Enough products that the rows go out in several statements.
        std::vector<ProductSnapshot> before;
        std::vector<ProductSnapshot> after;
        // With i from 0 to 69, the 24 products whose number divides by 3 are changed and the other
        // 46 are written again as they were. p1 is among the 46, which is why its rowids are the
        // ones watched.
        for (int i = 0; i < 70; ++i) {
            before.push_back(stored(QString("p%1").arg(i)));
            after.push_back(i % 3 == 0 ? c.change(before.back()) : before.back());
        }
        TempDatabase over;
        putProducts(*over.db, before);
        // Must be read after the first write and before the second; taken later, it would compare
        // the second write with itself.
        const auto untouchedStocks = rowids(over, "product_shop_stocks", "p1");
        const auto untouchedProduct = rowids(over, "products", "p1");
        putProducts(*over.db, after);
        TempDatabase fresh;
        putProducts(*fresh.db, after);

        std::vector<QString> ids;
        for (const auto& s : after) ids.push_back(s.product().id);
        // Both stores are asked for the same ids in the same order, so the comparison covers whole
        // snapshots, lists included.
        EXPECT_EQ(runSync(over.db->dao<ProductDao>().getAll(ids)), runSync(fresh.db->dao<ProductDao>().getAll(ids)));
        // p1 was written again unchanged: its rows stayed where they were.
        EXPECT_EQ(rowids(over, "product_shop_stocks", "p1"), untouchedStocks);
        EXPECT_EQ(rowids(over, "products", "p1"), untouchedProduct);
        // Counts whole tables, which also catches rows that reading the products might not show.
        // With every stock removed from the 24 changed products, for example, 46 × 2 = 92 stock
        // rows should remain in both stores.
        EXPECT_EQ(over.scalar("SELECT count(*) FROM product_shop_stocks"), fresh.scalar("SELECT count(*) FROM product_shop_stocks"));
        EXPECT_EQ(over.scalar("SELECT count(*) FROM product_barcodes"), fresh.scalar("SELECT count(*) FROM product_barcodes"));
        EXPECT_EQ(staleSearchEntries(*over.db), 0);
    }
}

TEST(ProductPageWrite, aServerPageOverStoredProductsChangesOnlyWhatTheServerChanged) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    putProducts(*t.db, {stored("same"), stored("moved")});
    const auto sameRows = rowids(t, "product_barcodes", "same");
    const auto sameBefore = runSync(dao.find("same"));
    ProductTableData renamed = stored("moved").product();
    renamed.name = "Moved";
    // The page holds one product exactly as stored and one with a new name and a single barcode b9
    // in place of b1 and b2. The unchanged one must come through with the same barcode rowids and
    // an equal snapshot.
    ASSERT_TRUE(runSync(dao.addBulk({stored("same"), stored("moved").withProduct(renamed).withBarcodes({extraBarcode("b9")})})));
    EXPECT_EQ(rowids(t, "product_barcodes", "same"), sameRows);
    EXPECT_EQ(runSync(dao.find("same")), sameBefore);
    const auto moved = runSync(dao.find("moved"));
    EXPECT_EQ(moved->name(), QString("Moved"));
    EXPECT_EQ(moved->additionalBarcodes(), std::vector<QString>{"b9"});
    // The page carried the stocks s1 and s2 unchanged, so replacing the barcodes must not cost the
    // product its other lists.
    EXPECT_EQ(moved->shopStocks().size(), 2u);
}

TEST(ProductPageWrite, theSearchIndexFollowsRenamesAndBarcodesButNotOtherChanges) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    putProducts(*t.db, {stored("a"), stored("b")});
    // The baseline for the later searches: the lower-case text finds both products although their
    // names start with a capital.
    ASSERT_EQ(catalogue(t, "молоко"), (std::vector<QString>{"a", "b"}));

    ProductTableData renamed = stored("a").product();
    renamed.name = "Кефир домашний";
    ProductTableData repriced = stored("b").product();
    repriced.retailPrice = 999;
    // Product a changes its name and barcodes, which the search reads, and b changes a price,
    // which it does not. Afterwards a must be found by its new texts alone and b by its old ones.
    ASSERT_TRUE(runSync(dao.addBulk({stored("a").withProduct(renamed).withBarcodes({extraBarcode("zz-new")}),
                                     stored("b").withProduct(repriced)})));
    EXPECT_EQ(catalogue(t, "молоко"), std::vector<QString>{"b"});
    EXPECT_EQ(catalogue(t, "кефир"), std::vector<QString>{"a"});
    // Asked in capitals while the barcode was written in lower case, so this also checks that the
    // case of a barcode does not matter.
    EXPECT_EQ(idsOf(runSync(dao.anyBarcodeSearch("ZZ-NEW"))), std::vector<QString>{"a"});
    EXPECT_EQ(idsOf(runSync(dao.anyBarcodeSearch("b2"))), std::vector<QString>{"b"});  // a lost its old ones

    // A change that leaves the search copies alone (deletion marks) keeps the entries.
    ASSERT_EQ(runSync(dao.markDeleted({"b"})), 1);
    // The stored row now carries the deletion mark, and this page clears it. The name stays
    // "Молоко b" throughout, so b must be found again by the same text.
    ProductTableData back = repriced;
    back.deleted = false;
    ASSERT_TRUE(runSync(dao.addBulk({stored("b").withProduct(back)})));
    EXPECT_EQ(catalogue(t, "молоко"), std::vector<QString>{"b"});
    EXPECT_EQ(staleSearchEntries(*t.db), 0);
}

// The product rows of a page go in statements as large as SQLite's limit on bound values allows:
// with the connection's limit lowered, new products take statements of eight rows each and the
// renames of all of them three of 128 rows and one of 16. Every product is stored once, as written,
// and the text index follows the renames.
TEST(ProductPageWrite, aPageSplitByTheBoundValuesLimitIsWrittenWhole) {
    // The low limit forces the page into many statements and the high one allows large ones.
    // SQLite quietly cuts a requested limit down to the maximum it was built with, so the second
    // value is an upper wish, not a promise.
    for (const int limit : {500, 250000}) {
        SCOPED_TRACE(limit);
        TempDatabase t;
        // (500: the other statements of a page write bind at most that many.)
        runSync(t.db->write({}, [limit](Sql& sql) { sqlite3_limit(sql.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit); }));
        // Only the id is padded: product 7 is p007 with the name "Молоко 7" and the barcode "467".
        // The same ids come back on a second call, so a page with another name template is a
        // rename of the stored products.
        const auto page = [](const QString& name) {
            std::vector<ProductSnapshot> out;
            for (int i = 0; i < 400; ++i)
                out.push_back(ProductSnapshot(productRow(QString("p%1").arg(i, 3, 10, QChar('0')), name.arg(i), QString("46%1").arg(i))));
            return out;
        };
        const auto namesLike = [&](const QString& pattern) {
            return std::get<qint64>(t.scalar("SELECT count(*) FROM products WHERE name LIKE '" + pattern + "'"));
        };
        putProducts(*t.db, page(QStringLiteral("Молоко %1")));
        EXPECT_EQ(std::get<qint64>(t.scalar("SELECT count(*) FROM products")), 400);
        // Adding 0 turns the text after the "p" into a number, so p007 must be named 'Молоко 7'.
        // This catches values that slipped to a neighbouring row where one statement ends and the
        // next begins, which a plain count would miss.
        EXPECT_EQ(std::get<qint64>(t.scalar("SELECT count(DISTINCT id) FROM products WHERE name = 'Молоко ' || (substr(id, 2) + 0)")), 400);
        putProducts(*t.db, page(QStringLiteral("Кефир %1")));
        EXPECT_EQ(std::get<qint64>(t.scalar("SELECT count(*) FROM products")), 400);
        EXPECT_EQ(namesLike(QStringLiteral("Кефир %")), 400);
        // The last product of the page, so a final, smaller statement that was left out would show
        // here.
        EXPECT_EQ(catalogue(t, "кефир 399"), std::vector<QString>{"p399"});
        EXPECT_EQ(catalogue(t, "молоко"), std::vector<QString>{});
        EXPECT_EQ(integrityFaults(t), QStringList{});
        EXPECT_EQ(staleSearchEntries(*t.db), 0);
    }
}

TEST(ProductPageWrite, aStoreWithAnEarlierIndexGetsTheCurrentOne) {
    TempDatabase t;
    putProducts(*t.db, {stored("a")});
    // The earlier form kept its own copy of every text and rewrote the entry on every update.
    runSync(t.db->write({}, [](Sql& sql) {
        // The triggers go before the table they write to. The old entries get the prefix 'stale ',
        // a text no product has, so entries carried over would differ from the stored rows.
        sql.execScript(
            "DROP TRIGGER product_search_text_after_search_update; DROP TRIGGER product_search_text_before_insert;"
            "DROP TRIGGER product_search_text_after_insert; DROP TRIGGER product_search_text_after_delete;"
            "DROP TABLE product_search_text;"
            "CREATE VIRTUAL TABLE product_search_text USING fts5(name, base_name, sku, barcode, "
            "tokenize = 'trigram case_sensitive 1');"
            "INSERT INTO product_search_text (rowid, name) SELECT rowid, 'stale ' || name_lower FROM products;"
            "CREATE TRIGGER product_search_text_after_update AFTER UPDATE ON products BEGIN "
            "DELETE FROM product_search_text WHERE rowid = OLD.rowid; "
            "INSERT INTO product_search_text (rowid, name, base_name, sku, barcode) "
            "VALUES (NEW.rowid, NEW.name_lower, NEW.base_name_lower, NEW.sku_lower, NEW.barcode_lower); END;");
    }));
    ProductTableData renamed = stored("a").product();
    renamed.name = "Сыр";
    // Nothing here asks for the index to be replaced: an ordinary write is the one step between
    // the old form and the checks. It also renames a and adds b, so both an update and an insert
    // must reach the new index.
    putProducts(*t.db, {stored("a").withProduct(renamed), stored("b")});
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'product_search_text_after_update'"), SqlValue(qint64{0}));
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'product_search_text_after_search_update'"),
              SqlValue(qint64{1}));
    // FTS5 makes a table with the suffix _content when an index stores its own copy of the texts.
    // Its absence shows that the new index does not keep one.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'product_search_text_content'"), SqlValue(qint64{0}));
    EXPECT_EQ(catalogue(t, "сыр"), std::vector<QString>{"a"});
    EXPECT_EQ(catalogue(t, "молоко"), std::vector<QString>{"b"});
    EXPECT_TRUE(catalogue(t, "stale").empty());
    EXPECT_EQ(staleSearchEntries(*t.db), 0);
}

// The text indexes merge their segments 16 at a time, whether made with the store, made before
// the setting or made with the earlier 8 (the setting is put in place without rebuilding them), and
// keep every entry either way.
TEST(ProductPageWrite, theSearchIndexesMergeSixteenSegmentsAtATime) {
    // FTS5 keeps an index's options as k and v rows in a table with the suffix _config, so editing
    // those rows imitates a store made under other settings.
    const std::vector<std::pair<const char*, const char*>> stores{
        {"made with the store", ""},
        {"made before the setting", "DELETE FROM product_search_text_config WHERE k IN ('automerge', 'crisismerge');"
                                    "DELETE FROM product_search_barcode_config WHERE k IN ('automerge', 'crisismerge');"},
        {"made with the earlier 8", "UPDATE product_search_text_config SET v = 8 WHERE k = 'automerge';"
                                    "UPDATE product_search_barcode_config SET v = 8 WHERE k = 'automerge';"},
    };
    for (const auto& [what, before] : stores) {
        SCOPED_TRACE(what);
        TempDatabase t;
        putProducts(*t.db, {stored("a")});
        if (*before) t.exec(before);
        // The write after which the settings must be back. Product a was indexed before they were
        // altered and b after, so finding both shows that no entry was lost on the way.
        putProducts(*t.db, {stored("b")});
        for (const QString index : {"product_search_text", "product_search_barcode"}) {
            // Joins both options into one text in key order. A missing option shortens the text,
            // so it fails the comparison just as a wrong value does.
            EXPECT_EQ(t.scalar("SELECT group_concat(k || '=' || v, ' ') FROM (SELECT k, v FROM " + index +
                               "_config WHERE k IN ('automerge', 'crisismerge') ORDER BY k)"),
                      SqlValue(QString("automerge=16 crisismerge=64")))
                << index.toStdString();
        }
        EXPECT_EQ(catalogue(t, "молоко"), (std::vector<QString>{"a", "b"}));
        EXPECT_EQ(idsOf(runSync(t.db->dao<ProductDao>().anyBarcodeSearch("b1"))), (std::vector<QString>{"a", "b"}));
        EXPECT_EQ(integrityFaults(t), QStringList{});
    }
}

// An insert of a stored id may be ignored, fail, turn into an update or replace the row; whoever
// writes it, the text indexes keep exactly the entries of the stored rows, and deleting the
// products afterwards finds every entry it removes.
TEST(ProductPageWrite, theSearchIndexFollowsEveryFormOfInsertOverAStoredId) {
    struct Case {
        const char* what;
        std::vector<const char*> statements;  // each may fail, keeping what it wrote (OR FAIL)
    };
    // The forms differ in what SQLite fires: an ignored insert leaves the old row, an upsert turns
    // into an update, and a replace removes the old row but fires its delete triggers only with
    // recursive_triggers on. The cases therefore cover that setting both ways, and combine forms
    // on one id so that leftovers of the first would disturb the next.
    const Case cases[] = {
        {"an ignored insert", {"INSERT OR IGNORE INTO products (id, name, name_lower) VALUES ('a', 'Сыр', 'сыр')"}},
        {"an insert that does nothing on a conflict",
         {"INSERT INTO products (id, name_lower) VALUES ('a', 'сыр') ON CONFLICT DO NOTHING"}},
        {"an upsert that renames",
         {"INSERT INTO products (id, name_lower) VALUES ('a', 'сыр') "
          "ON CONFLICT (id) DO UPDATE SET name = 'Сыр', name_lower = excluded.name_lower"}},
        {"an upsert that leaves the texts",
         {"INSERT INTO products (id, name_lower) VALUES ('a', 'сыр') ON CONFLICT (id) DO UPDATE SET retail_price = 5"}},
        {"a failing insert after a new row", {"INSERT OR FAIL INTO products (id, name_lower) VALUES ('c', 'сыр'), ('a', 'сыр')"}},
        {"a replace", {"INSERT OR REPLACE INTO products (id, name, name_lower) VALUES ('a', 'Сыр', 'сыр')"}},
        {"every product replaced by itself", {"INSERT OR REPLACE INTO products SELECT * FROM products"}},
        {"a new product taking a stored product's rowid",
         {"INSERT OR REPLACE INTO products (rowid, id, name_lower) SELECT rowid, 'c', 'сыр' FROM products WHERE id = 'a'"}},
        {"a replace with recursive triggers on",
         {"PRAGMA recursive_triggers = ON", "INSERT OR REPLACE INTO products (id, name_lower) VALUES ('a', 'сыр')",
          "PRAGMA recursive_triggers = OFF"}},
        {"ignored inserts, then an upsert and a replace of the same id",
         {"INSERT OR IGNORE INTO products (id, name_lower) VALUES ('a', 'x'), ('b', 'y')",
          "INSERT INTO products (id, name_lower) VALUES ('a', 'сыр') ON CONFLICT (id) DO UPDATE SET name_lower = 'кефир'",
          "INSERT OR REPLACE INTO products (id, name_lower) VALUES ('a', 'творог')"}},
        {"an ignored barcode insert",
         {"INSERT OR IGNORE INTO product_barcodes (product_id, barcode, barcode_lower) VALUES ('a', 'b1', 'zz')"}},
        {"a barcode upsert",
         {"INSERT INTO product_barcodes (product_id, barcode, barcode_lower) VALUES ('a', 'b1', 'zz') "
          "ON CONFLICT DO UPDATE SET barcode_lower = 'b1-new'"}},
        {"a barcode replace",
         {"INSERT OR REPLACE INTO product_barcodes (product_id, barcode, barcode_lower) VALUES ('a', 'b1', 'zz')"}},
        {"an ignored barcode insert, then a barcode replace",
         {"INSERT OR IGNORE INTO product_barcodes (product_id, barcode, barcode_lower) VALUES ('b', 'b2', 'q')",
          "INSERT OR REPLACE INTO product_barcodes (product_id, barcode, barcode_lower) VALUES ('b', 'b2', 'zz')"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase t;
        putProducts(*t.db, {stored("a"), stored("b")});
        // The statements of a case share one write, so whatever an ignored insert leaves behind is
        // still there when the following upsert or replace runs.
        runSync(t.db->write({}, [&c](Sql& sql) {
            for (const char* statement : c.statements) {
                // Caught inside the job so that the write ends normally. In the OR FAIL case the
                // new row 'c' goes in before 'a' conflicts, and SQLite keeps it; an exception
                // leaving the job would stop the case before its checks.
                try {
                    sql.exec(QString::fromUtf8(statement));
                } catch (const std::exception&) {
                }
            }
        }));
        EXPECT_EQ(staleSearchEntries(*t.db), 0);
        EXPECT_EQ(integrityFaults(t).join(u'\n').toStdString(), "");
        // Hands the error back as text, so that a failing delete shows its message in the test's
        // output instead of ending the test.
        EXPECT_EQ(runSync(t.db->write({}, [](Sql& sql) {
                      try {
                          // With delete triggers on the table SQLite visits the rows one by one
                          // instead of emptying it at once, so an entry that does not match its
                          // row has a chance to surface here.
                          sql.exec("DELETE FROM products");
                      } catch (const std::exception& e) {
                          return QString::fromUtf8(e.what());
                      }
                      return QString();
                  })).toStdString(),
                  "");
        EXPECT_EQ(integrityFaults(t).join(u'\n').toStdString(), "");
        // Notes left in this table would outlive the products they were made for, so after the
        // last delete it must be empty.
        EXPECT_EQ(t.scalar("SELECT count(*) FROM product_search_text_pending"), SqlValue(qint64{0}));
    }
}

// A server page commits without waiting for the disk (the sync fetches it again after a power cut:
// its watermark moves in a later, synced write); the write after it, a cart line say, is synced.
TEST(ProductPageWrite, aServerPageCommitsUnsyncedAndTheNextWriteSynced) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    putProducts(*t.db, {stored("p1")});
    // No synchronous level is negative, so a hook or job that did not run fails the comparison
    // instead of passing by chance.
    qint64 levelOfThePage = -1;
    // The hook runs inside the page's write, on its connection.
    dao.setPendingMutationsAmong([&](Sql& sql, const std::vector<QString>&) {
        // SQLite answers with a number: 0 for OFF, 1 for NORMAL, 2 for FULL, 3 for EXTRA. The
        // level belongs to a connection, so it has to be read from within the job that is being
        // tested.
        levelOfThePage = std::get<qint64>(*sql.scalar("PRAGMA synchronous"));
        return std::set<QString>{};
    });
    ProductTableData renamed = stored("p1").product();
    renamed.name = "Renamed";
    auto page = dao.addBulk({stored("p1").withProduct(renamed), stored("p2")});
    qint64 levelOfTheNext = -1;
    // Asked for before the page is waited for, so it follows directly behind it. If the page left
    // its lower level on the connection, this write would see 1 instead of 2.
    auto next = t.db->write({}, [&](Sql& sql) { levelOfTheNext = std::get<qint64>(*sql.scalar("PRAGMA synchronous")); });
    ASSERT_TRUE(runSync(std::move(page)));
    runSync(std::move(next));
    EXPECT_EQ(levelOfThePage, 1);  // NORMAL
    EXPECT_EQ(levelOfTheNext, 2);  // FULL
    EXPECT_EQ(runSync(dao.find("p1"))->name(), QString("Renamed"));
    EXPECT_TRUE(runSync(dao.find("p2")).has_value());
}
