/*
 * Turns a product and a shortage into the update that raises stock, and picks the identifier and
 * name out of a create-option answer. The update copies the product's card, then writes one
 * shipment line per known stock line, adding one for the order's shop if it had none. Helpers
 * reduce empty text to null and find a shop's supply price.
 */
#include "core/network/clients/products/product_requests.h"

namespace marvo::products {

namespace {
// Merges null and empty text into null, so callers have one case to test.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The maximum supply price of the first currency price of the product's price in `shopId`.
std::optional<Num> supplyPriceIn(const ProductDto& product, const std::optional<QString>& shopId) {
    if (!product.shopPrices) return std::nullopt;
    // The first entry for the shop decides. If it has no currency prices the result is null, and
    // later entries are not tried.
    for (const auto& price : *product.shopPrices) {
        if (price.shopId != shopId) continue;
        if (!price.currencyPrices || price.currencyPrices->empty()) return std::nullopt;
        return price.currencyPrices->front().maxSupplyPrice;
    }
    return std::nullopt;
}
}  // namespace

std::optional<QString> CreateOptionResponse::createdId() const {
    if (data) {
        // An empty nested id falls through to the top-level one: data.id "" with id "7" gives "7".
        // The local id hides the member only inside this if.
        if (auto id = nonEmpty(data->id)) return id;
    }
    return nonEmpty(id);
}

std::optional<QString> CreateOptionResponse::createdName() const { return data ? nonEmpty(data->name) : std::nullopt; }

UpdateProductRequest UpdateProductRequest::raisingStockFor(const ProductDto& product, const QString& orderShopId,
                                                           Num missingQuantity) {
    UpdateProductRequest r;
    r.id = product.id;
    r.barcode = product.barcode;
    r.brandId = product.brandId;
    // Null categories leave the ids null; categories that all lack an id give an empty list
    // instead.
    if (product.categories) {
        std::vector<QString> ids;
        for (const auto& category : *product.categories)
            if (category.id) ids.push_back(*category.id);
        r.categoryIds = std::move(ids);
    }
    r.companyId = product.companyId;
    r.description = product.description;
    r.images = product.images;
    r.isMarked = product.isMarked;
    r.isVariative = product.isVariative;
    r.freePrice = product.freePrice;
    r.measurementType = product.measurementType;
    if (product.measurementUnit) r.measurementUnitId = product.measurementUnit->id;
    r.name = product.name;
    r.productTypeId = product.productTypeId;
    r.retailPrice = product.retailPrice;
    r.setProducts = product.setProducts;
    r.shopPrices = product.shopPrices;
    r.sku = product.sku;
    r.supplierIds = product.supplierIds;
    r.supplyPrice = product.supplyPrice;

    bool orderShopListed = false;
    if (product.shopMeasurementValues) {
        for (const auto& stock : *product.shopMeasurementValues) {
            const bool orderShop = stock.shopId == orderShopId;
            orderShopListed = orderShopListed || orderShop;
            // With 3 missing, a shop holding 5 active gets measurementValue 3 and quantity 5 if it
            // is the order's shop, otherwise 0 and 5. The initialisers must follow the member
            // order of ShipmentsDto.
            r.shipments.push_back(ShipmentsDto{
                .hasTrigger = stock.hasTrigger,
                .measurementValue = orderShop ? missingQuantity : Num(0),
                .shopId = stock.shopId,
                .supplyPrice = supplyPriceIn(product, stock.shopId),
                .quantity = stock.totalActiveMeasurementValue,
                .smallLeftMeasurementValue = stock.smallLeftMeasurementValue,
            });
        }
    }
    // Without a stock line for the order's shop the update would change nothing and the order
    // would be refused again: add that line with no stock yet.
    if (!orderShopListed) {
        r.shipments.push_back(ShipmentsDto{
            .hasTrigger = false,
            .measurementValue = missingQuantity,
            .shopId = orderShopId,
            .supplyPrice = supplyPriceIn(product, orderShopId),
            .quantity = Num(0),
            .smallLeftMeasurementValue = Num(0),
        });
    }
    return r;
}

}  // namespace marvo::products
