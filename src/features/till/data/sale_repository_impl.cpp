/*
 * Passes each sale operation to the data client, waits for the order as stored afterwards and
 * turns it into the value the sale works with. Most writes end in parseOrderResponse; the two
 * return operations use the local line mapping instead, because they need the lines with a
 * returned quantity. The available amounts a caller passes are never sent to the client and serve
 * the conversion alone. The only state is the shared client, and nothing here catches an
 * exception, so a failed write yields no order value.
 */
#include "features/till/data/sale_repository_impl.h"

#include <cmath>

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/till/data/sale_order_mapper.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {

// A stored return line handed back to the sale: money as a positive amount. `afterChange` leaves
// out what the quantity screen does not use (type, discount value, marking codes, the product's
// type and free-price flag).
OrderItemEntity returnLineEntity(const OrderItemRecord& line, bool afterChange) {
    // Both return operations build their lines here, returnOrder with `afterChange` false and
    // putReturnItem with it true.
    OrderItemEntity e;
    e.id = line.id;
    e.productId = line.productId;
    e.discountUnit = line.discountUnit;
    e.usedWholesalePrice = line.usedWholesalePrice;
    e.freePrice = line.freePrice;
    // A stored total of -150 comes out as 150, and a missing total becomes 0 instead of staying
    // absent.
    e.totalPrice = normalisedNumber(std::abs(line.totalPrice.value_or(0.0)));
    // The two cases use different number conversions for the price, so the branches are not
    // interchangeable.
    e.price = afterChange ? normalisedNumber(line.price) : asNumber(line.price);
    e.discountPercent = normalisedNumber(line.discountPercent);
    e.measurementValue = normalisedNumber(line.measurementValue);
    e.returnedMeasurementValue = normalisedNumber(line.returnedMeasurementValue);
    // After a quantity change these fields stay at their defaults. A caller that still needs
    // marking codes or the discount value has to keep them from the lines returnOrder gave it.
    if (!afterChange) {
        e.productTypeId = line.productTypeId;
        e.discountValue = asNumber(line.discountValue);
        e.markingCodes = line.markingCodes;
    }
    // A line stored without its product leaves `e.product` untouched, so readers must be ready for
    // a line that has only a productId.
    if (line.product) {
        const OrderProductRecord& p = *line.product;
        ProductEntity product;
        product.id = p.id;
        product.name = p.name;
        product.baseName = p.baseName;
        product.barcode = p.barcode;
        product.sku = p.sku;
        product.brandName = p.brandName;
        product.amount = normalisedNumber(p.amount);
        product.giftCardId = p.giftCardId;
        product.giftCardUseType = p.giftCardUseType;
        if (!afterChange) {
            product.productTypeId = p.productTypeId;
            product.freePrice = p.freePrice;
        }
        // Absent custom fields stay absent, while a stored empty list arrives as an empty list.
        if (p.customFields) {
            std::vector<CustomFieldEntity> fields;
            for (const auto& f : *p.customFields)
                fields.push_back(CustomFieldEntity{f.customFieldName, f.customFieldSystemName, f.customFieldId,
                                                   f.customFieldValue});
            product.customFields = std::move(fields);
        }
        // The unit is assigned even when the product has none: the entity then holds a blank unit,
        // so its presence says nothing and its fields have to be checked.
        MeasurementUnitEntity unit;
        if (p.measurementUnit) {
            unit.id = p.measurementUnit->id;
            unit.name = p.measurementUnit->name;
            unit.companyId = p.measurementUnit->companyId;
            unit.shortName = p.measurementUnit->shortName;
            unit.precision = p.measurementUnit->precision;
            unit.isDefault = p.measurementUnit->isDefault;
        }
        product.measurementUnit = unit;
        e.product = std::move(product);
    }
    // The result has exactly one seller entry. With several stored sellers only the first is
    // taken; with none the entry is blank, so a non-empty list does not prove that a seller was
    // set.
    SellersEntity seller;
    if (line.sellers && !line.sellers->empty()) {
        const auto& first = line.sellers->front();
        seller.id = first.id;
        seller.sellerId = first.sellerId;
        // The ids are kept even when the seller's own record is absent; only the names are then
        // empty.
        if (first.seller) {
            seller.seller.name = first.seller->name;
            seller.seller.firstName = first.seller->firstName;
            seller.seller.lastName = first.seller->lastName;
        }
    }
    e.sellers = std::vector<SellersEntity>{seller};
    return e;
}

// Selects the lines really being returned, in stored order. Returned quantities 0, 2 and none give
// just the second line, as a missing quantity counts as 0. An order without detail or lines gives
// an empty list.
std::vector<OrderItemEntity> returnedLines(const OrderSnapshot& order, bool afterChange) {
    std::vector<OrderItemEntity> out;
    if (!order.orderDetail || !order.orderDetail->orderItems) return out;
    for (const auto& line : *order.orderDetail->orderItems)
        if (line.returnedMeasurementValue.value_or(0.0) > 0) out.push_back(returnLineEntity(line, afterChange));
    return out;
}

}  // namespace

