#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/quick_sale/public/company_bookmark_repository.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

class GroceryLiveSources;
class KeyValueStore;

// The favourites grid, in grid order, and the products of its product tiles; the opened category
// tile with its products; the editor's category search.
struct GroceryFavouritesState {
    std::vector<GroceryFavorite> favorites;
    std::vector<SaleProductEntity> bookmarkedProducts;
    bool favoritesLoaded = false;
    // The opened category tile and its products, sold most recently first.
    std::optional<GroceryCategoryEntity> selectedFavoriteCategory;
    std::vector<SaleProductEntity> categoryProducts;
    GroceryRequestStatus categoryProductsStatus = GroceryRequestStatus::initial;
    std::vector<GroceryCategoryEntity> categorySearchResults;
    GroceryRequestStatus categorySearchStatus = GroceryRequestStatus::initial;
    QString categorySearchedQuery;
    // A sheet, dialog or other layer covers the quick sale: the hot keys are not the grid's.
    bool layerOpen = false;
    bool operator==(const GroceryFavouritesState&) const = default;
};

// A favourite product chosen by its hot key: one unit, or what is left of it when less than one
// is; the cheques' controller puts it into the active cheque.
struct GroceryFavouriteChosen {
    SaleProductEntity product;
    double stock = 0;
    double quantity = 1;
};

// Reloads the favourites grid: from the stored rows first when none is loaded, then through the server.
struct GroceryLoadFavouritesEvent {};
struct GroceryAddFavouriteEvent { SaleProductEntity product; };
struct GroceryApplyFavouritesEditEvent {
    std::vector<GroceryFavorite> favorites;
    std::set<QString> deletableKeys;
};
struct GroceryOpenFavoriteCategoryEvent { GroceryCategoryEntity category; };
struct GroceryCloseFavoriteCategoryEvent {};
// Waits 300 ms; a newer one replaces it.
struct GrocerySearchCategoryEvent { QString query; };
// Brings the categories from the back office, then searches the shown query again.
struct GroceryRefreshCategoriesEvent {};
// The back office can be reached again: favourites refused earlier go back for delivery, then the
// grid is read through the server.
struct GroceryConnectedEvent {};
// A hardware key (Qt::Key): F1 to F12 sell the tile at their position, or open its category.
struct GroceryFavouriteKeyEvent { int key = 0; };

// The favourites of the quick sale: its tiles (stored first, then through the server), the
// cashier's additions and edits, an opened category tile with its products, the editor's
// category search, and the hot keys F1 to F12 that sell a tile.
class GroceryFavouritesBloc : public Bloc<GroceryFavouritesState> {
public:
    // `settings` tells whether the stock may go below zero (how much of a favourite a key sells).
    GroceryFavouritesBloc(CompanyBookmarkRepository& favourites, KeyValueStore& settings,
                          TimerSource& timers = TimerSource::instance());
    ~GroceryFavouritesBloc() override;

    // Follows `live` until the controller closes: the keys, the covered state and the connection;
    // the categories are synchronised through it.
    void follow(GroceryLiveSources& live);
    // Reloads the grid after each cheque `closed` tells of (a sale changes the stock it shows).
    void followClosedCheques(const Stream<QString>& closed);
    // The favourite products the hot keys chose, for the cheques.
    [[nodiscard]] Stream<GroceryFavouriteChosen> chosen() const { return _chosen; }

    // Handlers still running (tests wait for none to be left).
    [[nodiscard]] int runningHandlers() const { return _running; }

private:
    struct Running {
        explicit Running(int& count) : count(count) { ++count; }
        ~Running() { --count; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        int& count;
    };
    QCoro::Task<> load(Emit emit);
    QCoro::Task<> addFavourite(GroceryAddFavouriteEvent event, Emit emit);
    QCoro::Task<> applyEdit(GroceryApplyFavouritesEditEvent event, Emit emit);
    QCoro::Task<> reconnected(Emit emit);
    QCoro::Task<> openCategory(GroceryOpenFavoriteCategoryEvent event, Emit emit);
    static void closeCategory(const Emit& emit);
    QCoro::Task<> searchCategories(GrocerySearchCategoryEvent event, Emit emit);
    QCoro::Task<> refreshCategories(Emit emit);
    QCoro::Task<> refresh(Emit emit);
    // F1 to F12: the favourite at `position`, or the opened category's product there.
    void hotKey(int position, const GroceryFavouritesState& state);
    void choose(const SaleProductEntity& product);
    void sendAnalytics(const char* event, const char* subEvent) const;

    CompanyBookmarkRepository& _favourites;
    KeyValueStore& _settings;
    GroceryLiveSources* _live = nullptr;
    Stream<GroceryFavouriteChosen> _chosen;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;  // the streams of _subscriptions
    int _running = 0;
};

}  // namespace marvo
