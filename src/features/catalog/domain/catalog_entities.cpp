/*
 * Answers questions about catalogue values already in memory: whether a filter narrows, whether
 * two filters narrow alike, what price a shop shows and which promotions a product runs. The
 * functions read only their arguments and keep no state, so they can be called in any order.
 * Prices and promotions come from the product's per-shop price rows, where an absent price is read
 * as 0.
 */
#include "features/catalog/domain/catalog_entities.h"

#include <algorithm>

namespace marvo {

namespace {
// `price` is a pointer to member, so one loop serves whichever optional price field the caller
// names.
template <typename Price>
std::optional<double> lowestAbove0(const std::vector<CatalogProductShopPriceEntity>& prices, Price price) {
    std::optional<double> lowest;
    for (const auto& row : prices) {
        const double value = (row.*price).value_or(0);
        // Rows of 0, absent, 7 and 5 give 5; without a value above 0 the result stays empty.
        if (value > 0 && (!lowest || value < *lowest)) lowest = value;
    }
    return lowest;
}
}  // namespace

namespace {
// Tests whether a bound is present, not its value, so a minimum of 0 still counts as a bound.
bool bounded(const std::optional<CatalogPriceRange>& range) { return range && (range->min || range->max); }
}  // namespace

bool narrowsByFilter(const CatalogSearchFilter& f) {
    return !f.shopIds.empty() || !f.brandIds.empty() || !f.categoryIds.empty() || !f.supplierIds.empty() ||
           !f.skus.empty() || !f.measurementUnitIds.empty() || f.showFreePrice != ShowFreePrice::all ||
           !f.syncStatuses.empty() || bounded(f.supplyPrice) || bounded(f.retailPrice) || bounded(f.wholesalePrice);
}

// Lists compare element by element, so the same ids in another order count as a different
// narrowing. A narrowing field added to the filter has to be added both here and in
// narrowsByFilter.
bool sameNarrowing(const CatalogSearchFilter& a, const CatalogSearchFilter& b) {
    return a.shopIds == b.shopIds && a.brandIds == b.brandIds && a.categoryIds == b.categoryIds &&
           a.supplierIds == b.supplierIds && a.skus == b.skus && a.measurementUnitIds == b.measurementUnitIds &&
           a.showFreePrice == b.showFreePrice && a.syncStatuses == b.syncStatuses && a.supplyPrice == b.supplyPrice &&
           a.retailPrice == b.retailPrice && a.wholesalePrice == b.wholesalePrice;
}

std::vector<double> priceWithPromo(const CatalogProductEntity& product, const std::optional<QString>& shopId) {
    double retail = 0;
    double promo = 0;
    if (shopId) {
        const auto it = std::find_if(product.shopPrices.begin(), product.shopPrices.end(),
                                     [&](const CatalogProductShopPriceEntity& price) { return price.shopId == *shopId; });
        if (it != product.shopPrices.end()) {
            retail = it->retailPrice.value_or(0);
            promo = it->promoPrice.value_or(0);
        }
    }
    // The length of the result tells the two cases apart: retail 100 with promo 80 gives {80,
    // 100}, without a promo {100}.
    if (promo == 0) return {retail};
    return {promo, retail};
}

std::optional<double> CatalogProductEntity::lowestRetailPrice() const {
    return lowestAbove0(shopPrices, &CatalogProductShopPriceEntity::retailPrice);
}

std::vector<CatalogProductPromotion> productPromotions(const CatalogProductEntity& product,
                                                      const std::vector<CatalogShop>& shops) {
    std::vector<CatalogProductPromotion> out;
    for (const auto& price : product.shopPrices) {
        const auto shop = std::find_if(shops.begin(), shops.end(), [&](const CatalogShop& s) { return s.id == price.shopId; });
        if (shop == shops.end()) continue;
        for (const auto& promo : price.promos) {
            if (promo.id.isEmpty()) continue;
            // A promotion met again in another shop adds only that shop's name: one id in shops A
            // and B gives one entry naming both.
            auto known = std::find_if(out.begin(), out.end(), [&](const CatalogProductPromotion& p) { return p.id == promo.id; });
            if (known == out.end()) {
                out.push_back({promo.id, promo.name, promo.discountType, {shop->name}});
            } else if (std::find(known->shopNames.begin(), known->shopNames.end(), shop->name) == known->shopNames.end()) {
                known->shopNames.push_back(shop->name);
            }
        }
    }
    return out;
}

}  // namespace marvo
