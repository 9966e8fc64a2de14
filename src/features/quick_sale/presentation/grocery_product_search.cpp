/*
 * Turns typed queries into a list of catalogue products held in the bloc's state. A query event
 * reaches search, which stores the query, has searchCatalogue ask the lookups and puts the answer
 * into the state through the emitter. Added lines come in by a separate subscription, which
 * empties the results without touching the query or the status.
 */
#include "features/quick_sale/presentation/grocery_product_search.h"

#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// Counts a run for as long as its coroutine frame lives: the destructor lowers the count on an
// early return, an exception or a dropped run alike. A copy would lower it twice for one increase,
// so copying is barred.
struct SearchRun {
    explicit SearchRun(int& count) : count(count) { ++count; }
    ~SearchRun() { --count; }
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;
    int& count;
};

}  // namespace

GroceryProductSearchBloc::GroceryProductSearchBloc(TillLookups& lookups, KeyValueStore& settings, TimerSource& timers)
    : Bloc(GroceryProductSearchState{}, timers), _lookups(lookups), _settings(settings) {
    on<GrocerySearchProductEvent>([this](GrocerySearchProductEvent e, Emit emit) { return search(std::move(e), std::move(emit)); },
                                  EventMode::restartableAfterDebounce(std::chrono::milliseconds(300)));
}

void GroceryProductSearchBloc::followAddedLines(const Stream<QString>& added) {
    _added = added.listen([this](const QString&) {
        // With no results held there is nothing to clear, and no new state is emitted.
        if (isClosed() || state().searchItems.empty()) return;
        auto next = state();
        next.searchItems.clear();
        emit(std::move(next));
    });
}

QCoro::Task<> GroceryProductSearchBloc::search(GrocerySearchProductEvent event, Emit emit) {
    const SearchRun running(_running);
    auto next = emit.state();
    if (event.query.isEmpty()) {
        next.searchItems.clear();
        next.searchStatus = GroceryRequestStatus::initial;
        next.searchedQuery.clear();
        emit(std::move(next));
        co_return;
    }
    // The query is emitted before the lookup is awaited, while the previous results are still in
    // the state.
    next.searchedQuery = event.query;
    emit(std::move(next));
    auto searching = emit.track(
        &GroceryProductSearchState::searchStatus, searchCatalogue(100, event.query),
        [](GroceryProductSearchState& s, std::pair<qint64, std::vector<SaleProductEntity>> found) {
            s.searchItems = std::move(found.second);
        },
        [](GroceryProductSearchState& s, const std::exception_ptr&) { s.searchItems.clear(); },
        QStringLiteral("GroceryBloc: product search"));
    co_await std::move(searching);
}

QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> GroceryProductSearchBloc::searchCatalogue(int pageSize,
                                                                                                        QString query) {
    TillProductPage page;
    try {
        auto searching = _lookups.searchProducts(std::move(query), 1, pageSize, _settings.get(QStringLiteral("currentShopId")),
                                                 std::nullopt);
        page = co_await std::move(searching);
    } catch (const std::exception& e) {
        // The page keeps its default value, which search then receives as a normal answer and not
        // through its failure callback.
        Log::e(QStringLiteral("fullTextSearch product error"), e);
    }
    co_return std::pair{page.total, std::move(page.products)};
}

}  // namespace marvo
