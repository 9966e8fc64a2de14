/*
 * Flattens a catalogue product, or a snapshot converted to one first, into the values a price tag
 * takes, with prices and stock as lists of pairs keyed by shop id.
 */
#include "features/catalog/public/catalog_price_tag_product.h"

#include <algorithm>

#include "features/catalog/data/catalog_repository_impl.h"
#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

PriceTagProductEntity toPriceTagProduct(const CatalogProductEntity& p) {
    PriceTagProductEntity out;
    // A missing text becomes an empty string, so the tag cannot tell absent from empty.
    out.name = p.name.value_or(QString());
    out.sku = p.sku.value_or(QString());
    out.barcode = p.barcode.value_or(QString());
    out.brandName = p.brandName.value_or(QString());
    if (p.scalePlu) out.scalePlu = QString::number(*p.scalePlu);
    for (const auto& name : p.categoryNames)
        if (!name.isEmpty()) out.categoryNames.push_back(name);
    out.retailPrice = p.lowestRetailPrice();
    for (const auto& price : p.shopPrices) {
        if (price.shopId.isEmpty()) continue;
        const auto known = [&](const auto& entry) { return entry.first == price.shopId; };
        // The first row of a shop wins and the rows' order is kept: A 10, B 12, A 11 gives A 10, B
        // 12.
        if (std::any_of(out.pricesByShopId.begin(), out.pricesByShopId.end(), known)) continue;
        PriceTagShopPriceEntity shop{price.retailPrice, price.wholesalePrice, price.promoPrice, std::nullopt,
                                     PriceTagDiscountType::fixedPrice};
        // Only the first promo counts; without one the discount has no value and its type stays
        // fixedPrice.
        if (!price.promos.empty()) {
            shop.discountValue = price.promos.front().discountValue;
            shop.discountType = parsePriceTagDiscountType(price.promos.front().discountType);
        }
        out.pricesByShopId.emplace_back(price.shopId, shop);
    }
    for (const auto& stock : p.shopMeasurementValues) {
        // A row without a total is passed over before the duplicate check, so a later row of that
        // shop can still supply it; a total of 0 is kept.
        if (stock.shopId.isEmpty() || !stock.totalMeasurementValue) continue;
        const auto known = [&](const auto& entry) { return entry.first == stock.shopId; };
        if (std::any_of(out.stockByShopId.begin(), out.stockByShopId.end(), known)) continue;
        out.stockByShopId.emplace_back(stock.shopId, *stock.totalMeasurementValue);
    }
    return out;
}

PriceTagProductEntity priceTagProductOf(const ProductSnapshot& product) { return toPriceTagProduct(toCatalogProduct(product)); }

}  // namespace marvo
