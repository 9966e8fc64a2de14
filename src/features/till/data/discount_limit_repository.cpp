/*
 * Turns the stored company settings and catalogue rows into the plain values that discount checks
 * work with. Settings arrive as a stream that converts each stored snapshot, while prices are read
 * once per call. Company and shop come from the local storage at the moment of the call, so a
 * stream obtained earlier stays with the company it was requested for.
 */
#include "features/till/data/discount_limit_repository.h"

#include <algorithm>
#include <vector>

#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/catalog_snapshots.h"
#include "core/local_source/local_storage.h"

namespace marvo {

DiscountLimitRepository::DiscountLimitRepository(MarvoSqliteDatabase& db, LocalStorage& storage) : _db(db), _storage(storage) {}

DiscountLimitSettings DiscountLimitRepository::toSettings(const ProductSettingsSnapshot& snapshot) {
    DiscountLimitSettings s;
    s.discountLimitEnabled = snapshot.settings.discountLimitEnabled;
    s.productDiscountLimit = snapshot.settings.productDiscountLimit;
    s.freePriceLimit = snapshot.settings.freePriceLimit;
    s.noDiscountBelowCost = snapshot.settings.noDiscountBelowCost;
    for (const auto& d : snapshot.discounts) s.quickDiscounts.push_back(d.value);
    return s;
}

Stream<std::optional<DiscountLimitSettings>> DiscountLimitRepository::watchSettings() {
    return _db.dao<ProductSettingsDao>().watch(_storage.companyId()).map([](const std::optional<ProductSettingsSnapshot>& s) {
        return s ? std::optional<DiscountLimitSettings>(toSettings(*s)) : std::nullopt;
    });
}

QCoro::Task<QHash<QString, DiscountPriceBasis>> DiscountLimitRepository::getPriceBases(QStringList productIds) {
    std::vector<QString> ids;
    // Drops empty ids and keeps the first of each duplicate, so "a", "", "a", "b" asks the
    // database for "a" and "b" only.
    for (const auto& id : productIds)
        if (!id.isEmpty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    QHash<QString, DiscountPriceBasis> out;
    if (ids.empty()) co_return out;
    // Read before the first suspension, so every product of one call is priced for the same shop.
    const std::optional<QString> shop = _storage.currentShopId();
    auto productsReading = _db.dao<ProductDao>().getAll(ids);
    const auto products = co_await productsReading;
    for (const auto& p : products) {
        const auto& row = p.product();
        if (row.id.isEmpty()) continue;
        // Prices start at 0, so a product without a price row for this shop is still in the
        // result, whereas an id absent from the result was not found.
        DiscountPriceBasis basis{row.id, row.name.value_or(QString()), 0, 0};
        for (const auto& price : p.shopPrices()) {
            if (price.shopId != shop) continue;
            basis.retailPrice = price.retailPrice.value_or(0.0);
            basis.supplyPrice = price.supplyPrice.value_or(0.0);
            break;
        }
        out.insert(row.id, basis);
    }
    co_return out;
}

}  // namespace marvo