// Only id, number and type are copied; everything else keeps the defaults of a new
// SaleOrderEntity, and parseOrderResponse is not involved because the client answers with a
// CreatedOrder, not a snapshot.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) {
    auto orderCreation = _client->createOrder(cashboxId, cashboxHistoryId, shopId);
    const CreatedOrder created = co_await orderCreation;
    SaleOrderEntity order;
    order.orderId = created.orderId;
    order.orderNumber = created.orderNumber;
    order.orderType = created.orderType;
    co_return order;
}

// The request is moved into the client and must not be read afterwards.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addItem(AddItemRequest request, AvailableAmounts availableAmounts) {
    auto itemAdding = _client->addItem(std::move(request));
    const OrderSnapshot written = co_await itemAdding;
    co_return parseOrderResponse(written, availableAmounts);
}

// The client takes the order first, then the old seller, then the new one, the reverse of the
// parameters here. All three are QString, so a swap would compile unnoticed.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                                              AvailableAmounts availableAmounts) {
    auto sellerChange = _client->changeSeller(orderId, oldSellerId, newSellerId);
    const OrderSnapshot written = co_await sellerChange;
    co_return parseOrderResponse(written, availableAmounts);
}

// Customer and order change places between this signature and the client's; both are strings, so
// the compiler can't catch a mix-up.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setCustomer(QString customerId, QString orderId,
                                                             AvailableAmounts availableAmounts) {
    auto customerSetting = _client->setCustomer(orderId, customerId);
    const OrderSnapshot written = co_await customerSetting;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::removeCustomer(QString orderId, AvailableAmounts availableAmounts) {
    auto customerRemoval = _client->removeCustomer(orderId);
    const OrderSnapshot written = co_await customerRemoval;
    co_return parseOrderResponse(written, availableAmounts);
}

// No available amounts are taken here, so the conversion runs without them.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearItems(QString orderId) {
    auto cartClearing = _client->clearItems(orderId);
    const OrderSnapshot written = co_await cartClearing;
    co_return parseOrderResponse(written);
}

// The client expects order, time, comment, unlike the order of the parameters here. The task
// completes without a value: the caller learns that it succeeded but gets no order back.
QCoro::Task<> SaleRepositoryImpl::createPostpone(QString comment, QString orderId, QString time) {
    auto postponing = _client->createPostpone(orderId, time, comment);
    co_await postponing;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::restorePostpone(QString orderId, AvailableAmounts availableAmounts) {
    auto postponeRestoring = _client->restorePostpone(orderId);
    const OrderSnapshot restored = co_await postponeRestoring;
    co_return parseOrderResponse(restored, availableAmounts);
}

// Starts the return and reports it in two views of the same stored lines: entities for those with
// a returned quantity, and the ids of all of them.
QCoro::Task<ReturnOrderResult> SaleRepositoryImpl::returnOrder(QString cashBoxId, std::vector<OrderItemEntity> returnItems,
                                                               QHash<QString, std::vector<QString>> labels,
                                                               QString parentOrderId, QString shopId) {
    auto returnCreation = _client->returnOrder(cashBoxId, std::move(labels), parentOrderId, std::move(returnItems), shopId);
    const OrderSnapshot written = co_await returnCreation;
    ReturnOrderResult result;
    result.order.orderId = written.id;
    result.order.orderNumber = written.orderNumber;
    result.order.orderType = written.orderType;
    result.returnItems = returnedLines(written, false);
    // These ids are not filtered as returnItems is, so the two lists must not be matched by index.
    // Returned quantities 1, 0 and 2 give two items but three ids. A line without an id adds an
    // empty string, which keeps the later ids in their positions.
    if (written.orderDetail && written.orderDetail->orderItems)
        for (const auto& line : *written.orderDetail->orderItems) result.lineIds.push_back(line.id.value_or(QString()));
    co_return result;
}

// `lineId` is the id of a line in the return order, not a product id. The answer lists all lines
// that still have a returned quantity, not just the changed one, so a line stored with quantity 0
// drops out of it.
QCoro::Task<ReturnItemsUpdate> SaleRepositoryImpl::putReturnItem(QString orderId, QString lineId, double amount) {
    auto returnItemWrite = _client->putReturnItem(orderId, lineId, amount);
    const OrderSnapshot written = co_await returnItemWrite;
    ReturnItemsUpdate update;
    update.returnItems = returnedLines(written, true);
    // Without order detail the total stays unset, which a caller can tell apart from a total of
    // zero.
    if (written.orderDetail) update.totalPrice = normalisedNumber(written.orderDetail->totalPrice);
    co_return update;
}

// The order and its lines are moved on, so the sale's new state must come from the returned value.
// That value is converted without available amounts.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::updateOrder(SaleOrderEntity order, QString cashboxHistoryId,
                                                             QString cashboxId, QString cashboxName,
                                                             std::vector<SaleOrderItemEntity> lines, QString shopId,
                                                             QString shopName) {
    auto orderUpdate = _client->updateOrder(std::move(order), cashboxHistoryId, cashboxId, cashboxName, std::move(lines),
                                       shopId, shopName);
    const OrderSnapshot written = co_await orderUpdate;
    co_return parseOrderResponse(written);
}

