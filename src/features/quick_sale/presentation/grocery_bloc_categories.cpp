// The favourites grid's category side: an opened category tile with its products, and the
// category search of the favourites editor.
#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

// Typed searches wait 300 ms and restart on a newer query, and a refresh restarts on a newer
// refresh. Opening a tile has no such mode; _openCategory itself checks whether its category is
// still the selected one.
void GroceryBloc::registerCategoryHandlers() {
    on<GroceryOpenFavoriteCategoryEvent>(
        [this](GroceryOpenFavoriteCategoryEvent e, Emit emit) { return _openCategory(std::move(e), std::move(emit)); });
    on<GroceryCloseFavoriteCategoryEvent>([](GroceryCloseFavoriteCategoryEvent, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        // Clearing the selection also makes an _openCategory still waiting for its products drop
        // them, because its comparison after the await no longer matches.
        next.selectedFavoriteCategory.reset();
        next.categoryProducts.clear();
        next.categoryProductsStatus = GroceryRequestStatus::initial;
        emit(std::move(next));
        co_return;
    });
    on<GrocerySearchCategoryEvent>(
        [this](GrocerySearchCategoryEvent e, Emit emit) { return _searchCategories(std::move(e), std::move(emit)); },
        EventMode::restartableAfterDebounce(std::chrono::milliseconds(300)));
    on<GroceryRefreshCategoriesEvent>([this](GroceryRefreshCategoriesEvent, Emit emit) { return _refreshCategories(std::move(emit)); },
                                      EventMode::restartable);
}

QCoro::Task<> GroceryBloc::_openCategory(GroceryOpenFavoriteCategoryEvent event, Emit emit) {
    const Running running(_running);
    auto next = emit.state();
    // The selection is emitted before the read starts, so the tile opens at once and the check
    // after the await has something to compare with.
    next.selectedFavoriteCategory = event.category;
    next.categoryProductsStatus = GroceryRequestStatus::inProgress;
    emit(std::move(next));
    auto reading = attempt(_favourites.getCategoryProducts(event.category.id));
    const Attempt<std::vector<SaleProductEntity>> products = co_await emit.guard(std::move(reading));
    // A category closed or replaced meanwhile keeps what the newer choice shows.
    if (emit.state().selectedFavoriteCategory != event.category) co_return;
    // The state is copied afresh because other handlers may have emitted during the await;
    // building on the earlier copy would undo their changes.
    auto done = emit.state();
    // The first emit left the previous category's products in place, so a failed read must put an
    // empty list here or they would appear under the new tile.
    done.categoryProducts = products.failure ? std::vector<SaleProductEntity>{} : *products.value;
    done.categoryProductsStatus = GroceryRequestStatus::success;
    emit(std::move(done));
}

QCoro::Task<> GroceryBloc::_searchCategories(GrocerySearchCategoryEvent event, Emit emit) {
    const Running running(_running);
    auto next = emit.state();
    // An empty query resets results, status and remembered query without asking the repository.
    // Blanks are not trimmed, so a query of spaces is still searched.
    if (event.query.isEmpty()) {
        next.categorySearchResults.clear();
        next.categorySearchStatus = GroceryRequestStatus::initial;
        next.categorySearchedQuery.clear();
        emit(std::move(next));
        co_return;
    }
    // Remembered before the search runs, so _refreshCategories can repeat the query even when this
    // search fails.
    next.categorySearchedQuery = event.query;
    emit(std::move(next));
    // A failure keeps the results shown before.
    auto searching = emit.track(
        &GroceryState::categorySearchStatus, _favourites.searchCategories(event.query),
        [](GroceryState& s, std::vector<GroceryCategoryEntity> found) { s.categorySearchResults = std::move(found); },
        [](GroceryState&, const std::exception_ptr& error) { Log::e(QStringLiteral("searchGroceryCategory failed"), LogError(error)); },
        QStringLiteral("GroceryBloc: category search"));
    co_await std::move(searching);
}

QCoro::Task<> GroceryBloc::_refreshCategories(Emit emit) {
    const Running running(_running);
    // _live stays unset until follow() is called; without it the synchronisation is skipped and
    // the stored categories are searched directly.
    if (_live) {
        auto syncing = attempt(_live->runInboundSync(QStringLiteral("categories")));
        const Attempt<GrocerySyncOutcome> synced = co_await emit.guard(std::move(syncing));
        // Its outcome is not examined: the categories stored are searched again either way.
        if (synced.failure) Log::w(QStringLiteral("GroceryBloc: the categories synchronisation failed"));
    }
    // Read after the synchronisation, so a query typed while it ran is the one repeated. An empty
    // query means there are no results to renew.
    const QString query = emit.state().categorySearchedQuery;
    if (!query.isEmpty()) add(GrocerySearchCategoryEvent{query});
}

}  // namespace marvo
