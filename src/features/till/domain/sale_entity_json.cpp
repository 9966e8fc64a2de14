/*
 * Converts sale values to and from their saved JSON, leaving the field mapping to recordToJson and
 * recordFromJson. Writing passes straight through; reading first repairs a copy of the JSON where
 * older data differs, then decodes it. Products go through normalisedProduct whether they are read
 * alone or inside an order line.
 */
#include "features/till/domain/sale_entity_json.h"

#include <algorithm>
#include <cmath>

#include "shared/domain/record_json.h"

namespace marvo {

namespace {

using Json = nlohmann::ordered_json;

// Earlier forms of a product: numbers as reals, the old key of the scale flag, a real PLU.
Json normalisedProduct(const Json& json) {
    // Anything but an object goes on unchanged, so the decoder is the one to judge it.
    if (!json.is_object()) return json;
    Json j = json;
    // An integer such as 5 becomes the real 5.0; values that are not numbers are left alone.
    for (const char* key : {"wholesalePrice", "retailPrice", "measurementValue", "totalActiveMeasurementValue"})
        if (j.contains(key) && j[key].is_number()) j[key] = j[key].get<double>();
    // The old key counts only when the new one is absent or null, so an explicit false under
    // "isScalable" is kept.
    if ((!j.contains("isScalable") || j["isScalable"].is_null()) && j.contains("is_scalable")) j["isScalable"] = j["is_scalable"];
    // The fraction is cut, not rounded: 12.7 becomes 12.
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
    // recordFromJson decodes the nested product itself and does not pass through
    // saleProductFromJson, so the repair has to happen here.
    if (j.is_object() && j.contains("product") && j["product"].is_object()) j["product"] = normalisedProduct(j["product"]);
    SaleOrderItemEntity item = recordFromJson<SaleOrderItemEntity>(j);
    // Callers of this reader can rely on freePriceValue being set.
    if (!item.freePriceValue) item.freePriceValue = Num(0);
    return item;
}

Json loyaltyProgramToJson(const LoyaltyProgramEntity& value) { return recordToJson(value); }

LoyaltyProgramEntity loyaltyProgramFromJson(const Json& json) {
    Json j = json;
    // Levels are read only from an array of objects; anything else leaves them absent.
    if (j.is_object() && j.contains("loyaltyProgramLevels")) {
        const Json& levels = j["loyaltyProgramLevels"];
        // An empty array passes all_of and stays an empty list, unlike a malformed one, which
        // becomes null.
        const bool objects = levels.is_array() && std::all_of(levels.begin(), levels.end(), [](const Json& l) { return l.is_object(); });
        if (!objects) j["loyaltyProgramLevels"] = nullptr;
    }
    return recordFromJson<LoyaltyProgramEntity>(j);
}

}  // namespace marvo
