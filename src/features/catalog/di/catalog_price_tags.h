#pragma once

#include "features/catalog/presentation/catalog_page.h"
#include "features/price_tags/domain/entities/price_tag_entities.h"

namespace marvo {

class ServiceLocator;

// The product as a price tag shows it: its names and codes, categories, and per shop its prices
// (the first promotion's discount with them) and stock, each shop once, in the product's order.
[[nodiscard]] PriceTagProductEntity toPriceTagProduct(const CatalogProductEntity& product);

// The price-tag dialog of the session for one product; none when the session prints no tags.
[[nodiscard]] PriceTagOpener catalogPriceTagPrinting(ServiceLocator& locator);

}  // namespace marvo
