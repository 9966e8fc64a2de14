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
struct EntityOf<MeasurementUnitEntity> {
    using T = MeasurementUnitEntity;
    static constexpr auto name = "MeasurementUnitEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("companyId", &T::companyId),
        entityField("shortName", &T::shortName),
        entityField("precision", &T::precision),
        entityField("isDefault", &T::isDefault),
    };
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
struct EntityOf<ShopPriceEntity> {
    using T = ShopPriceEntity;
    static constexpr auto name = "ShopPriceEntity";
    static constexpr auto fields = std::tuple{
        entityField("shopId", &T::shopId),
        entityField("retailPrice", &T::retailPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("wholesalePrice", &T::wholesalePrice),
        entityField("minPrice", &T::minPrice),
        entityField("maxPrice", &T::maxPrice),
        entityField("minSupplyPrice", &T::minSupplyPrice),
        entityField("maxSupplyPrice", &T::maxSupplyPrice),
    };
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
struct EntityOf<ShopMeasurementValueEntity> {
    using T = ShopMeasurementValueEntity;
    static constexpr auto name = "ShopMeasurementValueEntity";
    static constexpr auto fields = std::tuple{
        entityField("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        entityField("hasTrigger", &T::hasTrigger),
        entityField("shopId", &T::shopId),
        entityField("totalMeasurementValue", &T::totalMeasurementValue),
        entityField("totalMinSupplyPrice", &T::totalMinSupplyPrice),
        entityField("totalMaxSupplyPrice", &T::totalMaxSupplyPrice),
        entityField("totalSupplySum", &T::totalSupplySum),
        entityField("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        entityField("totalActiveMinSupplyPrice", &T::totalActiveMinSupplyPrice),
        entityField("totalActiveMaxSupplyPrice", &T::totalActiveMaxSupplyPrice),
        entityField("totalActiveSupplySum", &T::totalActiveSupplySum),
        entityField("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        entityField("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        entityField("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        entityField("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        entityField("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        entityField("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        entityField("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        entityField("totalInTransferSupplySum", &T::totalInTransferSupplySum),
        entityField("totalWrittenOffMeasurementValue", &T::totalWrittenOffMeasurementValue),
        entityField("importStartedMeasurementValue", &T::importStartedMeasurementValue),
        entityField("isSmallLeft", &T::isSmallLeft),
        entityField("totalRetailSum", &T::totalRetailSum),
        entityField("totalActiveRetailSum", &T::totalActiveRetailSum),
        entityField("totalInactiveRetailSum", &T::totalInactiveRetailSum),
    };
};

// One component of a set and its quantity.
struct SetProductEntity {
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
};
template <>
struct EntityOf<SetProductEntity> {
    using T = SetProductEntity;
    static constexpr auto name = "SetProductEntity";
    static constexpr auto fields = std::tuple{
        entityField("productId", &T::productId),
        entityField("measurementValue", &T::measurementValue),
        entityField("imageUrl", &T::imageUrl),
    };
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
struct EntityOf<CustomFieldEntity> {
    using T = CustomFieldEntity;
    static constexpr auto name = "CustomFieldEntity";
    static constexpr auto fields = std::tuple{
        entityField("customFieldName", &T::customFieldName),
        entityField("customFieldSystemName", &T::customFieldSystemName),
        entityField("customFieldId", &T::customFieldId),
        entityField("customFieldValue", &T::customFieldValue),
    };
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
struct EntityOf<ProductEntity> {
    using T = ProductEntity;
    static constexpr auto name = "ProductEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("baseName", &T::baseName),
        entityField("barcode", &T::barcode),
        entityField("sku", &T::sku),
        entityField("categoryName", &T::categoryName),
        entityField("brandName", &T::brandName),
        entityField("categoryId", &T::categoryId),
        entityField("brandId", &T::brandId),
        entityField("mainImageUrl", &T::mainImageUrl),
        entityField("mainImage", &T::mainImage),
        entityField("retailPrice", &T::retailPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("measurementUnit", &T::measurementUnit),
        entityField("productTypeId", &T::productTypeId),
        entityField("isMarked", &T::isMarked),
        entityField("shopMeasurementValues", &T::shopMeasurementValues),
        entityField("shopPrices", &T::shopPrices),
        entityField("amount", &T::amount),
        entityField("giftCardId", &T::giftCardId),
        entityField("giftCardUseType", &T::giftCardUseType),
        entityField("status", &T::status),
        entityField("freePrice", &T::freePrice),
        entityField("setProducts", &T::setProducts),
        entityField("customFields", &T::customFields),
    };
};

}  // namespace marvo
