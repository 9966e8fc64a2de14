/*
 * Builds small product rows for the tests, stores them, and inspects what the database and the log
 * hold afterwards. The builders set only the fields named by their arguments and leave the rest at
 * their defaults.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"
#include "database/database_test_support.h"

namespace marvo::test {

// Name and barcode stay unset unless given, so a test can tell a missing value from an empty one.
inline ProductTableData productRow(const QString& id, std::optional<QString> name = std::nullopt,
                                   std::optional<QString> barcode = std::nullopt) {
    ProductTableData p;
    p.id = id;
    p.name = std::move(name);
    p.barcode = std::move(barcode);
    return p;
}

inline ProductShopStockTableData stock(const QString& shop, double active) {
    ProductShopStockTableData s;
    s.shopId = shop;
    s.totalActiveMeasurementValue = active;
    return s;
}

inline ProductBarcodeTableData extraBarcode(const QString& code) { return {QString(), code, QString()}; }

// Writes the snapshots as they are through ProductDao::putAll, without the merge that addBulk
// applies, so a test can set up local state exactly. The lambda captures them by value and owns
// its rows.
inline void putProducts(MarvoSqliteDatabase& db, std::vector<ProductSnapshot> snapshots) {
    runSync(db.write(ProductDao::tables(), [snapshots](Sql& sql) { ProductDao::putAll(sql, snapshots); }));
}

// How many entries the search indexes hold that a rebuild from the stored rows would not make, or
// lack that it would: every term at every place in every row, compared both ways.
inline qint64 staleSearchEntries(MarvoSqliteDatabase& db) {
    return runSync(db.write({}, [](Sql& sql) {
        qint64 stale = 0;
        // Each entry holds a live index, its columns and the table it takes its content from.
        const QStringList indexes[] = {
            {"product_search_text", "name_lower, base_name_lower, sku_lower, barcode_lower", "products"},
            {"product_search_barcode", "barcode_lower", "product_barcodes"}};
        for (const auto& index : indexes) {
            const QString& live = index[0];
            const QString fresh = live + "_rebuilt";
            // The copy must use the same columns and tokenizer as the live index, or the terms
            // would differ for that reason alone. The 'rebuild' command fills it from the content
            // table, and the instance vocabularies then list one row for each term, document,
            // column and offset.
            sql.execScript("CREATE VIRTUAL TABLE " + fresh + " USING fts5(" + index[1] + ", content = '" + index[2] +
                           "', columnsize = 0, tokenize = 'trigram case_sensitive 1');"
                           "INSERT INTO " + fresh + " (" + fresh + ") VALUES ('rebuild');"
                           "CREATE VIRTUAL TABLE temp." + live + "_terms USING fts5vocab(main, " + live + ", instance);"
                           "CREATE VIRTUAL TABLE temp." + fresh + "_terms USING fts5vocab(main, " + fresh + ", instance);");
            const QString a = live + "_terms";
            const QString b = fresh + "_terms";
            // EXCEPT in one direction finds surplus entries, in the other missing ones. A term
            // that the live index has at offset 3 and the rebuilt one at offset 4 therefore counts
            // as 2.
            stale += std::get<qint64>(*sql.scalar("SELECT (SELECT count(*) FROM (SELECT * FROM " + a + " EXCEPT SELECT * FROM " + b +
                                                  ")) + (SELECT count(*) FROM (SELECT * FROM " + b + " EXCEPT SELECT * FROM " + a + "))"));
            // The vocabularies go before the index that one of them reads. Removing all three
            // frees the names, so the function can be called again on the same database.
            sql.execScript("DROP TABLE temp." + a + "; DROP TABLE temp." + b + "; DROP TABLE " + fresh + ";");
        }
        return stale;
    }));
}

// Compares the whole message, so part of a longer one does not count. The tests that use it call
// Log::init() first.
inline bool logged(const QString& message) {
    for (const auto& e : Log::viewer().history())
        if (e.message == message) return true;
    return false;
}

}  // namespace marvo::test
