#include "features/sale/presentation/customer_search/customer_search_cubit.h"

#include "core/services/logging/log.h"

namespace marvo {

namespace {

// The matches, or nothing when the search failed (logged).
QCoro::Task<std::optional<std::vector<CustomerEntity>>> matchesOrNothing(CustomerSearchCubit::Search search, QString query) {
    try {
        auto searching = search(query);
        std::vector<CustomerEntity> found = co_await std::move(searching);
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("CustomerSearchCubit: customer search failed"), e);
    }
    co_return std::nullopt;
}

}  // namespace

CustomerSearchCubit::CustomerSearchCubit(Search search, bool createsCustomers)
    : Cubit(CustomerSearchState{}), _search(std::move(search)), _createsCustomers(createsCustomers) {}

QCoro::Task<std::optional<CustomerEntity>> CustomerSearchCubit::search(QString query, bool submitted) {
    const quint64 asked = ++_generation;
    auto emit = emitter();
    if (query.trimmed().isEmpty()) {
        emit(CustomerSearchState{});
        co_return std::nullopt;
    }
    auto searching = matchesOrNothing(_search, query);
    const std::optional<std::vector<CustomerEntity>> answer = co_await emit.guard(std::move(searching));
    if (asked != _generation) co_return std::nullopt;  // a later search answers instead
    CustomerSearchState next;
    next.name = query.trimmed();
    next.matches = answer.value_or(std::vector<CustomerEntity>{});
    next.outcome = !answer                ? CustomerSearchOutcome::failed
                   : next.matches.empty() ? CustomerSearchOutcome::nothingFound
                                          : CustomerSearchOutcome::found;
    if (submitted && next.matches.size() == 1) {
        // Enter with exactly one match takes it.
        emit(CustomerSearchState{});
        co_return next.matches.front();
    }
    // The first row creates a customer with the typed name (also when the search failed).
    next.offersCreate = _createsCustomers && !submitted;
    emit(std::move(next));
    co_return std::nullopt;
}

void CustomerSearchCubit::clear() { emit(CustomerSearchState{}); }

}  // namespace marvo
