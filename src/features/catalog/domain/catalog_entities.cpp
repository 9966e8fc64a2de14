#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

namespace {
template <typename Price>
std::optional<double> lowestAbove0(const std::vector<CatalogProductShopPriceEntity>& prices, Price price) {
    std::optional<double> lowest;
    for (const auto& row : prices) {
        const double value = (row.*price).value_or(0);
        if (value > 0 && (!lowest || value < *lowest)) lowest = value;
    }
    return lowest;
}
}  // namespace

double CatalogProductEntity::quantity() const {
    double sum = 0;
    for (const auto& stock : shopMeasurementValues) sum += stock.totalMeasurementValue.value_or(0);
    return sum;
}

std::optional<double> CatalogProductEntity::lowestRetailPrice() const {
    return lowestAbove0(shopPrices, &CatalogProductShopPriceEntity::retailPrice);
}

std::optional<double> CatalogProductEntity::lowestSupplyPrice() const {
    return lowestAbove0(shopPrices, &CatalogProductShopPriceEntity::supplyPrice);
}

std::optional<double> CatalogProductEntity::lowestWholesalePrice() const {
    return lowestAbove0(shopPrices, &CatalogProductShopPriceEntity::wholesalePrice);
}

std::optional<double> CatalogProductEntity::lowestPromoPrice() const {
    return lowestAbove0(shopPrices, &CatalogProductShopPriceEntity::promoPrice);
}

}  // namespace marvo
