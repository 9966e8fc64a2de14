#include "features/quick_sale/presentation/grocery_favourites.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_helpers.h"

namespace marvo {

namespace {

// Reads the favourites from `source` and shows them; a failed read keeps the grid as it is and
// answers false.
QCoro::Task<bool> showFavourites(CompanyBookmarkRepository& store, FavoritesSource source, GroceryEmit emit) {
    auto reading = attempt(store.getFavorites(source));
    const Attempt<std::vector<GroceryFavorite>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("getBookmarkedProducts failed"), read.failure);
        co_return false;
    }
    auto next = emit.state();
    next.bookmarkedProducts.clear();
    for (const auto& tile : *read.value)
        if (tile.type == GroceryFavorite::Type::product && tile.product) next.bookmarkedProducts.push_back(*tile.product);
    next.favorites = *read.value;
    next.favoritesLoaded = true;
    emit(std::move(next));
    co_return true;
}

}  // namespace

QCoro::Task<> GroceryFavourites::load(GroceryEmit emit) {
    const auto running = _shared.running();
    if (!emit.state().favoritesLoaded) {
        auto showing = showFavourites(_favourites, FavoritesSource::cache, emit);
        if (!co_await std::move(showing)) co_return;
    }
    auto showing = showFavourites(_favourites, FavoritesSource::remote, emit);
    co_await std::move(showing);
}

QCoro::Task<> GroceryFavourites::refresh(GroceryEmit emit) {
    auto showing = showFavourites(_favourites, FavoritesSource::cache, emit);
    if (!co_await std::move(showing)) co_return;
    _shared.send(GroceryLoadFavouritesEvent{});  // delivers the change and brings the merged list
}

QCoro::Task<> GroceryFavourites::add(GroceryAddFavouriteEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    auto adding =
        attempt(_favourites.addFavorite(event.product.id.value_or(QString()), event.product.image, event.product.name));
    const Attempt<void> added = co_await emit.guard(std::move(adding));
    if (added.failure) {
        Log::e(QStringLiteral("GroceryBloc: adding the favourite failed"), added.failure);
        co_return;
    }
    _shared.sendAnalytics("clear_bookmarked_products", "add");
    auto refreshing = refresh(emit);
    co_await std::move(refreshing);
}

QCoro::Task<> GroceryFavourites::applyEdit(GroceryApplyFavouritesEditEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    auto replacing = attempt(_favourites.replaceFavorites(event.favorites, event.deletableKeys));
    const Attempt<void> replaced = co_await emit.guard(std::move(replacing));
    if (replaced.failure) {
        Log::e(QStringLiteral("GroceryBloc: storing the edited favourites failed"), replaced.failure);
        co_return;
    }
    _shared.sendAnalytics("clear_bookmarked_products", "change");
    auto refreshing = refresh(emit);
    co_await std::move(refreshing);
}

QCoro::Task<> GroceryFavourites::reconnected(GroceryEmit emit) {
    const auto running = _shared.running();
    auto retrying = attempt(_favourites.retryFailed());
    const Attempt<void> retried = co_await emit.guard(std::move(retrying));
    if (retried.failure) {
        Log::e(QStringLiteral("GroceryBloc: putting refused favourites back failed"), retried.failure);
        co_return;
    }
    _shared.send(GroceryLoadFavouritesEvent{});
}

QCoro::Task<> GroceryFavourites::openCategory(GroceryOpenFavoriteCategoryEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    auto next = emit.state();
    next.selectedFavoriteCategory = event.category;
    emit(std::move(next));
    // A failed read shows the category empty. A newer category supersedes this handler; a
    // category closed meanwhile keeps the grid as it is.
    auto reading = valueOrNothing(_favourites.getCategoryProducts(event.category.id),
                                  QStringLiteral("GroceryBloc: reading the category's products"));
    auto loading = emit.track(&GroceryState::categoryProductsStatus, std::move(reading),
                              [category = event.category](GroceryState& s, std::optional<std::vector<SaleProductEntity>> products) {
                                  if (s.selectedFavoriteCategory != category) return;
                                  s.categoryProducts = products.value_or(std::vector<SaleProductEntity>{});
                              });
    co_await std::move(loading);
    if (!emit.state().selectedFavoriteCategory) closeCategory(emit);  // closed while it loaded
}

void GroceryFavourites::closeCategory(const GroceryEmit& emit) {
    auto next = emit.state();
    next.selectedFavoriteCategory.reset();
    next.categoryProducts.clear();
    next.categoryProductsStatus = GroceryRequestStatus::initial;
    emit(std::move(next));
}

QCoro::Task<> GroceryFavourites::searchCategories(GrocerySearchCategoryEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    auto next = emit.state();
    if (event.query.isEmpty()) {
        next.categorySearchResults.clear();
        next.categorySearchStatus = GroceryRequestStatus::initial;
        next.categorySearchedQuery.clear();
        emit(std::move(next));
        co_return;
    }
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

QCoro::Task<> GroceryFavourites::refreshCategories(GroceryEmit emit) {
    const auto running = _shared.running();
    if (auto* live = _shared.live()) {
        auto syncing = attempt(live->runInboundSync(QStringLiteral("categories")));
        const Attempt<GrocerySyncOutcome> synced = co_await emit.guard(std::move(syncing));
        // Its outcome is not examined: the categories stored are searched again either way.
        if (synced.failure) Log::w(QStringLiteral("GroceryBloc: the categories synchronisation failed"));
    }
    const QString query = emit.state().categorySearchedQuery;
    if (!query.isEmpty()) _shared.send(GrocerySearchCategoryEvent{query});
}

void GroceryFavourites::addToCart(const SaleProductEntity& product, const GroceryState& state) {
    const double stock = valueOf(product.totalActiveMeasurementValue);
    const double quantity = grocery_helpers::favouriteQuantity(product, stock, _shared.allowNegativeBalance());
    const auto line = grocery_stock::toCartLine(product, stock, quantity, state.wholeSaleEnabled);
    _shared.send(GroceryAddProductEvent{line, true, std::nullopt, std::nullopt});
}

void GroceryFavourites::hotKey(int position, const GroceryState& state) {
    const auto at = static_cast<std::size_t>(position);
    if (state.selectedFavoriteCategory) {
        if (at < state.categoryProducts.size()) addToCart(state.categoryProducts[at], state);
        return;
    }
    if (at >= state.favorites.size()) return;
    const auto& tile = state.favorites[at];
    if (tile.type == GroceryFavorite::Type::category && tile.category) {
        _shared.send(GroceryOpenFavoriteCategoryEvent{*tile.category});
    } else if (tile.product) {
        addToCart(*tile.product, state);
    }
}

}  // namespace marvo
