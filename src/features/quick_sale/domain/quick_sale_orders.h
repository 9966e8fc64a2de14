#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include <map>
#include <optional>

#include "features/till/public/sale_order_entity.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"

namespace marvo {

// The open local orders behind the quick sale's cheques.
class QuickSaleOrders {
public:
    virtual ~QuickSaleOrders() = default;
    // A new open order (type "SALE", unpaid, no lines) with the next number.
    virtual QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString historyId, QString shopId) = 0;
    virtual QCoro::Task<bool> orderExists(QString orderId) = 0;
    // What became of a cheque's order: still open for the cheque, parked (postponed: it is
    // continued from the postponed list, never as the cheque it left), paid (its sale is done),
    // or gone.
    enum class ChequeOrder { open, parked, paid, gone };
    virtual QCoro::Task<ChequeOrder> chequeOrder(QString orderId) = 0;
    // Removes the order when it is still open: unpaid and not parked. Paid and parked orders
    // stay; an order that is gone is no failure.
    virtual QCoro::Task<> deleteOpenOrder(QString orderId) = 0;
    // The whole receipt written over the open order; answers the written order.
    virtual QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                     QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                     QString shopId, QString shopName) = 0;

    // Parks the open order: comment and time stored, its quantities moved to inactive stock.
    virtual QCoro::Task<> createPostpone(QString comment, QString orderId, QString time) = 0;
    // Writes the local return order of the chosen lines of `parentId` (labels: marking codes by
    // product) under `cashboxId`; answers it with its lines as cheque lines.
    struct ReturnWritten {
        QString orderId;
        QString orderNumber;
        std::vector<SaleOrderItemEntity> lines;
    };
    virtual QCoro::Task<ReturnWritten> returnOrder(QString cashboxId, std::vector<OrderItemEntity> items,
                                                   std::map<QString, std::vector<QString>> labels, QString parentId,
                                                   QString shopId) = 0;
    // The debt of `parentId` that paid returns already gave back.
    virtual QCoro::Task<double> returnedDebtAmount(QString parentId) = 0;
    virtual QCoro::Task<std::optional<CustomerEntity>> customer(QString customerId) = 0;
    // The customer's debts as the payment screen shows them (count, active sum, the last one).
    virtual QCoro::Task<CustomerDebtEntity> customerDebt(QString customerId) = 0;
    // A stored order's lines as cheque lines, one per product in the order of first appearance.
    [[nodiscard]] virtual std::vector<SaleOrderItemEntity> chequeLinesOf(const std::vector<OrderItemEntity>& items) const = 0;
};

}  // namespace marvo
