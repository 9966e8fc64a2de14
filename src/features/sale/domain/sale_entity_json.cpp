/*
 * Converts sale products, sellers and order lines to and from JSON through the generic record
 * functions. Writing is direct, while reading first repairs older forms of a product, whether it
 * stands alone or inside an order line.
 */
#include "features/sale/domain/sale_entity_json.h"

#include <cmath>

#include "shared/domain/record_json.h"

namespace marvo {

namespace {

using Json = nlohmann::ordered_json;

// Earlier forms of a product: numbers as reals, the old key of the scale flag, a real PLU.
Json normalisedProduct(const Json& json) {
    // Anything but an object goes through unchanged, for recordFromJson to deal with.
    if (!json.is_object()) return json;
    Json j = json;
    for (const char* key : {"wholesalePrice", "retailPrice", "measurementValue", "totalActiveMeasurementValue"})
        if (j.contains(key) && j[key].is_number()) j[key] = j[key].get<double>();
    // The old key counts only when the new one is absent or null: an explicit false in
    // `isScalable` wins over a true in `is_scalable`.
    if ((!j.contains("isScalable") || j["isScalable"].is_null()) && j.contains("is_scalable")) j["isScalable"] = j["is_scalable"];
    // The fraction is cut off, not rounded: 12.9 becomes 12.
    if (j.contains("scalePlu") && j["scalePlu"].is_number_float()) j["scalePlu"] = static_cast<qint64>(std::trunc(j["scalePlu"].get<double>()));
    return j;
}

}  // namespace

Json saleProductToJson(const SaleProductEntity& value) { return recordToJson(value); }

SaleProductEntity saleProductFromJson(const Json& json) { return recordFromJson<SaleProductEntity>(normalisedProduct(json)); }

Json saleSellerToJson(const SaleSellerEntity& value) { return recordToJson(value); }

SaleSellerEntity saleSellerFromJson(const Json& json) { return recordFromJson<SaleSellerEntity>(json); }

Json saleOrderItemToJson(const SaleOrderItemEntity& value) { return recordToJson(value); }

SaleOrderItemEntity saleOrderItemFromJson(const Json& json) {
    Json j = json;
    if (j.is_object() && j.contains("product") && j["product"].is_object()) j["product"] = normalisedProduct(j["product"]);
    SaleOrderItemEntity item = recordFromJson<SaleOrderItemEntity>(j);
    // An empty free price is read as zero, so a line written without one does not come back
    // identical.
    if (!item.freePriceValue) item.freePriceValue = Num(0);
    return item;
}

}  // namespace marvo
