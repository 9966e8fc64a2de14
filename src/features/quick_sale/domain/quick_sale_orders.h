#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "features/sale/public/sale_order_entity.h"

namespace marvo {

// The open local orders behind the quick sale's cheques.
class QuickSaleOrders {
public:
    virtual ~QuickSaleOrders() = default;
    // A new open order (type "SALE", unpaid, no lines) with the next number.
    virtual QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString historyId, QString shopId) = 0;
    virtual QCoro::Task<bool> orderExists(QString orderId) = 0;
    // Removes the order when it is still open: unpaid and not postponed. Paid and postponed
    // orders stay; an order that is gone is no failure.
    virtual QCoro::Task<> deleteOpenOrder(QString orderId) = 0;
    // The whole receipt written over the open order; answers the written order.
    virtual QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                     QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                     QString shopId, QString shopName) = 0;
};

}  // namespace marvo
