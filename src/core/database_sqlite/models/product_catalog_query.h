#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marvo {

struct ProductPriceRange {
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const ProductPriceRange&) const = default;
    [[nodiscard]] QString toString() const;
};

enum class ProductCatalogOrder { createdAt, name, sku, barcode, brandName, description };

[[nodiscard]] QString toString(ProductCatalogOrder order);
// The products column the order sorts by ("p.created_at", ...).
[[nodiscard]] QString sortColumnOf(ProductCatalogOrder order);

// One request of the catalogue search: which visible products, in which order, which page.
struct ProductCatalogQuery {
    QString search;
    std::vector<QString> stockShopIds;
    std::optional<QString> currentShopId;
    std::vector<QString> priceShopIds;
    std::optional<ProductPriceRange> supplyPrice;
    std::optional<ProductPriceRange> retailPrice;
    std::optional<ProductPriceRange> wholesalePrice;
    std::vector<QString> brandIds;
    std::vector<QString> categoryIds;
    std::vector<QString> supplierIds;
    std::vector<QString> skuIds;
    std::vector<QString> measurementUnitIds;
    std::optional<QString> lineInImportId;
    std::optional<ProductPriceRange> lineSupplyPrice;  // read by the goods-receipt page, not here
    std::vector<QString> excludedProductTypeIds;
    std::optional<bool> showFreePrice;
    bool scalableOnly = false;
    ProductCatalogOrder order = ProductCatalogOrder::createdAt;
    bool descending = true;
    std::optional<qint64> offset;
    std::optional<qint64> limit;
    bool operator==(const ProductCatalogQuery&) const = default;
    [[nodiscard]] QString toString() const;
};

}  // namespace marvo
