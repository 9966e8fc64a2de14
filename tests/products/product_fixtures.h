#pragma once

#include <QString>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"
#include "database/database_test_support.h"

namespace marvo::test {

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

inline void putProducts(MarvoSqliteDatabase& db, std::vector<ProductSnapshot> snapshots) {
    runSync(db.write(ProductDao::tables(), [snapshots](Sql& sql) { ProductDao::putAll(sql, snapshots); }));
}

inline bool logged(const QString& message) {
    for (const auto& e : Log::viewer().history())
        if (e.message == message) return true;
    return false;
}

}  // namespace marvo::test
