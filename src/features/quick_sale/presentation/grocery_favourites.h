#pragma once

#include <qcoro/qcorotask.h>

#include "features/quick_sale/public/company_bookmark_repository.h"
#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_shared.h"

namespace marvo {

// The favourites grid of the quick sale: its tiles (stored first, then through the server), the
// cashier's additions and edits, an opened category tile with its products, the editor's
// category search, and the hot keys F1 to F12 that sell a tile.
class GroceryFavourites {
public:
    GroceryFavourites(CompanyBookmarkRepository& favourites, GroceryShared& shared) : _favourites(favourites), _shared(shared) {}

    QCoro::Task<> load(GroceryEmit emit);
    QCoro::Task<> add(GroceryAddFavouriteEvent event, GroceryEmit emit);
    QCoro::Task<> applyEdit(GroceryApplyFavouritesEditEvent event, GroceryEmit emit);
    // The back office answers again: favourites refused earlier go back for delivery.
    QCoro::Task<> reconnected(GroceryEmit emit);
    QCoro::Task<> openCategory(GroceryOpenFavoriteCategoryEvent event, GroceryEmit emit);
    static void closeCategory(const GroceryEmit& emit);
    QCoro::Task<> searchCategories(GrocerySearchCategoryEvent event, GroceryEmit emit);
    QCoro::Task<> refreshCategories(GroceryEmit emit);
    // F1 to F12: the favourite at `position`, or the opened category's product there.
    void hotKey(int position, const GroceryState& state);

private:
    QCoro::Task<> refresh(GroceryEmit emit);
    // A favourite product: one unit, or what is left of it when less than one is.
    void addToCart(const SaleProductEntity& product, const GroceryState& state);

    CompanyBookmarkRepository& _favourites;
    GroceryShared& _shared;
};

}  // namespace marvo
