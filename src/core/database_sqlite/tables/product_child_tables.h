#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/product_table.h"

// The thirteen per-product child tables. Each row's first column names the owning product and
// cascades from it, so replacing or deleting a products row takes its child rows with it. Several
// primary keys hold nullable columns; SQLite lets rows that differ only by NULLs stand side by side.

namespace marvo {

struct ProductBarcodeTableData {
    QString productId;
    QString barcode;
    QString barcodeLower;
    bool operator==(const ProductBarcodeTableData&) const = default;
};
template <>
struct TableOf<ProductBarcodeTableData> {
    using R = ProductBarcodeTableData;
    static constexpr const char* name = "product_barcodes";
    static constexpr const char* rowClass = "ProductBarcodeTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("barcode", &R::barcode, PrimaryKey),
        col("barcode_lower", &R::barcodeLower),
    };
};

struct ProductShopStockTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
    bool operator==(const ProductShopStockTableData&) const = default;
};
template <>
struct TableOf<ProductShopStockTableData> {
    using R = ProductShopStockTableData;
    static constexpr const char* name = "product_shop_stocks";
    static constexpr const char* rowClass = "ProductShopStockTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("small_left_measurement_value", &R::smallLeftMeasurementValue),
        col("has_trigger", &R::hasTrigger),
        col("total_measurement_value", &R::totalMeasurementValue),
        col("total_min_supply_price", &R::totalMinSupplyPrice),
        col("total_max_supply_price", &R::totalMaxSupplyPrice),
        col("total_supply_sum", &R::totalSupplySum),
        col("total_active_measurement_value", &R::totalActiveMeasurementValue),
        col("total_active_min_supply_price", &R::totalActiveMinSupplyPrice),
        col("total_active_max_supply_price", &R::totalActiveMaxSupplyPrice),
        col("total_active_supply_sum", &R::totalActiveSupplySum),
        col("total_inactive_measurement_value", &R::totalInactiveMeasurementValue),
        col("total_inactive_supply_sum", &R::totalInactiveSupplySum),
        col("total_sold_measurement_value", &R::totalSoldMeasurementValue),
        col("total_imported_measurement_value", &R::totalImportedMeasurementValue),
        col("total_transfer_arrived_measurement_value", &R::totalTransferArrivedMeasurementValue),
        col("total_transfered_measurement_value", &R::totalTransferedMeasurementValue),
        col("total_in_transfer_measurement_value", &R::totalInTransferMeasurementValue),
        col("total_in_transfer_supply_sum", &R::totalInTransferSupplySum),
        col("total_written_off_measurement_value", &R::totalWrittenOffMeasurementValue),
        col("import_started_measurement_value", &R::importStartedMeasurementValue),
        col("is_small_left", &R::isSmallLeft),
        col("total_retail_sum", &R::totalRetailSum),
        col("total_active_retail_sum", &R::totalActiveRetailSum),
        col("total_inactive_retail_sum", &R::totalInactiveRetailSum),
    };
};

struct ProductShopPriceTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    std::optional<double> promoPrice;
    bool operator==(const ProductShopPriceTableData&) const = default;
};
template <>
struct TableOf<ProductShopPriceTableData> {
    using R = ProductShopPriceTableData;
    static constexpr const char* name = "product_shop_prices";
    static constexpr const char* rowClass = "ProductShopPriceTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("retail_price", &R::retailPrice),
        col("retail_currency", &R::retailCurrency),
        col("supply_currency", &R::supplyCurrency),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("supply_price", &R::supplyPrice),
        col("wholesale_price", &R::wholesalePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice),
        col("from_supply_price", &R::fromSupplyPrice),
        col("promo_price", &R::promoPrice),
    };
};

struct ProductCurrencyPriceTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const ProductCurrencyPriceTableData&) const = default;
};
template <>
struct TableOf<ProductCurrencyPriceTableData> {
    using R = ProductCurrencyPriceTableData;
    static constexpr const char* name = "product_currency_prices";
    static constexpr const char* rowClass = "ProductCurrencyPriceTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("currency", &R::currency, PrimaryKey),
        col("retail_price", &R::retailPrice),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("supply_price", &R::supplyPrice),
        col("wholesale_price", &R::wholesalePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice),
    };
};

struct ProductPromoTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    std::optional<QString> externalId;
    std::optional<QString> name;
    std::optional<double> discountValue;
    std::optional<QString> discountType;
    bool operator==(const ProductPromoTableData&) const = default;
};
template <>
struct TableOf<ProductPromoTableData> {
    using R = ProductPromoTableData;
    static constexpr const char* name = "product_promos";
    static constexpr const char* rowClass = "ProductPromoTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("promo_id", &R::promoId, PrimaryKey),
        col("external_id", &R::externalId),
        col("name", &R::name),
        col("discount_value", &R::discountValue),
        col("discount_type", &R::discountType),
    };
};

