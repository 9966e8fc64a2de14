/*
 * Describes a product and its measurement unit as plain records, each paired with a compile-time
 * table that ties a text key to a member pointer. The structs hold no logic: code that works on
 * records generically reads the table, while the sale reads the members directly. Every member is
 * optional, so a value that was not given stays distinct from zero, false or empty text.
 */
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
struct Fields<SaleMeasurementUnitEntity> {
    using T = SaleMeasurementUnitEntity;
    static constexpr auto name = "SaleMeasurementUnitEntity";
    static constexpr auto fields = entries(
        field("shortName", &T::shortName),
        field("precision", &T::precision)
    );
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
    // Absence has two levels here: the product may have no unit, or a unit whose precision is
    // missing, so test both before reading the text.
    std::optional<SaleMeasurementUnitEntity> measurementUnit;
    std::optional<bool> freePrice;
    std::optional<std::vector<CustomFieldEntity>> customFields;
    // Three states: testing the optional itself only tells whether a value was given, so a held
    // false still counts as present.
    std::optional<bool> isMarked;
    std::optional<bool> isScalable;
    std::optional<qint64> scalePlu;
};
template <>
struct Fields<SaleProductEntity> {
    using T = SaleProductEntity;
    static constexpr auto name = "SaleProductEntity";
    // A member added to the struct needs its own entry here; the compiler does not notice one left
    // out.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("image", &T::image),
        field("name", &T::name),
        field("sku", &T::sku),
        field("barcode", &T::barcode),
        field("wholesalePrice", &T::wholesalePrice),
        field("retailPrice", &T::retailPrice),
        field("productTypeId", &T::productTypeId),
        field("measurementValue", &T::measurementValue),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("measurementUnit", &T::measurementUnit),
        field("freePrice", &T::freePrice),
        field("customFields", &T::customFields),
        field("isMarked", &T::isMarked),
        field("isScalable", &T::isScalable),
        field("scalePlu", &T::scalePlu)
    );
};

}  // namespace marvo
