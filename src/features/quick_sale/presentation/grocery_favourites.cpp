/*
 * Handlers here read or write the favourites through the repository and publish the result as a
 * new state. A stored addition or edit shows the stored rows first and then queues a load event,
 * which reads through the server; a reconnection queues the same event. Key presses arrive from
 * the live sources, become events and end either in an opened category or in a product sent on the
 * chosen stream. Until follow() has been called there are no keys, no analytics and no category
 * synchronisation.
 */
#include "features/quick_sale/presentation/grocery_favourites.h"

#include <Qt>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_helpers.h"

namespace marvo {

namespace {

using FavouritesEmit = Emitter<GroceryFavouritesState>;

// Reads the favourites from `source` and shows them; a failed read keeps the grid as it is and
// answers false.
QCoro::Task<bool> showFavourites(CompanyBookmarkRepository& store, FavoritesSource source, FavouritesEmit emit) {
    auto reading = attempt(store.getFavorites(source));
    const Attempt<std::vector<GroceryFavorite>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("getBookmarkedProducts failed"), read.failure);
        co_return false;
    }
    // The state is copied only after the wait, so what other handlers changed during the read is
    // not overwritten.
    auto next = emit.state();
    // Product tiles alone are gathered here, so positions differ from the grid: tiles A, category,
    // B give A, B, while F3 still means B at position 2 of `favorites`.
    next.bookmarkedProducts.clear();
    for (const auto& tile : *read.value)
        if (tile.type == GroceryFavorite::Type::product && tile.product) next.bookmarkedProducts.push_back(*tile.product);
    next.favorites = *read.value;
    // An empty list counts as loaded too; from then on load() skips the stored rows.
    next.favoritesLoaded = true;
    emit(std::move(next));
    co_return true;
}

}  // namespace

GroceryFavouritesBloc::GroceryFavouritesBloc(CompanyBookmarkRepository& favourites, KeyValueStore& settings, TimerSource& timers)
    : Bloc(GroceryFavouritesState{}, timers), _favourites(favourites), _settings(settings) {
    // A newer load replaces one still running, so several cheques closed in a row do not leave
    // older reads to finish over newer ones.
    on<GroceryLoadFavouritesEvent>([this](GroceryLoadFavouritesEvent, Emit emit) { return load(std::move(emit)); },
                                   EventMode::restartable);
    on<GroceryAddFavouriteEvent>(
        [this](GroceryAddFavouriteEvent e, Emit emit) { return addFavourite(std::move(e), std::move(emit)); });
    on<GroceryApplyFavouritesEditEvent>(
        [this](GroceryApplyFavouritesEditEvent e, Emit emit) { return applyEdit(std::move(e), std::move(emit)); });
    on<GroceryConnectedEvent>([this](GroceryConnectedEvent, Emit emit) { return reconnected(std::move(emit)); });
    on<GroceryOpenFavoriteCategoryEvent>(
        [this](GroceryOpenFavoriteCategoryEvent e, Emit emit) { return openCategory(std::move(e), std::move(emit)); },
        EventMode::restartable);
    on<GroceryCloseFavoriteCategoryEvent>([](GroceryCloseFavoriteCategoryEvent, Emit emit) -> QCoro::Task<> {
        closeCategory(emit);
        co_return;
    });
    on<GrocerySearchCategoryEvent>(
        [this](GrocerySearchCategoryEvent e, Emit emit) { return searchCategories(std::move(e), std::move(emit)); },
        EventMode::restartableAfterDebounce(std::chrono::milliseconds(300)));
    on<GroceryRefreshCategoriesEvent>([this](GroceryRefreshCategoriesEvent, Emit emit) { return refreshCategories(std::move(emit)); },
                                      EventMode::restartable);
    // Key codes F1 to F12 become positions 0 to 11, so F3 gives 2. The range is tested again here
    // because the event can also be added without passing follow().
    on<GroceryFavouriteKeyEvent>([this](GroceryFavouriteKeyEvent e, Emit emit) -> QCoro::Task<> {
        // Keys belong to whatever covers the cart while a sheet, dialog or layer is open.
        if (!emit.state().layerOpen && e.key >= Qt::Key_F1 && e.key <= Qt::Key_F12) hotKey(e.key - Qt::Key_F1, emit.state());
        co_return;
    });
}

// The listeners capture `this`, so they are cancelled before the members they use are destroyed.
GroceryFavouritesBloc::~GroceryFavouritesBloc() {
    for (auto& s : _subscriptions) s.cancel();
}

