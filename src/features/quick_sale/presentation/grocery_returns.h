#pragma once

#include <qcoro/qcorotask.h>

#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_shared.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"

namespace marvo {

class GroceryChequeBook;

// Returns in the quick sale: a return cheque opened for lines of a paid order (its own return
// order, the parent's payments, debt and QR share), and how much of each returned line goes back.
class GroceryReturns {
public:
    GroceryReturns(TillOrders& orders, TillReferences& references, GroceryChequeBook& chequeBook, GroceryShared& shared)
        : _orders(orders), _references(references), _chequeBook(chequeBook), _shared(shared) {}

    QCoro::Task<> createReturn(GroceryCreateReturnEvent event, GroceryEmit emit);
    QCoro::Task<> setQuantity(GroceryReturnQuantityEvent event, GroceryEmit emit);

private:
    // The exchange `returnChequeId` has no returned line left: its new goods go on as a sale
    // cheque over an order of its own, in its place, and the return order goes.
    QCoro::Task<> keepNewGoods(QString returnChequeId, GroceryEmit emit);

    TillOrders& _orders;
    TillReferences& _references;
    GroceryChequeBook& _chequeBook;
    GroceryShared& _shared;
};

}  // namespace marvo
