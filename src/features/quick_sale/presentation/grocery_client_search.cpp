/*
 * Looks up customers in two ways. Each typed query runs a search whose results and status are kept
 * in the state, while a submitted query leaves the state alone and only sends an effect when it
 * finds one customer. Both handlers hold a CountedRun while they run, which is what
 * runningHandlers reports.
 */
#include "features/quick_sale/presentation/grocery_client_search.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// Counts down in the destructor, so an early co_return, an exception or a coroutine dropped while
// waiting lowers the count as well. A copy would count down twice for one count up, hence no
// copying.
struct CountedRun {
    explicit CountedRun(int& count) : count(count) { ++count; }
    ~CountedRun() { --count; }
    CountedRun(const CountedRun&) = delete;
    CountedRun& operator=(const CountedRun&) = delete;
    int& count;
};

}  // namespace

GroceryClientSearchBloc::GroceryClientSearchBloc(TillLookups& lookups, TimerSource& timers)
    : Bloc(GroceryClientSearchState{}, timers), _lookups(lookups) {
    on<GrocerySearchClientEvent>([this](GrocerySearchClientEvent e, Emit emit) { return search(std::move(e), std::move(emit)); },
                                 EventMode::restartable);
    on<GrocerySubmitClientSearchEvent>(
        [this](GrocerySubmitClientSearchEvent e, Emit emit) { return submit(std::move(e), std::move(emit)); });
}

QCoro::Task<> GroceryClientSearchBloc::search(GrocerySearchClientEvent event, Emit emit) {
    const CountedRun running(_running);
    // An emptied field drops the old results without asking the lookup.
    if (event.query.isEmpty()) {
        auto next = emit.state();
        next.clientSearchResults.clear();
        next.clientSearchStatus = GroceryRequestStatus::initial;
        emit(std::move(next));
        co_return;
    }
    auto searching = emit.track(
        &GroceryClientSearchState::clientSearchStatus, _lookups.searchCustomers(event.query),
        [](GroceryClientSearchState& s, std::vector<CustomerEntity> found) { s.clientSearchResults = std::move(found); },
        [](GroceryClientSearchState& s, const std::exception_ptr&) { s.clientSearchResults.clear(); },
        QStringLiteral("GroceryBloc: client search"));
    co_await std::move(searching);
}

QCoro::Task<> GroceryClientSearchBloc::submit(GrocerySubmitClientSearchEvent event, Emit emit) {
    const CountedRun running(_running);
    auto searching = attempt(_lookups.searchCustomers(event.query));
    const Attempt<std::vector<CustomerEntity>> found = co_await emit.guard(std::move(searching));
    // A failed lookup is only logged; the cashier's typed results and their status stay as they
    // were.
    if (found.failure) {
        Log::e(QStringLiteral("GroceryBloc: client search failed"), found.failure);
        co_return;
    }
    // No match, or two and more, sends nothing.
    if (found.value->size() == 1) emit.effect(GroceryClientFound{found.value->front()});
}

}  // namespace marvo
