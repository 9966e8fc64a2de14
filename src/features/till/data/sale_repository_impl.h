#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/public/sale_order_entity.h"
#include "shared/domain/order_item_entity.h"

namespace marvo {

// A return just started: the written order and its lines with a returned quantity.
struct ReturnOrderResult {
    SaleOrderEntity order;
    std::vector<OrderItemEntity> returnItems;
    std::vector<QString> lineIds;  // the line written for each chosen line, in the chosen order
};

// A return after a quantity change: its lines with a returned quantity and its total.
struct ReturnItemsUpdate {
    std::vector<OrderItemEntity> returnItems;
    std::optional<Num> totalPrice;
};

// What the sale controller calls: the data client's writes, each answered as the sale's order
// value (parseOrderResponse of the stored order). Errors pass through unchanged.
class SaleRepositoryImpl {
public:
    using AvailableAmounts = std::optional<QHash<QString, Num>>;

    explicit SaleRepositoryImpl(std::shared_ptr<SaleDbClient> client) : _client(std::move(client)) {}

    QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId);
    QCoro::Task<SaleOrderEntity> addItem(AddItemRequest request, AvailableAmounts availableAmounts);
    QCoro::Task<SaleOrderEntity> changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                              AvailableAmounts availableAmounts);
    QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString orderId, AvailableAmounts availableAmounts);
    QCoro::Task<SaleOrderEntity> removeCustomer(QString orderId, AvailableAmounts availableAmounts);
    QCoro::Task<SaleOrderEntity> clearItems(QString orderId);
    QCoro::Task<> createPostpone(QString comment, QString orderId, QString time);
    QCoro::Task<SaleOrderEntity> restorePostpone(QString orderId, AvailableAmounts availableAmounts);
    QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId);
    // Starts a return of the sold order `parentOrderId` (see SaleDbClient::returnOrder); the lines
    // come back with money as positive amounts.
    QCoro::Task<ReturnOrderResult> returnOrder(QString cashBoxId, std::vector<OrderItemEntity> returnItems,
                                               QHash<QString, std::vector<QString>> labels, QString parentOrderId,
                                               QString shopId);
    // Sets the returned quantity of one line (by the line's id) of a return order.
    QCoro::Task<ReturnItemsUpdate> putReturnItem(QString orderId, QString lineId, double amount);
    // The whole receipt written over the stored order (see SaleDbClient::updateOrder).
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString cashboxHistoryId, QString cashboxId,
                                             QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                             QString shopId, QString shopName);
    QCoro::Task<bool> orderExists(QString orderId);
    void leaveEmptyOrder(QString orderId);

    QCoro::Task<SaleOrderEntity> setDiscount(QString unit, double value, QString orderId, AvailableAmounts availableAmounts,
                                             QString productId);
    QCoro::Task<SaleOrderEntity> setTotalDiscount(QString unit, double value, bool present, QString orderId,
                                                  AvailableAmounts availableAmounts, bool byHand);
    QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString orderId, AvailableAmounts availableAmounts);

    // Not offered: fail with SaleOperationUnavailable.
    QCoro::Task<SaleOrderEntity> addPromoCode(QString orderId, QString code, AvailableAmounts availableAmounts);
    QCoro::Task<SaleOrderEntity> deletePromoCode(QString orderId, QString code, AvailableAmounts availableAmounts);
    QCoro::Task<QString> removeGiftCard(qint64 giftCardId);

private:
    std::shared_ptr<SaleDbClient> _client;
};

}  // namespace marvo
