/*
 * Shows the favourites grid and stores changes to it. A load shows the cached list first if
 * nothing has been shown yet, then replaces it with the remote read. An added favourite or a
 * finished edit is written first, then shown from the cache, and a queued load event follows. The
 * reads all pass through showFavourites, whose answer tells the caller whether to go on.
 */
#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

namespace {

// Reads the favourites from `source` and shows them; a failed read keeps the grid as it is and
// answers false.
QCoro::Task<bool> showFavourites(CompanyBookmarkRepository& store, FavoritesSource source, GroceryBloc::Emit emit) {
    auto reading = attempt(store.getFavorites(source));
    const Attempt<std::vector<GroceryFavorite>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("getBookmarkedProducts failed"), read.failure);
        co_return false;
    }
    // The copy is taken after the read, so emits made during the wait are kept.
    auto next = emit.state();
    // Product tiles are also collected separately. From product A, category B and product C,
    // bookmarkedProducts receives A and C while favorites keeps all three tiles.
    next.bookmarkedProducts.clear();
    for (const auto& tile : *read.value)
        if (tile.type == GroceryFavorite::Type::product && tile.product) next.bookmarkedProducts.push_back(*tile.product);
    next.favorites = *read.value;
    // From now on _loadFavourites skips the cache and goes straight to the remote read.
    next.favoritesLoaded = true;
    emit(std::move(next));
    co_return true;
}

}  // namespace

void GroceryBloc::registerFavouriteHandlers() {
    on<GroceryLoadFavouritesEvent>([this](GroceryLoadFavouritesEvent, Emit emit) { return _loadFavourites(std::move(emit)); },
                                   EventMode::restartable);
    on<GroceryAddFavouriteEvent>([this](GroceryAddFavouriteEvent e, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
        auto adding = attempt(_favourites.addFavorite(e.product.id.value_or(QString()), e.product.image, e.product.name));
        const Attempt<void> added = co_await emit.guard(std::move(adding));
        if (added.failure) {
            Log::e(QStringLiteral("GroceryBloc: adding the favourite failed"), added.failure);
            co_return;
        }
        sendAnalytics("clear_bookmarked_products", "add");
        // Reached only when the write succeeded; a failed one has returned above with the grid
        // unchanged.
        auto refreshing = _refreshFavourites(emit);
        co_await std::move(refreshing);
    });
    on<GroceryApplyFavouritesEditEvent>([this](GroceryApplyFavouritesEditEvent e, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
        // The edited list and the keys to delete go to the repository in one call, so one failure
        // check covers both.
        auto replacing = attempt(_favourites.replaceFavorites(e.favorites, e.deletableKeys));
        const Attempt<void> replaced = co_await emit.guard(std::move(replacing));
        if (replaced.failure) {
            Log::e(QStringLiteral("GroceryBloc: storing the edited favourites failed"), replaced.failure);
            co_return;
        }
        sendAnalytics("clear_bookmarked_products", "change");
        auto refreshing = _refreshFavourites(emit);
        co_await std::move(refreshing);
    });
}

QCoro::Task<> GroceryBloc::_refreshFavourites(Emit emit) {
    auto showing = showFavourites(_favourites, FavoritesSource::cache, emit);
    // When the cache cannot be read, no load is queued and the grid stays as it was.
    if (!co_await std::move(showing)) co_return;
    add(GroceryLoadFavouritesEvent{});  // delivers the change and brings the merged list
}

QCoro::Task<> GroceryBloc::_loadFavourites(Emit emit) {
    const Running running(_running);
    if (!emit.state().favoritesLoaded) {
        auto showing = showFavourites(_favourites, FavoritesSource::cache, emit);
        // A failed first read from the cache ends the load before the remote source is asked.
        if (!co_await std::move(showing)) co_return;
    }
    auto showing = showFavourites(_favourites, FavoritesSource::remote, emit);
    // The answer is not needed: showFavourites has logged a failure, and the list already shown
    // remains.
    co_await std::move(showing);
}

}  // namespace marvo