// Keeps the address of `live`, which must therefore outlive the controller. Calling this twice
// would subscribe twice, and one key press would then be handled two times.
void GroceryFavouritesBloc::follow(GroceryLiveSources& live) {
    _live = &live;
    // The streams carry different types, so each is moved into a type-erased shared pointer and
    // lives as long as its subscription's owner.
    auto keep = [this](auto stream, auto handler) {
        _subscriptions.push_back(stream.listen(std::move(handler)));
        _streams.push_back(std::make_shared<decltype(stream)>(std::move(stream)));
    };
    // Other keys are dropped here, before they cost an event.
    keep(live.keys(), [this](int key) {
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) add(GroceryFavouriteKeyEvent{key});
    });
    // The covered state is the controller's own fact: folded into its state as it changes.
    keep(live.layerOpen(), [this](bool open) {
        auto next = state();
        next.layerOpen = open;
        emit(std::move(next));
    });
    keep(live.connectivity(), [this](bool connected) {
        if (connected) add(GroceryConnectedEvent{});
    });
}

// The cheque's id is not used: whichever cheque closed, the whole grid is read again.
void GroceryFavouritesBloc::followClosedCheques(const Stream<QString>& closed) {
    _subscriptions.push_back(closed.listen([this](const QString&) { add(GroceryLoadFavouritesEvent{}); }));
}

void GroceryFavouritesBloc::sendAnalytics(const char* event, const char* subEvent) const {
    if (_live) _live->sendAnalytics(QString::fromLatin1(event), QString::fromLatin1(subEvent));
}

QCoro::Task<> GroceryFavouritesBloc::load(Emit emit) {
    // The counter lives in the coroutine's frame, so it goes down on every way out, early returns
    // included.
    const Running running(_running);
    // Only the first load shows stored rows. If that read fails the load ends there, and
    // `favoritesLoaded` stays false, so the next load begins with the stored rows again.
    if (!emit.state().favoritesLoaded) {
        auto showing = showFavourites(_favourites, FavoritesSource::cache, emit);
        if (!co_await std::move(showing)) co_return;
    }
    auto showing = showFavourites(_favourites, FavoritesSource::remote, emit);
    co_await std::move(showing);
}

// Shared by addFavourite() and applyEdit(), after their write succeeded. The reload is queued as
// an event instead of calling load(), so it falls under the restartable rule and replaces a load
// already under way.
QCoro::Task<> GroceryFavouritesBloc::refresh(Emit emit) {
    auto showing = showFavourites(_favourites, FavoritesSource::cache, emit);
    if (!co_await std::move(showing)) co_return;
    add(GroceryLoadFavouritesEvent{});  // delivers the change and brings the merged list
}

QCoro::Task<> GroceryFavouritesBloc::addFavourite(GroceryAddFavouriteEvent event, Emit emit) {
    const Running running(_running);
    auto adding =
        attempt(_favourites.addFavorite(event.product.id.value_or(QString()), event.product.image, event.product.name));
    const Attempt<void> added = co_await emit.guard(std::move(adding));
    // A failed write leaves the grid untouched and sends no analytics, since nothing was changed.
    if (added.failure) {
        Log::e(QStringLiteral("GroceryBloc: adding the favourite failed"), added.failure);
        co_return;
    }
    sendAnalytics("clear_bookmarked_products", "add");
    auto refreshing = refresh(emit);
    co_await std::move(refreshing);
}

QCoro::Task<> GroceryFavouritesBloc::applyEdit(GroceryApplyFavouritesEditEvent event, Emit emit) {
    const Running running(_running);
    auto replacing = attempt(_favourites.replaceFavorites(event.favorites, event.deletableKeys));
    const Attempt<void> replaced = co_await emit.guard(std::move(replacing));
    if (replaced.failure) {
        Log::e(QStringLiteral("GroceryBloc: storing the edited favourites failed"), replaced.failure);
        co_return;
    }
    sendAnalytics("clear_bookmarked_products", "change");
    auto refreshing = refresh(emit);
    co_await std::move(refreshing);
}

QCoro::Task<> GroceryFavouritesBloc::reconnected(Emit emit) {
    const Running running(_running);
    auto retrying = attempt(_favourites.retryFailed());
    const Attempt<void> retried = co_await emit.guard(std::move(retrying));
    if (retried.failure) {
        Log::e(QStringLiteral("GroceryBloc: putting refused favourites back failed"), retried.failure);
        co_return;
    }
    // Reached when the retry itself did not fail, whether or not there was anything to put back.
    add(GroceryLoadFavouritesEvent{});
}

