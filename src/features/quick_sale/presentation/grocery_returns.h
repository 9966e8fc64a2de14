#pragma once

#include <qcoro/qcorotask.h>

#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_shared.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"

namespace marvo {

// Returns in the quick sale: a return cheque opened for lines of a paid order (its own return
// order, the parent's payments, debt and QR share), and how much of each returned line goes back.
class GroceryReturns {
public:
    GroceryReturns(TillOrders& orders, TillLookups& lookups, TillReferences& references, GroceryShared& shared)
        : _orders(orders), _lookups(lookups), _references(references), _shared(shared) {}

    QCoro::Task<> createReturn(GroceryCreateReturnEvent event, GroceryEmit emit);
    QCoro::Task<> setQuantity(GroceryReturnQuantityEvent event, GroceryEmit emit);

private:
    // The exchange `returnChequeId` has no returned line left: its new goods go on as a sale
    // cheque over an order of its own, in its place, and the return order goes.
    QCoro::Task<> keepNewGoods(QString returnChequeId, GroceryEmit emit);

    TillOrders& _orders;
    TillLookups& _lookups;
    TillReferences& _references;
    GroceryShared& _shared;
};

// The quick sale's returns as a controller of their own (the rules above), over the cheques'
// state; a return cheque left without lines is closed by the cheques' controller.
class GroceryReturnsBloc : public GroceryChequesPart {
public:
    GroceryReturnsBloc(std::shared_ptr<GroceryBloc> cheques, TillOrders& orders, TillLookups& lookups,
                       TillReferences& references, TimerSource& timers = TimerSource::instance());

private:
    GroceryReturns _returns;
};

}  // namespace marvo
