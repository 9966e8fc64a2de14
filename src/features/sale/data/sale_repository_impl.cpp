#include "features/sale/data/sale_repository_impl.h"

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sale/data/sale_order_mapper.h"

namespace marvo {

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) {
    const CreatedOrder created = co_await _client->createOrder(cashboxId, cashboxHistoryId, shopId);
    SaleOrderEntity order;
    order.orderId = created.orderId;
    order.orderNumber = created.orderNumber;
    order.orderType = created.orderType;
    co_return order;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addItem(AddItemRequest request, AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->addItem(std::move(request));
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                                              AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->changeSeller(orderId, oldSellerId, newSellerId);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setCustomer(QString customerId, QString orderId,
                                                             AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->setCustomer(orderId, customerId);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::removeCustomer(QString orderId, AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->removeCustomer(orderId);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearItems(QString orderId) {
    const OrderSnapshot written = co_await _client->clearItems(orderId);
    co_return parseOrderResponse(written);
}

QCoro::Task<> SaleRepositoryImpl::createPostpone(QString comment, QString orderId, QString time) {
    co_await _client->createPostpone(orderId, time, comment);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::restorePostpone(QString orderId, AvailableAmounts availableAmounts) {
    const OrderSnapshot restored = co_await _client->restorePostpone(orderId);
    co_return parseOrderResponse(restored, availableAmounts);
}

QCoro::Task<OrderSnapshot> SaleRepositoryImpl::putReturnItem(QString orderId, QString lineId, double amount) {
    auto written = co_await _client->putReturnItem(orderId, lineId, amount);
    co_return written;
}

QCoro::Task<double> SaleRepositoryImpl::getReturnedDebtAmount(QString parentOrderId) {
    const double amount = co_await _client->getReturnedDebtAmount(parentOrderId);
    co_return amount;
}

QCoro::Task<bool> SaleRepositoryImpl::orderExists(QString orderId) {
    const bool exists = co_await _client->orderExists(orderId);
    co_return exists;
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setDiscount(QString unit, double value, QString orderId,
                                                             AvailableAmounts availableAmounts, QString productId) {
    const OrderSnapshot written = co_await _client->setDiscount(unit, value, orderId, productId);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::setTotalDiscount(QString unit, double value, bool present, QString orderId,
                                                                  AvailableAmounts availableAmounts, bool byHand) {
    const OrderSnapshot written = co_await _client->setTotalDiscount(unit, present, orderId, byHand, value);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::clearOrderTotalDiscount(QString orderId, AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->clearOrderTotalDiscount(orderId);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::addPromoCode(QString orderId, QString code, AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->addPromoCode(orderId, code);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<SaleOrderEntity> SaleRepositoryImpl::deletePromoCode(QString orderId, QString code,
                                                                 AvailableAmounts availableAmounts) {
    const OrderSnapshot written = co_await _client->deletePromoCode(orderId, code);
    co_return parseOrderResponse(written, availableAmounts);
}

QCoro::Task<QString> SaleRepositoryImpl::removeGiftCard(qint64 giftCardId) {
    const QString message = co_await _client->removeGiftCard(giftCardId);
    co_return message;
}

}  // namespace marvo
