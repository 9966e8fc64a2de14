/*
 * Builds product, shop and user records and writes them through the DAOs of a temporary database,
 * so that catalogue tests read back stored rows. The builders only fill structs; the store helpers
 * write them and wait for each write to finish. The fixed company id c1 ties the shops to the
 * user, and the repository's callback returns the same user id, U1, that is stored. The fixture
 * wires a repository to that database and fills it before a test's body starts.
 */
#pragma once

// A small catalogue on a real database file: five listed products of two shops, and one stocked
// only in a shop the company no longer has.
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "products/product_fixtures.h"
#include "support/permission_tree.h"

namespace marvo::test {

// Filled by position: {"s1", 10, 8, 2, 0} is 10 in total, 8 active, 2 inactive and a low-stock
// threshold of 0.
struct StockRow {
    QString shop;
    double total = 0;
    double active = 0;
    double inactive = 0;
    double smallLeft = 0;
};
// An absent price stays absent in the stored row instead of becoming 0.
struct PriceRow {
    QString shop;
    std::optional<double> retail;
    std::optional<double> supply;
};

// Stock and price rows are independent: a shop given only stock gets no price row, and wholesale
// and promo prices are left unset.
inline ProductSnapshot catalogProduct(const QString& id, const QString& name, const QString& createdAt,
                                      std::vector<StockRow> stocks, std::vector<PriceRow> prices = {},
                                      const char* type = product_types::product, bool scalable = false) {
    ProductTableData p = productRow(id, name);
    // Kept as text and sorted as text, so dates need the zero-padded year-month-day form to order
    // rightly.
    p.createdAt = createdAt;
    p.productTypeId = QString::fromLatin1(type);
    p.isScalable = scalable;
    std::vector<ProductShopStockTableData> stockRows;
    for (const auto& s : stocks) {
        ProductShopStockTableData row;
        row.productId = id;
        row.shopId = s.shop;
        row.totalMeasurementValue = s.total;
        row.totalActiveMeasurementValue = s.active;
        row.totalInactiveMeasurementValue = s.inactive;
        row.smallLeftMeasurementValue = s.smallLeft;
        stockRows.push_back(row);
    }
    std::vector<ProductShopPriceTableData> priceRows;
    for (const auto& pr : prices) {
        ProductShopPriceTableData row;
        row.productId = id;
        row.shopId = pr.shop;
        row.retailPrice = pr.retail;
        row.supplyPrice = pr.supply;
        priceRows.push_back(row);
    }
    return ProductSnapshot(p, {}, std::move(stockRows), std::move(priceRows));
}

inline ShopSnapshot shopNamed(const QString& id) {
    ShopSnapshot s;
    s.shop.id = id;
    s.shop.companyId = QStringLiteral("c1");
    s.shop.name = QStringLiteral("Shop ") + id;
    return s;
}

inline void storeShops(MarvoSqliteDatabase& db, std::vector<ShopSnapshot> shops) {
    CompanyTableData company;
    company.id = QStringLiteral("c1");
    company.name = QStringLiteral("Company");
    runSync(db.dao<CompanyDao>().replace(company));
    runSync(db.dao<ShopDao>().replaceAll(std::move(shops)));
}

// A write that announces its tables, as the stores' own writes do.
inline void change(MarvoSqliteDatabase& db, const QString& table, const QString& script) {
    // The script is captured by value, so the job owns its text. Only `table` is announced, even
    // when the script touches others.
    runSync(db.write(QStringList{table}, [script](Sql& sql) { sql.execScript(script); }));
}

inline const Grants everyCatalogPermission{{"catalog-operations", true}, {"product-supply-price", true},
                                           {"catalog-statistics", true}, {"product-excel-export", true}};
inline void storePermissions(MarvoSqliteDatabase& db, const Grants& grants) {
    // A failed ASSERT_TRUE returns from this helper only; the calling test runs on.
    ASSERT_TRUE(runSync(db.dao<UserPermissionsDao>().replace(permissionsOf(grants))));
}

// The company's scales integration row, with its status (1: on).
inline void storeScalesIntegration(MarvoSqliteDatabase& db, qint64 status) {
    ApplicationTableData row;
    row.id = scalesApplicationId;
    row.name = QStringLiteral("Scales");
    row.appCompanyStatus = status;
    ASSERT_TRUE(runSync(db.dao<ApplicationDao>().replaceAll({row})));
}

// The signed-in user "U1", working in `shops`.
inline void storeUserShops(MarvoSqliteDatabase& db, const std::vector<QString>& shops) {
    UserSnapshot user;
    user.id = QStringLiteral("U1");
    user.companyId = QStringLiteral("c1");
    for (const auto& id : shops) user.shops.push_back({id, std::nullopt});
    ASSERT_TRUE(runSync(db.dao<UserDao>().put(user)));
}

// Not to be copied or moved: the repository's callbacks hold `this`. The database is declared
// first because the repository takes references into it, and so is destroyed last.
struct CatalogFixture {
    TempDatabase t;
    // Empty means no till shop. It is read through a callback, so a test can set it after
    // construction.
    std::optional<QString> currentShop;
    // The retail and supply currency codes the settings hold.
    std::pair<QString, QString> currencyCodes{QStringLiteral("UZS"), QStringLiteral("USD")};
    CatalogRepositoryImpl repo{*t.db,
                               t.db->dao<ProductSearchDao>(),
                               t.db->dao<ShopDao>(),
                               [this] { return currentShop; },
                               nullptr,
                               [this] { return currencyCodes; },
                               [] { return QStringLiteral("U1"); }};

    CatalogFixture() {
        storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
        storeUserShops(*t.db, {QStringLiteral("s1"), QStringLiteral("s2")});
        // Each product covers a case. Apple's quantity is 10 + 5 = 15 and its retail value 10 *
        // 100 + 5 * 120 = 1600. Banana has none left against a threshold of 3, so it is both zero
        // and low. Cherry is negative. Delivery has no active stock but is a service, which the
        // zero tab leaves out. Egg is weighed. Foreign has the newest date, so it would head the
        // default order if it were listed.
        putProducts(*t.db,
                    {catalogProduct("g1", "Apple", "2024-01-05", {{"s1", 10, 8, 2, 0}, {"s2", 5, 5, 0, 0}},
                                    {{"s1", 100, 60}, {"s2", 120, 70}}),
                     catalogProduct("g2", "Banana", "2024-01-04", {{"s1", 0, 0, 0, 3}}, {{"s1", 50, std::nullopt}}),
                     catalogProduct("g3", "Cherry", "2024-01-03", {{"s2", -3, -3, 0, 0}}, {{"s2", 10, 5}}),
                     catalogProduct("sv", "Delivery", "2024-01-02", {{"s1", 5, 0, 0, 5}}, {}, product_types::service),
                     catalogProduct("sc", "Egg", "2024-01-01", {{"s1", 2, 2, 0, 0}}, {{"s1", 30, 20}},
                                    product_types::product, true),
                     catalogProduct("x", "Foreign", "2024-01-06", {{"s9", 7, 7, 0, 0}}, {{"s9", 1, 1}})});
    }
};

// Keeps the page's order, so comparing the result checks the sort as well as the selection.
inline std::vector<QString> idsOf(const CatalogPageResult& page) {
    std::vector<QString> out;
    for (const auto& p : page.products) out.push_back(p.id);
    return out;
}

}  // namespace marvo::test
