#include "features/quick_sale/presentation/grocery_client_search.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

void setClient(const GroceryEmit& emit, const CustomerEntity& client) {
    const auto* cheque = emit.state().activeCheque();
    if (!cheque) return;
    auto next = emit.state();
    ChequeChange change;
    change.customer = client;
    next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
    next.selectedItemIndex = 0;
    emit(std::move(next));
}

}  // namespace

QCoro::Task<> GroceryClientSearch::search(GrocerySearchClientEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    if (event.query.isEmpty()) {
        auto next = emit.state();
        next.clientSearchResults.clear();
        next.clientSearchStatus = GroceryRequestStatus::initial;
        emit(std::move(next));
        co_return;
    }
    auto searching = emit.track(
        &GroceryState::clientSearchStatus, _lookups.searchCustomers(event.query),
        [](GroceryState& s, std::vector<CustomerEntity> found) { s.clientSearchResults = std::move(found); },
        [](GroceryState& s, const std::exception_ptr&) { s.clientSearchResults.clear(); },
        QStringLiteral("GroceryBloc: client search"));
    co_await std::move(searching);
}

QCoro::Task<> GroceryClientSearch::submit(GrocerySubmitClientSearchEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    auto searching = attempt(_lookups.searchCustomers(event.query));
    const Attempt<std::vector<CustomerEntity>> found = co_await emit.guard(std::move(searching));
    if (found.failure) {
        Log::e(QStringLiteral("GroceryBloc: client search failed"), found.failure);
        co_return;
    }
    if (found.value->size() == 1) emit.effect(GroceryClientFound{found.value->front()});
}

void GroceryClientSearch::add(const GroceryAddClientEvent& event, const GroceryEmit& emit) { setClient(emit, event.client); }

void GroceryClientSearch::remove(const GroceryRemoveClientEvent& event, const GroceryEmit& emit) {
    const auto index = emit.state().chequeIndexOf(event.chequeId);
    if (!index || static_cast<int>(*index) != emit.state().activeChequeIndex) return;
    setClient(emit, CustomerEntity{});
}

}  // namespace marvo
