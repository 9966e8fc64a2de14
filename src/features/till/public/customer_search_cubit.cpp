#include "features/till/public/customer_search_cubit.h"

#include "core/services/logging/log.h"

namespace marvo {

namespace {

// The page, or nothing when the search failed (logged).
QCoro::Task<std::optional<CustomerSearchPage>> pageOrNothing(CustomerSearchCubit::Search search, QString query, int page) {
    try {
        auto searching = search(query, page);
        CustomerSearchPage found = co_await std::move(searching);
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("CustomerSearchCubit: customer search failed [page=%1]").arg(page), e);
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
    auto searching = pageOrNothing(_search, query, 1);
    const std::optional<CustomerSearchPage> answer = co_await emit.guard(std::move(searching));
    if (asked != _generation) co_return std::nullopt;  // a later search answers instead
    CustomerSearchState next;
    next.name = query.trimmed();
    if (answer) {
        next.matches = answer->customers;
        next.total = answer->total;
        next.page = 1;
    }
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

QCoro::Task<> CustomerSearchCubit::more() {
    const CustomerSearchState& now = state();
    if (now.loadingMore || now.outcome != CustomerSearchOutcome::found || int(now.matches.size()) >= now.total) co_return;
    const quint64 asked = _generation;
    auto emit = emitter();
    CustomerSearchState loading = now;
    loading.loadingMore = true;
    const QString name = loading.name;
    const int page = loading.page + 1;
    emit(std::move(loading));
    auto searching = pageOrNothing(_search, name, page);
    const std::optional<CustomerSearchPage> answer = co_await emit.guard(std::move(searching));
    if (asked != _generation) co_return;  // a newer search holds the list now
    CustomerSearchState next = state();
    next.loadingMore = false;
    if (answer) {
        next.matches.insert(next.matches.end(), answer->customers.begin(), answer->customers.end());
        next.page = page;
        // A page that brings nothing ends the paging even if the count said more.
        next.total = answer->customers.empty() ? int(next.matches.size()) : answer->total;
    }
    emit(std::move(next));
}

void CustomerSearchCubit::clear() {
    ++_generation;
    emit(CustomerSearchState{});
}

}  // namespace marvo
