#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

namespace {

void putFavourites(GroceryState& state, std::vector<GroceryFavorite> tiles) {
    state.bookmarkedProducts.clear();
    for (const auto& tile : tiles)
        if (tile.type == GroceryFavorite::Type::product && tile.product) state.bookmarkedProducts.push_back(*tile.product);
    state.favorites = std::move(tiles);
    state.favoritesLoaded = true;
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
        auto refreshing = _refreshFavourites(emit);
        co_await std::move(refreshing);
    });
    on<GroceryApplyFavouritesEditEvent>([this](GroceryApplyFavouritesEditEvent e, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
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
    auto reading = attempt(_favourites.getFavorites(FavoritesSource::cache));
    const Attempt<std::vector<GroceryFavorite>> cached = co_await emit.guard(std::move(reading));
    if (cached.failure) {
        Log::e(QStringLiteral("getBookmarkedProducts failed"), cached.failure);
        co_return;
    }
    auto next = emit.state();
    putFavourites(next, *cached.value);
    emit(std::move(next));
    add(GroceryLoadFavouritesEvent{});  // delivers the change and brings the merged list
}

QCoro::Task<> GroceryBloc::_loadFavourites(Emit emit) {
    const Running running(_running);
    if (!emit.state().favoritesLoaded) {
        auto reading = attempt(_favourites.getFavorites(FavoritesSource::cache));
        const Attempt<std::vector<GroceryFavorite>> cached = co_await emit.guard(std::move(reading));
        if (cached.failure) {
            Log::e(QStringLiteral("getBookmarkedProducts failed"), cached.failure);
            co_return;
        }
        auto next = emit.state();
        putFavourites(next, *cached.value);
        emit(std::move(next));
    }
    auto reading = attempt(_favourites.getFavorites(FavoritesSource::remote));
    const Attempt<std::vector<GroceryFavorite>> remote = co_await emit.guard(std::move(reading));
    if (remote.failure) {
        Log::e(QStringLiteral("getBookmarkedProducts failed"), remote.failure);
        co_return;
    }
    auto next = emit.state();
    putFavourites(next, *remote.value);
    emit(std::move(next));
}

}  // namespace marvo
