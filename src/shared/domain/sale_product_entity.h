#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "shared/domain/product_entity.h"
#include "shared/domain/record.h"

namespace marvo {

struct SaleMeasurementUnitEntity {
    std::optional<QString> shortName;
    std::optional<QString> precision;  // text as the catalogue holds it
};
template <>
struct EntityOf<SaleMeasurementUnitEntity> {
    using T = SaleMeasurementUnitEntity;
    static constexpr auto name = "SaleMeasurementUnitEntity";
    static constexpr auto fields = std::tuple{
        entityField("shortName", &T::shortName),
        entityField("precision", &T::precision),
    };
};

// A product as the sale sees it: the prices and the stock of one shop.
struct SaleProductEntity {
    std::optional<QString> id;
    std::optional<QString> image;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<Num> wholesalePrice;
    std::optional<Num> retailPrice;
    std::optional<QString> productTypeId;
    std::optional<Num> measurementValue;  // the quantity a weighed-goods barcode carried
    std::optional<Num> totalActiveMeasurementValue;
    std::optional<SaleMeasurementUnitEntity> measurementUnit;
    std::optional<bool> freePrice;
    std::optional<std::vector<CustomFieldEntity>> customFields;
    std::optional<bool> isMarked;
    std::optional<bool> isScalable;
    std::optional<qint64> scalePlu;
};
template <>
struct EntityOf<SaleProductEntity> {
    using T = SaleProductEntity;
    static constexpr auto name = "SaleProductEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("image", &T::image),
        entityField("name", &T::name),
        entityField("sku", &T::sku),
        entityField("barcode", &T::barcode),
        entityField("wholesalePrice", &T::wholesalePrice),
        entityField("retailPrice", &T::retailPrice),
        entityField("productTypeId", &T::productTypeId),
        entityField("measurementValue", &T::measurementValue),
        entityField("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        entityField("measurementUnit", &T::measurementUnit),
        entityField("freePrice", &T::freePrice),
        entityField("customFields", &T::customFields),
        entityField("isMarked", &T::isMarked),
        entityField("isScalable", &T::isScalable),
        entityField("scalePlu", &T::scalePlu),
    };
};

}  // namespace marvo
