#pragma once

#include "features/catalog/presentation/catalog_page.h"
#include "features/catalog/public/catalog_price_tag_product.h"

namespace marvo {

class ServiceLocator;

// The price-tag dialog of the session for one product; none when the session prints no tags.
[[nodiscard]] PriceTagOpener catalogPriceTagPrinting(ServiceLocator& locator);

}  // namespace marvo
