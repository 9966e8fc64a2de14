#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// One product of the signed-in company. The *_lower columns and is_visible are derived by
// ProductDao on every whole-row write; callers leave them empty.
struct ProductTableData {
    QString id;
    std::optional<qint64> serverConfirmedAtMs;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name;
    std::optional<QString> nameLower;
    std::optional<QString> baseName;
    std::optional<QString> baseNameLower;
    std::optional<QString> sku;
    std::optional<QString> skuLower;
    std::optional<QString> mainImageUrl;
    std::optional<QString> barcode;
    std::optional<QString> barcodeLower;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<QString> description;
    std::optional<QString> measurementType;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitCompanyId;
    std::optional<QString> measurementUnitShortName;
    std::optional<QString> measurementUnitPrecision;
    std::optional<bool> measurementUnitIsDefault;
    std::optional<QString> supplierId;
    std::optional<QString> productTypeId;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<bool> isMarked;
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<QString> archivedAt;
    std::optional<QString> archivedById;
    std::optional<QString> archivedByName;
    std::optional<bool> deleted;
    bool isVisible = false;
    std::optional<bool> isScalable;
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
    std::optional<double> totalSupplyPrice;
    std::optional<double> totalRetailPrice;
    std::optional<double> totalActiveSupplyPrice;
    std::optional<double> totalActiveRetailPrice;
    std::optional<double> totalInactiveSupplyPrice;
    std::optional<double> totalInactiveRetailPrice;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<bool> createdOffline;
    std::optional<QString> outboundShopId;
    qint64 localRevision = 0;
    std::optional<double> outboundProfitMargin;
    std::optional<bool> outboundPluGenerated;
};

template <>
struct Fields<ProductTableData> {
    using T = ProductTableData;
    static constexpr auto name = "ProductTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("parentId", &T::parentId),
        field("companyId", &T::companyId),
        field("categoryId", &T::categoryId),
        field("isVariative", &T::isVariative),
        field("name", &T::name),
        field("nameLower", &T::nameLower),
        field("baseName", &T::baseName),
        field("baseNameLower", &T::baseNameLower),
        field("sku", &T::sku),
        field("skuLower", &T::skuLower),
        field("mainImageUrl", &T::mainImageUrl),
        field("barcode", &T::barcode),
        field("barcodeLower", &T::barcodeLower),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("description", &T::description),
        field("measurementType", &T::measurementType),
        field("measurementUnitId", &T::measurementUnitId),
        field("measurementUnitName", &T::measurementUnitName),
        field("measurementUnitCompanyId", &T::measurementUnitCompanyId),
        field("measurementUnitShortName", &T::measurementUnitShortName),
        field("measurementUnitPrecision", &T::measurementUnitPrecision),
        field("measurementUnitIsDefault", &T::measurementUnitIsDefault),
        field("supplierId", &T::supplierId),
        field("productTypeId", &T::productTypeId),
        field("createdAt", &T::createdAt),
        field("updatedAt", &T::updatedAt),
        field("isMarked", &T::isMarked),
        field("brandId", &T::brandId),
        field("brandName", &T::brandName),
        field("stocktakingIsAdded", &T::stocktakingIsAdded),
        field("variationId", &T::variationId),
        field("isArchived", &T::isArchived),
        field("freePrice", &T::freePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("archivedAt", &T::archivedAt),
        field("archivedById", &T::archivedById),
        field("archivedByName", &T::archivedByName),
        field("deleted", &T::deleted),
        field("isVisible", &T::isVisible),
        field("isScalable", &T::isScalable),
        field("scaleCode", &T::scaleCode),
        field("scalePlu", &T::scalePlu),
        field("totalSupplyPrice", &T::totalSupplyPrice),
        field("totalRetailPrice", &T::totalRetailPrice),
        field("totalActiveSupplyPrice", &T::totalActiveSupplyPrice),
        field("totalActiveRetailPrice", &T::totalActiveRetailPrice),
        field("totalInactiveSupplyPrice", &T::totalInactiveSupplyPrice),
        field("totalInactiveRetailPrice", &T::totalInactiveRetailPrice),
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        field("createdOffline", &T::createdOffline),
        field("outboundShopId", &T::outboundShopId),
        field("localRevision", &T::localRevision),
        field("outboundProfitMargin", &T::outboundProfitMargin),
        field("outboundPluGenerated", &T::outboundPluGenerated)
    );
};
template <>
struct TableOf<ProductTableData> {
    using R = ProductTableData;
    static constexpr const char* name = "products";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("server_confirmed_at_ms", &R::serverConfirmedAtMs),
        col("parent_id", &R::parentId),
        col("company_id", &R::companyId),
        col("category_id", &R::categoryId),
        col("is_variative", &R::isVariative),
        col("name", &R::name),
        col("name_lower", &R::nameLower),
        col("base_name", &R::baseName),
        col("base_name_lower", &R::baseNameLower),
        col("sku", &R::sku),
        col("sku_lower", &R::skuLower),
        col("main_image_url", &R::mainImageUrl),
        col("barcode", &R::barcode),
        col("barcode_lower", &R::barcodeLower),
        col("retail_price", &R::retailPrice),
        col("supply_price", &R::supplyPrice),
        col("description", &R::description),
        col("measurement_type", &R::measurementType),
        col("measurement_unit_id", &R::measurementUnitId),
        col("measurement_unit_name", &R::measurementUnitName),
        col("measurement_unit_company_id", &R::measurementUnitCompanyId),
        col("measurement_unit_short_name", &R::measurementUnitShortName),
        col("measurement_unit_precision", &R::measurementUnitPrecision),
        col("measurement_unit_is_default", &R::measurementUnitIsDefault),
        col("supplier_id", &R::supplierId),
        col("product_type_id", &R::productTypeId),
        col("created_at", &R::createdAt),
        col("updated_at", &R::updatedAt),
        col("is_marked", &R::isMarked),
        col("brand_id", &R::brandId),
        col("brand_name", &R::brandName),
        col("stocktaking_is_added", &R::stocktakingIsAdded),
        col("variation_id", &R::variationId),
        col("is_archived", &R::isArchived),
        col("free_price", &R::freePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice),
        col("archived_at", &R::archivedAt),
        col("archived_by_id", &R::archivedById),
        col("archived_by_name", &R::archivedByName),
        col("deleted", &R::deleted),
        col("is_visible", &R::isVisible).defaultsTo("0"),
        col("is_scalable", &R::isScalable),
        col("scale_code", &R::scaleCode),
        col("scale_plu", &R::scalePlu),
        col("total_supply_price", &R::totalSupplyPrice),
        col("total_retail_price", &R::totalRetailPrice),
        col("total_active_supply_price", &R::totalActiveSupplyPrice),
        col("total_active_retail_price", &R::totalActiveRetailPrice),
        col("total_inactive_supply_price", &R::totalInactiveSupplyPrice),
        col("total_inactive_retail_price", &R::totalInactiveRetailPrice),
        col("total_measurement_value", &R::totalMeasurementValue),
        col("total_active_measurement_value", &R::totalActiveMeasurementValue),
        col("total_inactive_measurement_value", &R::totalInactiveMeasurementValue),
        col("created_offline", &R::createdOffline),
        col("outbound_shop_id", &R::outboundShopId),
        // The one column named apart from its field: the other stores call theirs local_revision.
        col("outbound_revision", &R::localRevision).defaultsTo("0"),
        col("outbound_profit_margin", &R::outboundProfitMargin),
        col("outbound_plu_generated", &R::outboundPluGenerated)
    );
};

using ProductTableCompanion = Companion<ProductTableData>;

}  // namespace marvo
