#pragma once

#include "core/network/clients/price_tags/price_tag_dtos.h"
#include "features/price_tags/public/price_tag_entities.h"

namespace marvo {

[[nodiscard]] PriceTagPropertyEntity priceTagPropertyToEntity(const price_tags::PriceTagPropertyDto& dto);
// The server's template; "length" is the height. The element's own id is not kept.
[[nodiscard]] PriceTagTemplateEntity priceTagToEntity(const price_tags::PriceTagDto& dto);

}  // namespace marvo
