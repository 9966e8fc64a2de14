#pragma once

#include <QString>

#include "core/constants/catalog_sync_status.h"

#include <optional>
#include <vector>

namespace marvo {

// The stock tabs of the catalogue, in the order they are shown.
enum class ProductQuantityTab { all, active, noneActive, smallReminded, zero, negative };

// The grid's columns that can be sorted, and the way.
enum class CatalogSortColumn {
    none, name, articule, barcode, brand, quantity, supplyPrice, retailPrice, wholesalePrice, discountPrice
};
enum class SortDirection { none, asc, desc };

struct CatalogTableSorting {
    CatalogSortColumn column = CatalogSortColumn::none;
    SortDirection direction = SortDirection::none;
    bool operator==(const CatalogTableSorting&) const = default;
};

// A price range of the filter; an absent bound does not limit.
struct CatalogPriceRange {
    std::optional<double> min;
    std::optional<double> max;
    bool operator==(const CatalogPriceRange&) const = default;
};

// The free-price narrowing: no condition, only goods sold at a price the cashier types, or only
// goods without.
enum class ShowFreePrice { all, on, off };

// What selects and orders one page of the catalogue.
struct CatalogSearchFilter {
    QString query;
    int page = 1;
    int limit = 10;  // products per page; 0 is one page with everything
    ProductQuantityTab productQuantityTab = ProductQuantityTab::all;
    bool isScalable = false;  // the label-scales tab: weighed products only
    CatalogTableSorting sort;
    std::vector<CatalogSyncStatus> syncStatuses;  // empty: any delivery state
    // The filter's narrowing: the price ranges look at the prices of the chosen shops (of every
    // shop when none is chosen); each list left empty does not narrow.
    std::vector<QString> shopIds;
    std::optional<CatalogPriceRange> supplyPrice;
    std::optional<CatalogPriceRange> retailPrice;
    std::optional<CatalogPriceRange> wholesalePrice;
    std::vector<QString> brandIds;
    std::vector<QString> categoryIds;
    std::vector<QString> supplierIds;
    std::vector<QString> skus;
    std::vector<QString> measurementUnitIds;
    ShowFreePrice showFreePrice = ShowFreePrice::all;
    bool operator==(const CatalogSearchFilter&) const = default;
};

// Whether the filter panel's narrowing (shops, price ranges, brands, categories, suppliers, SKUs,
// units, free price, delivery states) holds anything that narrows; an empty price range does not.
[[nodiscard]] bool narrowsByFilter(const CatalogSearchFilter& filter);
// Whether two filters carry the same narrowing, whatever else they hold.
[[nodiscard]] bool sameNarrowing(const CatalogSearchFilter& a, const CatalogSearchFilter& b);

// One entry the filter panel offers.
struct CatalogChoice {
    QString id;
    QString name;
    bool operator==(const CatalogChoice&) const = default;
};

// What the filter panel offers, each list in stored order.
struct CatalogFilterChoices {
    std::vector<CatalogChoice> shops;
    std::vector<CatalogChoice> categories;
    std::vector<CatalogChoice> brands;
    std::vector<CatalogChoice> suppliers;
    std::vector<CatalogChoice> skus;   // each SKU once, in text order (its id is the SKU)
    std::vector<CatalogChoice> units;  // by their short names
    bool operator==(const CatalogFilterChoices&) const = default;
};

// The figures shown with a page. Tab figures look at the stock of goods (services and kits hold
// none); totals at every matching product. They depend on the search and the filter's narrowing
// alone (not on the tab, the page or the sort) and are read apart from the page.
struct CatalogStatistics {
    qint64 totalCount = 0;  // matches of the search in the current shop, before the tab
    double allQuantity = 0;
    double activeQuantity = 0;
    double inactiveQuantity = 0;
    qint64 smallLeftProductsCount = 0;
    qint64 zeroLeftProductsCount = 0;
    double negativeQuantity = 0;  // magnitude of the negative active stock
    qint64 scalableProductsCount = 0;
    double totalQuantity = 0;
    double totalSupplyPrice = 0;
    double totalRetailPrice = 0;
    qint64 count = 0;  // products of the current tab on all pages (the page's read gives it)
    bool operator==(const CatalogStatistics&) const = default;
};

struct CatalogProductShopStockEntity {
    QString shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> smallLeftMeasurementValue;
    bool operator==(const CatalogProductShopStockEntity&) const = default;
};

// A promotion running in one shop, as the product's rows keep it.
struct CatalogProductShopPromo {
    QString id;
    QString name;
    QString discountType;  // as stored, e.g. "PERCENTAGE"
    std::optional<double> discountValue;
    bool operator==(const CatalogProductShopPromo&) const = default;
};

struct CatalogProductShopPriceEntity {
    QString shopId;
    std::optional<double> supplyPrice;
    // The range the supply price took (absent when the back office keeps none).
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> promoPrice;
    std::vector<CatalogProductShopPromo> promos;  // of this shop, in stored order
    // The supply price range kept in the supply currency (the shop's first currency price), and
    // whether the shop keeps a currency price at all.
    std::optional<double> currencyMinSupplyPrice;
    std::optional<double> currencyMaxSupplyPrice;
    bool hasCurrencyPrices = false;
    // The currency the row keeps its supply price in (absent when it names none).
    std::optional<QString> supplyCurrency;
    bool operator==(const CatalogProductShopPriceEntity&) const = default;
};

// One product as a catalogue row shows it.
struct CatalogProductEntity {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> brandName;
    std::optional<QString> productTypeId;
    std::optional<QString> unitShortName;
    std::optional<QString> description;  // as stored (formatted text)
    std::optional<QString> mainImageUrl;  // the main picture's web address
    std::vector<QString> additionalBarcodes;
    std::vector<QString> categoryNames;
    std::vector<QString> supplierNames;
    bool isScalable = false;
    bool isMarked = false;
    std::optional<qint64> scalePlu;
    // Made on this device; the server's confirmation time once it took the product.
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    std::vector<CatalogProductShopPriceEntity> shopPrices;
    std::vector<CatalogProductShopStockEntity> shopMeasurementValues;
    bool operator==(const CatalogProductEntity&) const = default;

