#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/presentation/bloc.h"
#include "features/quick_sale/presentation/grocery_state.h"
#include "features/till/public/till_lookups.h"

namespace marvo {

// What the client section found for what the cashier typed.
struct GroceryClientSearchState {
    std::vector<CustomerEntity> clientSearchResults;
    GroceryRequestStatus clientSearchStatus = GroceryRequestStatus::initial;
    bool operator==(const GroceryClientSearchState&) const = default;
};

struct GrocerySearchClientEvent { QString query; };
struct GrocerySubmitClientSearchEvent { QString query; };

// The client section's search of the quick sale: the search as the cashier types, and a submitted
// search that finds exactly one customer (GroceryClientFound: the section chooses it for the
// active cheque, whose controller keeps the cheque's customer).
class GroceryClientSearchBloc : public Bloc<GroceryClientSearchState, GroceryClientFound> {
public:
    explicit GroceryClientSearchBloc(TillLookups& lookups, TimerSource& timers = TimerSource::instance());

    // Handlers still running (tests wait for none to be left).
    [[nodiscard]] int runningHandlers() const { return _running; }

private:
    QCoro::Task<> search(GrocerySearchClientEvent event, Emit emit);
    QCoro::Task<> submit(GrocerySubmitClientSearchEvent event, Emit emit);

    TillLookups& _lookups;
    int _running = 0;
};

}  // namespace marvo
