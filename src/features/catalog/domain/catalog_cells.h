#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

// Whose rows the grid's quantity and price ranges (and the sheet's figures) add up, and which
// stock they read: a user allowed the whole product list counts every shop, any other user only
// the shops they work in. The inactive tab reads inactive stock, every other tab active stock.
struct CatalogCounting {
    std::optional<std::vector<QString>> shopIds;  // none: every shop
    ProductQuantityTab tab = ProductQuantityTab::all;
    bool operator==(const CatalogCounting&) const = default;

    [[nodiscard]] bool counts(const QString& shopId) const;
};

[[nodiscard]] bool isService(const CatalogProductEntity& product);

// The stock the quantity column shows over the counted shops (absent values count 0); none for a
// service, which holds no stock.
[[nodiscard]] std::optional<double> shownQuantity(const CatalogProductEntity& product, const CatalogCounting& counting);

// The lowest and the highest of a set of prices.
struct CatalogPriceSpan {
    double low = 0;
    double high = 0;
    bool operator==(const CatalogPriceSpan&) const = default;
};

// Which price of the counted shops a column spans:
// - `supply`: the supply price in the retail currency: the shop's supply price range, or its supply
//   price when it keeps no range; with a second currency and a price kept in it, the supply price;
// - `currencySupply`: the supply price range kept in the supply currency;
// - `retail`, `wholesale`: the shop's price of that kind;
// - `promo`: the promotional price of every shop, counted or not (a promotion is the company's).
enum class CatalogPriceKind { supply, currencySupply, retail, wholesale, promo };

// The span of the prices other than 0 (an absent price counts 0); none when no price is left.
[[nodiscard]] std::optional<CatalogPriceSpan> priceSpan(const CatalogProductEntity& product, CatalogPriceKind kind,
                                                        const CatalogCounting& counting, const CatalogCurrency& currency);

// The currency the product's purchase prices over the counted shops are in: that of the first
// counted price row, as the one answer to which currency a purchase price is in gives it.
[[nodiscard]] QString purchaseCurrencyOf(const CatalogProductEntity& product, const CatalogCounting& counting,
                                         const CatalogCurrency& currency);

// A span as the grid writes it: one number when both ends are equal, else "low - high".
[[nodiscard]] QString spanText(const CatalogPriceSpan& span);

}  // namespace marvo