QCoro::Task<> GroceryFavouritesBloc::openCategory(GroceryOpenFavoriteCategoryEvent event, Emit emit) {
    const Running running(_running);
    // The category is shown as opened before its products are read, so closing it during the read
    // can be noticed afterwards.
    auto next = emit.state();
    next.selectedFavoriteCategory = event.category;
    emit(std::move(next));
    // A failed read shows the category empty. A newer category supersedes this handler; a
    // category closed meanwhile keeps the grid as it is.
    auto reading = valueOrNothing(_favourites.getCategoryProducts(event.category.id),
                                  QStringLiteral("GroceryBloc: reading the category's products"));
    // The callback compares the category again because the state may have moved on during the
    // read; products of a category no longer selected are dropped.
    auto loading = emit.track(&GroceryFavouritesState::categoryProductsStatus, std::move(reading),
                              [category = event.category](GroceryFavouritesState& s,
                                                          std::optional<std::vector<SaleProductEntity>> products) {
                                  if (s.selectedFavoriteCategory != category) return;
                                  s.categoryProducts = products.value_or(std::vector<SaleProductEntity>{});
                              });
    co_await std::move(loading);
    // Even when the callback drops the products, the tracked status has changed; closing again
    // returns it to initial.
    if (!emit.state().selectedFavoriteCategory) closeCategory(emit);  // closed while it loaded
}

// Selection, products and status are reset together in one emit, so no listener sees a closed
// category with products left over. Repeating it changes nothing.
void GroceryFavouritesBloc::closeCategory(const Emit& emit) {
    auto next = emit.state();
    next.selectedFavoriteCategory.reset();
    next.categoryProducts.clear();
    next.categoryProductsStatus = GroceryRequestStatus::initial;
    emit(std::move(next));
}

QCoro::Task<> GroceryFavouritesBloc::searchCategories(GrocerySearchCategoryEvent event, Emit emit) {
    const Running running(_running);
    auto next = emit.state();
    // An emptied search box asks the repository nothing and clears the earlier results.
    if (event.query.isEmpty()) {
        next.categorySearchResults.clear();
        next.categorySearchStatus = GroceryRequestStatus::initial;
        next.categorySearchedQuery.clear();
        emit(std::move(next));
        co_return;
    }
    // The query is stored before the search starts, so refreshCategories() can repeat it even
    // after a failed search.
    next.categorySearchedQuery = event.query;
    emit(std::move(next));
    // A failure keeps the results shown before.
    auto searching = emit.track(
        &GroceryFavouritesState::categorySearchStatus, _favourites.searchCategories(event.query),
        [](GroceryFavouritesState& s, std::vector<GroceryCategoryEntity> found) { s.categorySearchResults = std::move(found); },
        [](GroceryFavouritesState&, const std::exception_ptr& error) {
            Log::e(QStringLiteral("searchGroceryCategory failed"), LogError(error));
        },
        QStringLiteral("GroceryBloc: category search"));
    co_await std::move(searching);
}

QCoro::Task<> GroceryFavouritesBloc::refreshCategories(Emit emit) {
    const Running running(_running);
    if (_live) {
        auto syncing = attempt(_live->runInboundSync(QStringLiteral("categories")));
        const Attempt<GrocerySyncOutcome> synced = co_await emit.guard(std::move(syncing));
        // Its outcome is not examined: the categories stored are searched again either way.
        if (synced.failure) Log::w(QStringLiteral("GroceryBloc: the categories synchronisation failed"));
    }
    // Read after the synchronisation, so a query changed in the meantime is the one repeated. The
    // repeat goes through the search event and waits out its delay; with no query there is nothing
    // to repeat.
    const QString query = emit.state().categorySearchedQuery;
    if (!query.isEmpty()) add(GrocerySearchCategoryEvent{query});
}

// Announces the product without touching a cheque. With a stock of 0.4 and negative stock not
// allowed the quantity is 0.4; with a stock of 5 it is 1. A missing setting counts as not allowed.
void GroceryFavouritesBloc::choose(const SaleProductEntity& product) {
    const double stock = valueOf(product.totalActiveMeasurementValue);
    const bool negativeAllowed = _settings.getBool(QStringLiteral("allowNegativeBalance")).value_or(false);
    _chosen.add(GroceryFavouriteChosen{product, stock, grocery_helpers::favouriteQuantity(product, stock, negativeAllowed)});
}

void GroceryFavouritesBloc::hotKey(int position, const GroceryFavouritesState& state) {
    const auto at = static_cast<std::size_t>(position);
    // An opened category takes over all twelve keys: with three products in it, F5 (position 4)
    // does nothing and does not fall back to the grid.
    if (state.selectedFavoriteCategory) {
        if (at < state.categoryProducts.size()) choose(state.categoryProducts[at]);
        return;
    }
    if (at >= state.favorites.size()) return;
    const auto& tile = state.favorites[at];
    // A category tile is opened through its event, so a category still loading is superseded as it
    // would be by a tap.
    if (tile.type == GroceryFavorite::Type::category && tile.category) {
        add(GroceryOpenFavoriteCategoryEvent{*tile.category});
    } else if (tile.product) {
        choose(*tile.product);
    }
}

}  // namespace marvo
