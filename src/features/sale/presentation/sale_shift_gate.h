#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

class SaleCart;

// The cash-shift gate of a sale: the signed-in user, the cashbox's shift, this device's place in
// it, the join when it has none, and the order to sell on; and the leave. It runs inside the sale
// controller's handlers, with their emitter: each step keeps its own status in the sale's state
// (the gate on the screen shows them) and the next step is chosen from what the last one left.
class SaleShiftGate {
public:
    using Emit = SaleEmit;

    SaleShiftGate(SaleShared& shared, SaleCart& cart);

    // The start of the sale, step by step (with a cashbox to join, from the join).
    QCoro::Task<> startSale(StartSaleEvent event, Emit emit);
    // The steps, each also an event of its own (the shift page's join, a reload of the user).
    QCoro::Task<> getUserSelf(GetUserSelfEvent event, Emit emit);
    QCoro::Task<> getCashboxStatus(GetCashboxStatus event, Emit emit);
    QCoro::Task<> getHistoryDevice(GetHistoryDevice event, Emit emit);
    QCoro::Task<> joinCashboxShift(JoinCashboxShift event, Emit emit);
    QCoro::Task<> exitCashboxShift(ExitCashboxShift event, Emit emit);
    QCoro::Task<> getCashBoxes(GetCashBoxesEvent event, Emit emit);

private:
    QCoro::Task<> startFromShiftStatus(bool orderOpened, Emit emit);
    QCoro::Task<> joinThenSell(QString cashboxId, Emit emit);
    // Opens the order to sell on; `always` also when the sale has one.
    QCoro::Task<> openOrder(bool always, Emit emit);
    QCoro::Task<> bindCurrentCashbox(QString cashboxId, Emit emit);
    // The join's steps after the request (its confirmation, the shift's status, what is stored);
    // a refused join is told at once, anything that failed is thrown.
    QCoro::Task<> joinSteps(JoinCashboxShift event, Emit emit);
    void joinFailed(const Emit& emit, const QString& message);
    QCoro::Task<> readCashBoxes(GetCashBoxesEvent event, Emit emit);

    SaleShared& _shared;
    SaleCart& _cart;
};

}  // namespace marvo
