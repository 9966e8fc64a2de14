/*
 * Works out the grid's quantity and price cells from a product's rows per shop. CatalogCounting
 * decides whose rows count; the quantity is a sum over them, while prices are folded into a lowest
 * and a highest value that spanText writes out. The functions keep no state and only read the
 * product.
 */
#include "features/catalog/domain/catalog_cells.h"

#include <algorithm>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/utils/extensions/format_number.h"

namespace marvo {

// An absent list counts every shop, an empty list counts none.
bool CatalogCounting::counts(const QString& shopId) const {
    return !shopIds || std::find(shopIds->begin(), shopIds->end(), shopId) != shopIds->end();
}

bool isService(const CatalogProductEntity& product) {
    return product.productTypeId.value_or(QString()) == QLatin1String(product_types::service);
}

std::optional<double> shownQuantity(const CatalogProductEntity& product, const CatalogCounting& counting) {
    // None is not the same as 0: a product that is no service but has no counted stock row gives
    // 0.
    if (isService(product)) return std::nullopt;
    const bool inactive = counting.tab == ProductQuantityTab::noneActive;
    double sum = 0;
    for (const auto& stock : product.shopMeasurementValues) {
        if (!counting.counts(stock.shopId)) continue;
        sum += (inactive ? stock.totalInactiveMeasurementValue : stock.totalActiveMeasurementValue).value_or(0);
    }
    return sum;
}

namespace {
// The first price other than 0 opens the span with both ends equal, and later ones widen it: 0,
// 500, 300 gives nothing, then 500 to 500, then 300 to 500. Skipping 0 keeps an absent price from
// pulling the low end down.
void add(std::optional<CatalogPriceSpan>& span, std::optional<double> price) {
    const double value = price.value_or(0);
    if (value == 0) return;
    if (!span) span = CatalogPriceSpan{value, value};
    span->low = std::min(span->low, value);
    span->high = std::max(span->high, value);
}
}  // namespace

std::optional<CatalogPriceSpan> priceSpan(const CatalogProductEntity& product, CatalogPriceKind kind,
                                          const CatalogCounting& counting, const CatalogCurrency& currency) {
    using K = CatalogPriceKind;
    std::optional<CatalogPriceSpan> span;
    for (const auto& price : product.shopPrices) {
        if (kind != K::promo && !counting.counts(price.shopId)) continue;
        switch (kind) {
            case K::supply:
                // The range is used as soon as one of its ends is present, and the missing end
                // adds nothing: a lowest price of 100 without a highest gives 100 to 100.
                if ((currency.twoCurrencies() && price.hasCurrencyPrices) ||
                    (!price.minSupplyPrice && !price.maxSupplyPrice)) {
                    add(span, price.supplyPrice);
                } else {
                    add(span, price.minSupplyPrice);
                    add(span, price.maxSupplyPrice);
                }
                break;
            case K::currencySupply:
                add(span, price.currencyMinSupplyPrice);
                add(span, price.currencyMaxSupplyPrice);
                break;
            case K::retail: add(span, price.retailPrice); break;
            case K::wholesale: add(span, price.wholesalePrice); break;
            case K::promo: add(span, price.promoPrice); break;
        }
    }
    return span;
}

QString purchaseCurrencyOf(const CatalogProductEntity& product, const CatalogCounting& counting,
                           const CatalogCurrency& currency) {
    // The first counted row in the product's own order decides, even when later rows keep another
    // currency. With no counted row the currency is settled from the supply code alone.
    const auto row = std::find_if(product.shopPrices.begin(), product.shopPrices.end(),
                                  [&](const CatalogProductShopPriceEntity& p) { return counting.counts(p.shopId); });
    return purchasePriceCurrency(row == product.shopPrices.end() ? std::nullopt : row->supplyCurrency, currency.supplyCode);
}

QString spanText(const CatalogPriceSpan& span) {
    // Exact comparison is enough here, since a span opened by a single price holds the same value
    // at both ends.
    if (span.low == span.high) return FormatNumber::formatNumber(span.low);
    return FormatNumber::formatNumber(span.low) + QStringLiteral(" - ") + FormatNumber::formatNumber(span.high);
}

}  // namespace marvo
