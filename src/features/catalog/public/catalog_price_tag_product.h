#pragma once

#include "features/price_tags/public/price_tag_entities.h"

namespace marvo {

struct CatalogProductEntity;
class ProductSnapshot;

// The product as a price tag shows it: its names and codes, categories, and per shop its prices
// (the first promotion's discount with them) and stock, each shop once, in the product's order.
[[nodiscard]] PriceTagProductEntity toPriceTagProduct(const CatalogProductEntity& product);
// The same for a stored product, as the catalogue reads it.
[[nodiscard]] PriceTagProductEntity priceTagProductOf(const ProductSnapshot& product);

}  // namespace marvo
