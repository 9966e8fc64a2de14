#pragma once

// The benchmarks' catalogue: product i with a name of a kind and a maker, its barcode
// "478<1000000000 + i>", 0-2 additional barcodes, and stock and prices in three shops.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "support/run_sync.h"

namespace marvo::bench {

inline const QStringList kinds{"Молоко", "Кефир", "Сыр", "Хлеб", "Масло", "Сок", "Вода", "Чай", "Кофе", "Сахар",
                        "Milk", "Juice", "Water", "Tea", "Coffee", "Bread", "Butter", "Cheese", "Yogurt", "Rice"};
inline const QStringList makers{"Простоквашино", "Домик", "Valio", "Nestle", "Lipton", "Jacobs", "Ряба", "Агуша", "Danone",
                         "Bonduelle", "Barilla", "Heinz", "Черноголовка", "Байкал", "Alpro", "Zewa", "Fairy", "Borjomi"};
inline const QStringList shops{"shop-1", "shop-2", "shop-3"};

inline ProductSnapshot makeProduct(int i, std::mt19937& rng, const QString& suffix = {}) {
    ProductTableData p;
    p.id = QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0'));
    p.name = kinds[static_cast<int>(rng() % kinds.size())] + u' ' + makers[static_cast<int>(rng() % makers.size())] +
             QStringLiteral(" %1%2").arg(rng() % 2000).arg(suffix);
    p.sku = QStringLiteral("SKU-%1").arg(i);
    p.barcode = QStringLiteral("478%1").arg(1000000000LL + i);
    // A product's creation time is its own: the same in every page that carries it.
    p.createdAt = QStringLiteral("2024-%1-%2T10:00:00Z").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i / 12 % 28, 2, 10, QLatin1Char('0'));
    p.retailPrice = 1000.0 + rng() % 50000;
    std::vector<ProductBarcodeTableData> barcodes;
    for (unsigned b = rng() % 3; b > 0; --b) barcodes.push_back({p.id, QStringLiteral("29%1%2").arg(i).arg(b), {}});
    std::vector<ProductShopStockTableData> stocks;
    std::vector<ProductShopPriceTableData> prices;
    for (const auto& shop : shops) {
        ProductShopStockTableData s;
        s.productId = p.id;
        s.shopId = shop;
        s.totalActiveMeasurementValue = static_cast<double>(rng() % 4);
        s.totalMeasurementValue = s.totalActiveMeasurementValue;
        stocks.push_back(s);
        ProductShopPriceTableData price;
        price.productId = p.id;
        price.shopId = shop;
        price.retailPrice = *p.retailPrice;
        price.supplyPrice = *p.retailPrice * 0.8;
        price.retailCurrency = "UZS";
        prices.push_back(price);
    }
    return ProductSnapshot(p, barcodes, stocks, prices);
}

// The same product with every field the catalogue's sheet writes filled: a brand, a description,
// a unit, two categories and two suppliers, and in each shop stock, supply, retail, wholesale and
// promotional prices with a supply price range kept in the second currency too.
inline ProductSnapshot makeFullProduct(int i, std::mt19937& rng) {
    const ProductSnapshot plain = makeProduct(i, rng);
    ProductTableData p = plain.product();
    p.brandName = makers[static_cast<int>(rng() % makers.size())];
    p.description = QStringLiteral("%1, %2 g, best before %3 days").arg(*p.name).arg(100 + rng() % 900).arg(10 + rng() % 350);
    p.measurementUnitName = QStringLiteral("piece");
    p.measurementUnitShortName = QStringLiteral("pc");
    std::vector<ProductShopStockTableData> stocks = plain.shopStocks();
    for (auto& s : stocks) {
        s.totalActiveMeasurementValue = 1.0 + static_cast<double>(rng() % 400) / 4.0;
        s.totalInactiveMeasurementValue = static_cast<double>(rng() % 5);
        s.totalMeasurementValue = *s.totalActiveMeasurementValue + *s.totalInactiveMeasurementValue;
    }
    std::vector<ProductShopPriceTableData> prices = plain.shopPrices();
    std::vector<ProductCurrencyPriceTableData> currencies;
    for (auto& price : prices) {
        price.retailPrice = *price.retailPrice + static_cast<double>(rng() % 500);
        price.minSupplyPrice = *price.retailPrice * 0.7;
        price.maxSupplyPrice = *price.retailPrice * 0.8;
        price.wholesalePrice = *price.retailPrice * 0.9;
        price.promoPrice = *price.retailPrice * 0.85;
        price.supplyCurrency = "USD";
        ProductCurrencyPriceTableData currency;
        currency.productId = p.id;
        currency.shopId = price.shopId;
        currency.currency = "USD";
        currency.minSupplyPrice = *price.minSupplyPrice / 12500.0;
        currency.maxSupplyPrice = *price.maxSupplyPrice / 12500.0;
        currency.supplyPrice = *price.supplyPrice / 12500.0;
        currencies.push_back(currency);
    }
    std::vector<ProductCategoryLinkTableData> categories;
    for (int c = 0; c < 2; ++c) {
        ProductCategoryLinkTableData link;
        link.productId = p.id;
        link.categoryId = QStringLiteral("category-%1-%2").arg(c).arg(i % 40);
        link.name = (c == 0 ? QStringLiteral("Группа ") : QStringLiteral("Раздел ")) + QString::number(i % 40);
        categories.push_back(link);
    }
    std::vector<ProductSupplierTableData> suppliers;
    for (int c = 0; c < 2; ++c) {
        ProductSupplierTableData supplier;
        supplier.productId = p.id;
        supplier.supplierId = QStringLiteral("supplier-%1").arg((i + c * 7) % 60);
        supplier.name = QStringLiteral("Поставщик ") + makers[(i + c * 7) % makers.size()];
        suppliers.push_back(supplier);
    }
    return ProductSnapshot(p, plain.barcodes(), stocks, prices, currencies, {}, {}, categories, {}, suppliers);
}

// A database of `size` products made as above (seed 7) in `dir`, or the file MARVO_BENCH_FILE names:
// filled on its first run and used as it is by later ones.
// With `everyField` its products are made by makeFullProduct.
inline std::shared_ptr<MarvoSqliteDatabase> openCatalogue(const QTemporaryDir& dir, int size, bool everyField = false) {
    DatabaseOpenOptions options;
    const QString kept = qEnvironmentVariable("MARVO_BENCH_FILE");
    options.path = kept.isEmpty() ? dir.filePath(QStringLiteral("catalogue.sqlite")) : kept;
    const bool filled = !kept.isEmpty() && QFileInfo::exists(kept);
    std::shared_ptr<MarvoSqliteDatabase> db = test::runSync(MarvoSqliteDatabase::open(true, options));
    if (filled) return db;
    QElapsedTimer filling;
    filling.start();
    std::mt19937 rng(7);
    for (int start = 0; start < size; start += 5000) {
        std::vector<ProductSnapshot> page;
        for (int i = start; i < std::min(size, start + 5000); ++i) page.push_back(everyField ? makeFullProduct(i, rng) : makeProduct(i, rng));
        test::runSync(db->write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
    }
    std::printf("catalogue of %d products made in %lld s\n", size, static_cast<long long>(filling.elapsed() / 1000));
    return db;
}

}  // namespace marvo::bench
