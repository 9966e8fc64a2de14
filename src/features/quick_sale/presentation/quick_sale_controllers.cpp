#include "features/quick_sale/presentation/quick_sale_controllers.h"

namespace marvo {

void QuickSaleControllers::follow(GroceryLiveSources& live) const {
    cheques->follow(live);
    favourites->follow(live);
}

int QuickSaleControllers::runningHandlers() const {
    return (cheques ? cheques->runningHandlers() : 0) + (favourites ? favourites->runningHandlers() : 0) +
           (clients ? clients->runningHandlers() : 0) + (search ? search->runningHandlers() : 0);
}

QuickSaleControllers linkQuickSaleControllers(std::shared_ptr<GroceryBloc> cheques,
                                              std::shared_ptr<GroceryFavouritesBloc> favourites,
                                              std::shared_ptr<GroceryClientSearchBloc> clients,
                                              std::shared_ptr<GroceryProductSearchBloc> search) {
    favourites->followClosedCheques(cheques->closedCheques());
    cheques->followFavourites(favourites->chosen());
    search->followAddedLines(cheques->addedLines());
    return QuickSaleControllers{std::move(cheques), std::move(favourites), std::move(clients), std::move(search)};
}

}  // namespace marvo