    // The lowest retail price above 0 over every shop; absent when there is none.
    [[nodiscard]] std::optional<double> lowestRetailPrice() const;
};

// The price the details header shows for a shop: its retail price alone, or its promotional price
// then the retail price when a promotional price above 0 is set (absent prices count 0; no shop, or
// no price row of it, is 0).
[[nodiscard]] std::vector<double> priceWithPromo(const CatalogProductEntity& product, const std::optional<QString>& shopId);

struct CatalogShop {
    QString id;
    QString name;
    bool operator==(const CatalogShop&) const = default;
};

// What the details sheet of one product shows: the product and the company's shops, one table
// row each.
struct CatalogProductDetails {
    CatalogProductEntity product;
    std::vector<CatalogShop> shops;
    std::optional<QString> currentShopId;
    // The back office refused the card made offline: it waits to be corrected or deleted.
    bool refused = false;
    bool operator==(const CatalogProductDetails&) const = default;
};

// One promotion of the product as the details list it, with the names of the shops it runs in.
struct CatalogProductPromotion {
    QString id;
    QString name;
    QString type;
    std::vector<QString> shopNames;
    bool operator==(const CatalogProductPromotion&) const = default;
};
// The product's promotions in the shops given, each once (in the order first met, its first name
// and type kept); a promotion without an id or only in other shops is not listed.
[[nodiscard]] std::vector<CatalogProductPromotion> productPromotions(const CatalogProductEntity& product,
                                                                     const std::vector<CatalogShop>& shops);

// One page and the number of products of its tab on all pages.
struct CatalogPageResult {
    std::vector<CatalogProductEntity> products;
    qint64 count = 0;
    bool operator==(const CatalogPageResult&) const = default;
};

}  // namespace marvo