QCoro::Task<double> SaleRepositoryImpl::getReturnedDebtAmount(QString parentOrderId) {
    auto returnedDebt = _client->getReturnedDebtAmount(parentOrderId);
    const double amount = co_await returnedDebt;
    co_return amount;
}

// Gives back no task, so the caller can't wait for the work or learn its outcome.
void SaleRepositoryImpl::leaveEmptyOrder(QString orderId) { _client->leaveEmptyOrder(std::move(orderId)); }

QCoro::Task<bool> SaleRepositoryImpl::orderExists(QString orderId) {
    auto orderLookup = _client->orderExists(orderId);
    const bool exists = co_await orderLookup;
    co_return exists;
}

// `productId` goes along with the discount here; setTotalDiscount has no such argument and
// concerns the order as a whole.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setDiscount(QString unit, double value, QString orderId,
                                                             AvailableAmounts availableAmounts, QString productId) {
    auto discountSetting = _client->setDiscount(unit, value, orderId, productId);
    const OrderSnapshot written = co_await discountSetting;
    co_return parseOrderResponse(written, availableAmounts);
}

// The arguments are reordered for the client, with `value` moving to the end. `present` and
// `byHand` are both bool, and bool and double convert into each other silently, so check each
// position when either signature changes.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setTotalDiscount(QString unit, double value, bool present, QString orderId,
                                                                  AvailableAmounts availableAmounts, bool byHand) {
    auto totalDiscountSetting = _client->setTotalDiscount(unit, present, orderId, byHand, value);
    const OrderSnapshot written = co_await totalDiscountSetting;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearOrderTotalDiscount(QString orderId, AvailableAmounts availableAmounts) {
    auto totalDiscountClearing = _client->clearOrderTotalDiscount(orderId);
    const OrderSnapshot written = co_await totalDiscountClearing;
    co_return parseOrderResponse(written, availableAmounts);
}

// No check is made here: a refusal comes from the client's task, is rethrown by co_await, and the
// conversion below is then never reached. deletePromoCode behaves the same way.
QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addPromoCode(QString orderId, QString code, AvailableAmounts availableAmounts) {
    auto promoCodeAdding = _client->addPromoCode(orderId, code);
    const OrderSnapshot written = co_await promoCodeAdding;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::deletePromoCode(QString orderId, QString code,
                                                                 AvailableAmounts availableAmounts) {
    auto promoCodeRemoval = _client->deletePromoCode(orderId, code);
    const OrderSnapshot written = co_await promoCodeRemoval;
    co_return parseOrderResponse(written, availableAmounts);
}

// Unlike the other removals this answers with the client's text, handed on unchanged, and takes no
// order id.
QCoro::Task<QString> SaleRepositoryImpl::removeGiftCard(qint64 giftCardId) {
    auto giftCardRemoval = _client->removeGiftCard(giftCardId);
    const QString message = co_await giftCardRemoval;
    co_return message;
}

}  // namespace marvo
