#pragma once

#include <qcoro/qcorotask.h>

#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_shared.h"
#include "features/till/public/till_lookups.h"

namespace marvo {

// The client section of the quick sale: the search as the cashier types, a submitted search that
// finds exactly one customer, and the active cheque's customer.
class GroceryClientSearch {
public:
    GroceryClientSearch(TillLookups& lookups, GroceryShared& shared) : _lookups(lookups), _shared(shared) {}

    QCoro::Task<> search(GrocerySearchClientEvent event, GroceryEmit emit);
    QCoro::Task<> submit(GrocerySubmitClientSearchEvent event, GroceryEmit emit);
    static void add(const GroceryAddClientEvent& event, const GroceryEmit& emit);
    static void remove(const GroceryRemoveClientEvent& event, const GroceryEmit& emit);

private:
    TillLookups& _lookups;
    GroceryShared& _shared;
};

}  // namespace marvo
