/*
 * Turns each sale action into one call on `_client` and answers with an entity or a plain value.
 * Most methods share one path: make the client call, await the order snapshot, then let
 * parseOrderResponse build a SaleOrderEntity from it with the caller's available amounts. The
 * coroutines take their arguments by value, so strings and amounts live in the coroutine frame and
 * stay valid across a suspension. Nothing is caught or retried here, so an exception from the
 * client reaches whoever awaits the method.
 */
#include "features/sale/data/sale_repository_impl.h"

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sale/data/sale_order_mapper.h"

namespace marvo {

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) {
    auto step1 = _client->createOrder(cashboxId, cashboxHistoryId, shopId);
    const CreatedOrder created = co_await step1;
    SaleOrderEntity order;
    // Only the id, the number and the type are filled in, and the other fields keep their
    // defaults: a CreatedOrder is no snapshot and does not go through parseOrderResponse.
    order.orderId = created.orderId;
    order.orderNumber = created.orderNumber;
    order.orderType = created.orderType;
    co_return order;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addItem(AddItemRequest request, AvailableAmounts availableAmounts) {
    auto step2 = _client->addItem(std::move(request));
    const OrderSnapshot written = co_await step2;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                                              AvailableAmounts availableAmounts) {
    // The client takes these in exactly the reverse of this method's order: order, old seller, new
    // seller. All three are QStrings, so a swapped pair would still compile.
    auto step3 = _client->changeSeller(orderId, oldSellerId, newSellerId);
    const OrderSnapshot written = co_await step3;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setCustomer(QString customerId, QString orderId,
                                                             AvailableAmounts availableAmounts) {
    auto step4 = _client->setCustomer(orderId, customerId);
    const OrderSnapshot written = co_await step4;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::removeCustomer(QString orderId, AvailableAmounts availableAmounts) {
    auto step5 = _client->removeCustomer(orderId);
    const OrderSnapshot written = co_await step5;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearItems(QString orderId) {
    auto step6 = _client->clearItems(orderId);
    const OrderSnapshot written = co_await step6;
    // This method takes no available amounts, so the snapshot is mapped without them.
    co_return parseOrderResponse(written);
}

QCoro::Task<> SaleRepositoryImpl::createPostpone(QString comment, QString orderId, QString time) {
    // The comment goes last here though it comes first in the method's own parameters; all three
    // are strings, so the compiler would not notice a mix-up.
    auto step7 = _client->createPostpone(orderId, time, comment);
    // There is no value to return: success is simply this await ending without an exception.
    co_await step7;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::restorePostpone(QString orderId, AvailableAmounts availableAmounts) {
    auto step8 = _client->restorePostpone(orderId);
    const OrderSnapshot restored = co_await step8;
    co_return parseOrderResponse(restored, availableAmounts);
}

QCoro::Task<OrderSnapshot> SaleRepositoryImpl::putReturnItem(QString orderId, QString lineId, double amount) {
    // The snapshot is passed on unmapped, so the caller works with an OrderSnapshot and not with a
    // SaleOrderEntity as elsewhere.
    auto step9 = _client->putReturnItem(orderId, lineId, amount);
    auto written = co_await step9;
    co_return written;
}

QCoro::Task<double> SaleRepositoryImpl::getReturnedDebtAmount(QString parentOrderId) {
    auto step10 = _client->getReturnedDebtAmount(parentOrderId);
    const double amount = co_await step10;
    co_return amount;
}

QCoro::Task<bool> SaleRepositoryImpl::orderExists(QString orderId) {
    auto step11 = _client->orderExists(orderId);
    const bool exists = co_await step11;
    co_return exists;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setDiscount(QString unit, double value, QString orderId,
                                                             AvailableAmounts availableAmounts, QString productId) {
    auto step12 = _client->setDiscount(unit, value, orderId, productId);
    const OrderSnapshot written = co_await step12;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setTotalDiscount(QString unit, double value, bool present, QString orderId,
                                                                  AvailableAmounts availableAmounts, bool byHand) {
    // `value` moves from second place to last. Bools and doubles convert to each other silently,
    // so check the order against the client when either signature changes.
    auto step13 = _client->setTotalDiscount(unit, present, orderId, byHand, value);
    const OrderSnapshot written = co_await step13;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearOrderTotalDiscount(QString orderId, AvailableAmounts availableAmounts) {
    auto step14 = _client->clearOrderTotalDiscount(orderId);
    const OrderSnapshot written = co_await step14;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addPromoCode(QString orderId, QString code, AvailableAmounts availableAmounts) {
    auto step15 = _client->addPromoCode(orderId, code);
    const OrderSnapshot written = co_await step15;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::deletePromoCode(QString orderId, QString code,
                                                                 AvailableAmounts availableAmounts) {
    auto step16 = _client->deletePromoCode(orderId, code);
    const OrderSnapshot written = co_await step16;
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<QString> SaleRepositoryImpl::removeGiftCard(qint64 giftCardId) {
    // The card is named by its id alone and no order comes back, so the client's message is handed
    // on as it is.
    auto step17 = _client->removeGiftCard(giftCardId);
    const QString message = co_await step17;
    co_return message;
}

}  // namespace marvo
