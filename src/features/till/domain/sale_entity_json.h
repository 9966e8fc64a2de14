#pragma once

#include <nlohmann/json_fwd.hpp>

#include "features/till/public/sale_order_entity.h"
#include "features/till/public/sale_reference_entities.h"

namespace marvo {

// The saved-state JSON form of the sale values: every field under its name, in declared order,
// absent as null. Reading is lenient where earlier saved states differ: product prices and
// quantities read as reals, "is_scalable" stands in for a missing "isScalable", a real "scalePlu"
// keeps its integer part; a line without "isGiftCard" / "freePriceValue" reads false / 0. A value
// of the wrong JSON type throws JsonDecodeError.
[[nodiscard]] nlohmann::ordered_json saleProductToJson(const SaleProductEntity& value);
[[nodiscard]] SaleProductEntity saleProductFromJson(const nlohmann::ordered_json& json);
[[nodiscard]] nlohmann::ordered_json saleSellerToJson(const SaleSellerEntity& value);
[[nodiscard]] SaleSellerEntity saleSellerFromJson(const nlohmann::ordered_json& json);
[[nodiscard]] nlohmann::ordered_json saleOrderItemToJson(const SaleOrderItemEntity& value);
[[nodiscard]] SaleOrderItemEntity saleOrderItemFromJson(const nlohmann::ordered_json& json);
[[nodiscard]] nlohmann::ordered_json loyaltyProgramToJson(const LoyaltyProgramEntity& value);
[[nodiscard]] LoyaltyProgramEntity loyaltyProgramFromJson(const nlohmann::ordered_json& json);

}  // namespace marvo