struct ProductPromoShopTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    QString promoShopId;
    bool operator==(const ProductPromoShopTableData&) const = default;
};
template <>
struct TableOf<ProductPromoShopTableData> {
    using R = ProductPromoShopTableData;
    static constexpr const char* name = "product_promo_shops";
    static constexpr const char* rowClass = "ProductPromoShopTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("promo_id", &R::promoId, PrimaryKey),
        col("promo_shop_id", &R::promoShopId, PrimaryKey),
    };
};

struct ProductCategoryLinkTableData {
    QString productId;
    std::optional<QString> categoryId;
    std::optional<QString> name;
    std::optional<QString> parentId;
    std::optional<qint64> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<qint64> deletedAt;
    bool operator==(const ProductCategoryLinkTableData&) const = default;
};
template <>
struct TableOf<ProductCategoryLinkTableData> {
    using R = ProductCategoryLinkTableData;
    static constexpr const char* name = "product_category_link";
    static constexpr const char* rowClass = "ProductCategoryLinkTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("category_id", &R::categoryId, PrimaryKey),
        col("name", &R::name),
        col("parent_id", &R::parentId),
        col("product_count", &R::productCount),
        col("company_id", &R::companyId),
        col("is_open", &R::isOpen),
        col("level_number", &R::levelNumber),
        col("from_parent", &R::fromParent),
        col("super_parent_id", &R::superParentId),
        col("deleted_at", &R::deletedAt),
    };
};

struct ProductCategoryParentIdTableData {
    QString productId;
    std::optional<QString> categoryId;
    QString parentId;
    bool operator==(const ProductCategoryParentIdTableData&) const = default;
};
template <>
struct TableOf<ProductCategoryParentIdTableData> {
    using R = ProductCategoryParentIdTableData;
    static constexpr const char* name = "product_category_parent_ids";
    static constexpr const char* rowClass = "ProductCategoryParentIdTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("category_id", &R::categoryId, PrimaryKey),
        col("parent_id", &R::parentId, PrimaryKey),
    };
};

struct ProductSupplierTableData {
    QString productId;
    QString supplierId;
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool operator==(const ProductSupplierTableData&) const = default;
};
template <>
struct TableOf<ProductSupplierTableData> {
    using R = ProductSupplierTableData;
    static constexpr const char* name = "product_suppliers";
    static constexpr const char* rowClass = "ProductSupplierTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("supplier_id", &R::supplierId, PrimaryKey),
        col("company_id", &R::companyId),
        col("name", &R::name),
    };
};

struct ProductCustomFieldTableData {
    QString productId;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const ProductCustomFieldTableData&) const = default;
};
template <>
struct TableOf<ProductCustomFieldTableData> {
    using R = ProductCustomFieldTableData;
    static constexpr const char* name = "product_custom_fields";
    static constexpr const char* rowClass = "ProductCustomFieldTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("custom_field_id", &R::customFieldId, PrimaryKey),
        col("custom_field_name", &R::customFieldName),
        col("custom_field_system_name", &R::customFieldSystemName),
        col("custom_field_value", &R::customFieldValue),
        col("from_parent", &R::fromParent),
    };
};

// The owner is kit_id here; product_id names the component, which need not be stored.
struct ProductSetProductTableData {
    QString kitId;
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
    bool operator==(const ProductSetProductTableData&) const = default;
};
template <>
struct TableOf<ProductSetProductTableData> {
    using R = ProductSetProductTableData;
    static constexpr const char* name = "product_set_products";
    static constexpr const char* rowClass = "ProductSetProductTableData";
    static constexpr auto columns = std::tuple{
        col("kit_id", &R::kitId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("product_id", &R::productId, PrimaryKey),
        col("measurement_value", &R::measurementValue),
        col("image_url", &R::imageUrl),
    };
};

struct ProductAttributeTableData {
    QString productId;
    std::optional<QString> productAttributeId;
    std::optional<QString> attributeId;
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    std::optional<qint64> sequenceNumber;
    std::optional<QString> name;
    bool operator==(const ProductAttributeTableData&) const = default;
};
template <>
struct TableOf<ProductAttributeTableData> {
    using R = ProductAttributeTableData;
    static constexpr const char* name = "product_attributes";
    static constexpr const char* rowClass = "ProductAttributeTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("product_attribute_id", &R::productAttributeId, PrimaryKey),
        col("attribute_id", &R::attributeId),
        col("attribute_name", &R::attributeName),
        col("attribute_value_id", &R::attributeValueId),
        col("sequence_number", &R::sequenceNumber),
        col("name", &R::name),
    };
};

struct ProductSupplierStockTableData {
    QString productId;
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<double> measurementValue;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    bool operator==(const ProductSupplierStockTableData&) const = default;
};
template <>
struct TableOf<ProductSupplierStockTableData> {
    using R = ProductSupplierStockTableData;
    static constexpr const char* name = "product_supplier_stocks";
    static constexpr const char* rowClass = "ProductSupplierStockTableData";
    static constexpr auto columns = std::tuple{
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("supplier_id", &R::supplierId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("measurement_value", &R::measurementValue),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("retail_price", &R::retailPrice),
        col("wholesale_price", &R::wholesalePrice),
    };
};


}  // namespace marvo
