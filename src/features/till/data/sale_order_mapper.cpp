/*
 * Builds the sale's receipt lines from two sources: parseOrderResponse reads a stored order
 * snapshot, and mapOrderItemToEntity takes order lines that the caller already holds. Neither
 * calls the other, writes to its input or keeps state, so the result depends on the arguments
 * alone. Both carry over the first seller of a line only, and both set an available quantity only
 * when the caller's map has an entry for the line's key. They treat missing values differently:
 * the stored path passes most numbers through normalisedNumber, while the other copies them and
 * fills in only quantity and price.
 */
#include "features/till/data/sale_order_mapper.h"

#include <cmath>
#include <stdexcept>

#include "core/database_sqlite/models/order_snapshot.h"
#include "shared/data/mapper_numbers.h"
#include "shared/domain/order_item_entity.h"

namespace marvo {

namespace {

// A missing value comes out as 0 rather than as absent, and the sign is dropped: -50 gives 50.
std::optional<Num> absNumber(const std::optional<double>& v) { return normalisedNumber(std::abs(v.value_or(0.0))); }

SaleProductEntity productOf(const OrderItemRecord& line) {
    SaleProductEntity p;
    // Set before the early return, so the product has a unit value even when the stored line has
    // no product record; its fields are then blank.
    p.measurementUnit = SaleMeasurementUnitEntity{};
    if (!line.product) return p;
    const auto& r = *line.product;
    p.id = r.id;
    p.name = r.name;
    p.barcode = r.barcode;
    p.sku = r.sku;
    p.freePrice = r.freePrice;
    p.image = r.mainImage;
    p.productTypeId = r.productTypeId;
    p.retailPrice = normalisedNumber(r.retailPrice);
    p.isMarked = r.isMarked;
    if (r.customFields) {
        // The list is created only when the record has one, so "no custom fields stored" stays
        // absent instead of turning into an empty list.
        std::vector<CustomFieldEntity> fields;
        for (const auto& f : *r.customFields)
            fields.push_back(CustomFieldEntity{.customFieldName = f.customFieldName,
                                               .customFieldSystemName = f.customFieldSystemName,
                                               .customFieldId = std::nullopt,
                                               .customFieldValue = f.customFieldValue});
        p.customFields = std::move(fields);
    }
    if (r.measurementUnit) p.measurementUnit = SaleMeasurementUnitEntity{r.measurementUnit->shortName, r.measurementUnit->precision};
    return p;
}

}  // namespace

SaleOrderEntity parseOrderResponse(const OrderSnapshot& snapshot, const std::optional<QHash<QString, Num>>& availableAmounts) {
    SaleOrderEntity order;
    order.orderId = snapshot.id;
    order.orderNumber = snapshot.orderNumber;
    order.orderType = snapshot.orderType;
    // An order stored without a detail is still a valid result: it comes back with its id, number
    // and type and no lines.
    if (!snapshot.orderDetail) return order;
    const auto& detail = *snapshot.orderDetail;
    order.discountUnit = detail.discountUnit;
    order.discountValue = normalisedNumber(detail.discountValue);
    order.totalPrice = normalisedNumber(detail.totalPrice);
    order.customerId = detail.customerId;
    if (!detail.orderItems) return order;
    for (const auto& line : *detail.orderItems) {
        // A missing quantity counts as 0 and drops the line too. This check comes before the
        // product id check, so a dropped line without a product id does not make the whole order
        // fail.
        if (line.measurementValue.value_or(0.0) <= 0) continue;
        // The lookup of the available quantity below dereferences the product id, so it relies on
        // this check.
        if (!line.productId) throw std::invalid_argument("order line without a product id");
        SaleOrderItemEntity item;
        item.id = line.id;
        item.productId = line.productId;
        item.measurementValue = absNumber(line.measurementValue);
        item.returnedMeasurementValue = normalisedNumber(line.returnedMeasurementValue);
        item.price = normalisedNumber(line.price.value_or(0.0));
        // A stored total can be below 0, for instance when the refund on a rewritten line is
        // larger than its sold part: 100 - 150 is stored as -50 and shown as 50.
        item.totalPrice = absNumber(line.totalPrice);
        item.usedWholesalePrice = line.usedWholesalePrice;
        item.discountUnit = line.discountUnit;
        item.freePrice = line.freePrice;
        item.discountPercent = normalisedNumber(line.discountPercent);
        item.markingCodes = line.markingCodes;
        if (availableAmounts) {
            const auto it = availableAmounts->constFind(*line.productId);
            // A product that is not in the map keeps its available quantity unset, which is
            // different from an available quantity of 0.
            if (it != availableAmounts->cend()) item.availableMeasurementValue = *it;
        }
        item.product = productOf(line);
        if (line.sellers && !line.sellers->empty()) {
            const auto& first = line.sellers->front();
            SaleSellerEntity seller;
            seller.id = first.sellerId;
            // Without a nested seller record the line still names its seller by id, with blank
            // names.
            if (first.seller) {
                seller.firstName = first.seller->firstName;
                seller.lastName = first.seller->lastName;
            }
            item.seller = seller;
        }
        order.items.push_back(std::move(item));
    }
    return order;
}

std::vector<SaleOrderItemEntity> mapOrderItemToEntity(const std::vector<OrderItemEntity>& lines,
                                                     const QHash<QString, Num>& availableAmounts, bool isReturnItems) {
    std::vector<SaleOrderItemEntity> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        const auto& p = line.product;
        SaleProductEntity product;
        product.id = p.id;
        product.name = p.name;
        product.sku = p.sku;
        product.barcode = p.barcode;
        product.freePrice = p.freePrice;
        product.image = isReturnItems ? p.mainImageUrl : p.mainImage;
        product.productTypeId = line.productTypeId;
        product.measurementUnit = SaleMeasurementUnitEntity{p.measurementUnit ? p.measurementUnit->shortName : std::nullopt,
                                                            p.measurementUnit ? p.measurementUnit->precision : std::nullopt};
        if (p.customFields) {
            std::vector<CustomFieldEntity> fields;
            for (const auto& f : *p.customFields)
                fields.push_back(CustomFieldEntity{.customFieldName = f.customFieldName,
                                                   .customFieldSystemName = f.customFieldSystemName,
                                                   .customFieldId = std::nullopt,
                                                   .customFieldValue = f.customFieldValue});
            product.customFields = std::move(fields);
        }
        SaleOrderItemEntity item;
        item.id = line.id;
        item.productId = p.id;
        // Missing quantity and price become 0 here, while the total, returned quantity and
        // discount below stay absent when the source has none.
        item.measurementValue = line.measurementValue ? line.measurementValue : std::optional<Num>(Num(0));
        item.returnedMeasurementValue = line.returnedMeasurementValue;
        item.price = line.price ? line.price : std::optional<Num>(Num(0));
        item.totalPrice = line.totalPrice;
        item.usedWholesalePrice = line.usedWholesalePrice;
        item.discountPercent = line.discountPercent;
        item.discountUnit = line.discountUnit;
        item.product = std::move(product);
        if (line.sellers && !line.sellers->empty()) {
            const auto& first = line.sellers->front();
            item.seller = SaleSellerEntity{first.sellerId, first.seller.firstName, first.seller.lastName, first.seller.name};
        }
        // A returned line has a largest quantity of its own (two lines of one product were sold
        // apart); a cart line's comes from the product's stock.
        const QString key = isReturnItems && line.id && !line.id->isEmpty() ? *line.id : p.id.value_or(QString());
        // A line that has neither key is not looked up, so its available quantity stays unset.
        if (!key.isEmpty()) {
            const auto it = availableAmounts.constFind(key);
            if (it != availableAmounts.cend()) item.availableMeasurementValue = *it;
        }
        item.freePrice = line.freePrice;
        item.markingCodes = line.markingCodes;
        // Takes the source price as it is, so unlike item.price it stays absent when the line has
        // no price.
        item.freePriceValue = line.price;
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace marvo
