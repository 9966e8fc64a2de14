#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

struct MeasurementUnitEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    std::optional<QString> precision;  // text as stored: "2" and "2.0" differ
    std::optional<bool> isDefault;
};
template <>
struct Fields<MeasurementUnitEntity> {
    using T = MeasurementUnitEntity;
    static constexpr auto name = "MeasurementUnitEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("shortName", &T::shortName),
        field("precision", &T::precision),
        field("isDefault", &T::isDefault)
    );
};

struct ShopPriceEntity {
    std::optional<QString> shopId;
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<Num> wholesalePrice;
    std::optional<Num> minPrice;
    std::optional<Num> maxPrice;
    std::optional<Num> minSupplyPrice;
    std::optional<Num> maxSupplyPrice;
};
template <>
struct Fields<ShopPriceEntity> {
    using T = ShopPriceEntity;
    static constexpr auto name = "ShopPriceEntity";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice)
    );
};

// Stock figures of a product in one shop.
struct ShopMeasurementValueEntity {
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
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
};
template <>
struct Fields<ShopMeasurementValueEntity> {
    using T = ShopMeasurementValueEntity;
    static constexpr auto name = "ShopMeasurementValueEntity";
    static constexpr auto fields = entries(
        field("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        field("hasTrigger", &T::hasTrigger),
        field("shopId", &T::shopId),
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalMinSupplyPrice", &T::totalMinSupplyPrice),
        field("totalMaxSupplyPrice", &T::totalMaxSupplyPrice),
        field("totalSupplySum", &T::totalSupplySum),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalActiveMinSupplyPrice", &T::totalActiveMinSupplyPrice),
        field("totalActiveMaxSupplyPrice", &T::totalActiveMaxSupplyPrice),
        field("totalActiveSupplySum", &T::totalActiveSupplySum),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        field("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        field("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        field("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        field("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        field("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        field("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        field("totalInTransferSupplySum", &T::totalInTransferSupplySum),
        field("totalWrittenOffMeasurementValue", &T::totalWrittenOffMeasurementValue),
        field("importStartedMeasurementValue", &T::importStartedMeasurementValue),
        field("isSmallLeft", &T::isSmallLeft),
        field("totalRetailSum", &T::totalRetailSum),
        field("totalActiveRetailSum", &T::totalActiveRetailSum),
        field("totalInactiveRetailSum", &T::totalInactiveRetailSum)
    );
};

// One component of a set and its quantity.
struct SetProductEntity {
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
};
template <>
struct Fields<SetProductEntity> {
    using T = SetProductEntity;
    static constexpr auto name = "SetProductEntity";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("imageUrl", &T::imageUrl)
    );
};

struct CustomFieldEntity {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static CustomFieldEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct Fields<CustomFieldEntity> {
    using T = CustomFieldEntity;
    static constexpr auto name = "CustomFieldEntity";
    static constexpr auto fields = entries(
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldId", &T::customFieldId),
        field("customFieldValue", &T::customFieldValue)
    );
};

// The product as an order line carries it.
struct ProductEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> baseName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QString> categoryName;
    std::optional<QString> brandName;
    std::optional<QString> categoryId;
    std::optional<QString> brandId;
    std::optional<QString> mainImageUrl;
    std::optional<QString> mainImage;
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<MeasurementUnitEntity> measurementUnit;
    std::optional<QString> productTypeId;
    std::optional<bool> isMarked;
    std::optional<std::vector<ShopMeasurementValueEntity>> shopMeasurementValues;
    std::optional<std::vector<ShopPriceEntity>> shopPrices;
    std::optional<Num> amount;
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<bool> freePrice;
    std::optional<std::vector<SetProductEntity>> setProducts;
    std::optional<std::vector<CustomFieldEntity>> customFields;
};
template <>
struct Fields<ProductEntity> {
    using T = ProductEntity;
    static constexpr auto name = "ProductEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("baseName", &T::baseName),
        field("barcode", &T::barcode),
        field("sku", &T::sku),
        field("categoryName", &T::categoryName),
        field("brandName", &T::brandName),
        field("categoryId", &T::categoryId),
        field("brandId", &T::brandId),
        field("mainImageUrl", &T::mainImageUrl),
        field("mainImage", &T::mainImage),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("measurementUnit", &T::measurementUnit),
        field("productTypeId", &T::productTypeId),
        field("isMarked", &T::isMarked),
        field("shopMeasurementValues", &T::shopMeasurementValues),
        field("shopPrices", &T::shopPrices),
        field("amount", &T::amount),
        field("giftCardId", &T::giftCardId),
        field("giftCardUseType", &T::giftCardUseType),
        field("status", &T::status),
        field("freePrice", &T::freePrice),
        field("setProducts", &T::setProducts),
        field("customFields", &T::customFields)
    );
};

}  // namespace marvo
