/*
 * Wires the controllers together and fans calls out to them. Linking builds the three that work on
 * the shared cheques, joins streams between controllers and returns the bundle. `follow` then
 * connects the live sources, and a product sheet's answer is split into events for two
 * controllers.
 */
#include "features/quick_sale/presentation/quick_sale_controllers.h"

#include "features/quick_sale/domain/grocery_live_sources.h"

namespace marvo {

// Unlike `runningHandlers`, this tests no pointer: the four controllers it calls must be set.
void QuickSaleControllers::follow(GroceryLiveSources& live) const {
    cheques->follow(live);
    lines->followKeys(live.keys());
    discounts->follow(live);
    favourites->follow(live);
}

int QuickSaleControllers::runningHandlers() const {
    // The lines', discounts' and returns' handlers are counted with the cheques' (they share them).
    return (cheques ? cheques->runningHandlers() : 0) + (favourites ? favourites->runningHandlers() : 0) +
           (clients ? clients->runningHandlers() : 0) + (search ? search->runningHandlers() : 0);
}

void QuickSaleControllers::applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId,
                                                   const QString& lineId) const {
    // A free price above 0 wins and the discount is not sent: with freePrice 500 and discount 10,
    // only the free price event goes out. At 0 the discount event is sent, even for a discount of
    // 0.
    if (result.freePrice > 0) {
        discounts->add(GroceryFreePriceEvent{chequeId, lineId, result.freePrice});
    } else {
        discounts->add(GroceryLineDiscountEvent{chequeId, lineId, result.discount, result.discountType});
    }
    lines->add(GroceryUpdateQuantityEvent{chequeId, lineId, result.quantity, result.isSumInput, result.enteredSum, std::nullopt});
}

QuickSaleControllers linkQuickSaleControllers(std::shared_ptr<GroceryBloc> cheques, QuickSaleTill till,
                                              std::shared_ptr<GroceryFavouritesBloc> favourites,
                                              std::shared_ptr<GroceryClientSearchBloc> clients,
                                              std::shared_ptr<GroceryProductSearchBloc> search) {
    auto lines = std::make_shared<GroceryLinesBloc>(cheques, till.lookups, till.references);
    auto discounts = std::make_shared<GroceryDiscountsBloc>(cheques, till.lookups);
    auto returns = std::make_shared<GroceryReturnsBloc>(cheques, till.orders, till.lookups, till.references);
    favourites->followClosedCheques(cheques->closedCheques());
    lines->followFavourites(favourites->chosen());
    search->followAddedLines(cheques->addedLines());
    // The pointers are moved only here, since the steps above still use `cheques`, `favourites`
    // and `search`, none of which may be null.
    return QuickSaleControllers{std::move(cheques), std::move(lines), std::move(discounts), std::move(returns),
                                std::move(favourites), std::move(clients), std::move(search)};
}

}  // namespace marvo
