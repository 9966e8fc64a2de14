#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

// Returns and postponing in the sale: a return (or exchange) opened for lines of a paid order,
// how much of each returned line goes back, parking the order and taking a parked one up again.
class SaleReturns {
public:
    using Emit = SaleEmit;

    // `startSale`: the cart's start of a sale, run again once an order is parked.
    using StartSale = std::function<QCoro::Task<>(StartSaleEvent, Emit)>;
    SaleReturns(SaleShared& shared, StartSale startSale);

    QCoro::Task<> returnOrder(ReturnOrderEvent event, Emit emit);
    void clearReturn(const Emit& emit);
    QCoro::Task<> putReturnItem(PutReturnItemEvent event, Emit emit);
    QCoro::Task<> createPostpone(CreatePostponeEvent event, Emit emit);
    QCoro::Task<> setPostponeOrder(SetPostponeOrder event, Emit emit);

private:
    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> openReturn(ReturnOrderEvent event, Emit emit);
    QCoro::Task<> writeReturnItem(PutReturnItemEvent event, Emit emit);
    [[nodiscard]] bool canExchangeReturnItems(const std::vector<SaleOrderItemEntity>& lines, const OrderEntity& parent);

    SaleShared& _shared;
    TillOrders& _orders;
    TillReferences& _references;
    QHash<QString, Num>& _availableAmounts;
    StartSale _startSale;
};

}  // namespace marvo
