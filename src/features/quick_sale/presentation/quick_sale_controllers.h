#pragma once

#include <memory>

#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_client_search.h"
#include "features/quick_sale/presentation/grocery_favourites.h"
#include "features/quick_sale/presentation/grocery_product_search.h"

namespace marvo {

class GroceryLiveSources;

// The quick sale's controllers, each over a state of its own, as the page composes them: the
// cheques with their lines, the favourites, the client search and the product search. What one
// needs of another passes as a stream: the favourites reload after each closed cheque, the
// products their hot keys choose go into the active cheque, and a line added clears the product
// search's results. None reads another's state.
struct QuickSaleControllers {
    std::shared_ptr<GroceryBloc> cheques;
    std::shared_ptr<GroceryFavouritesBloc> favourites;
    std::shared_ptr<GroceryClientSearchBloc> clients;
    std::shared_ptr<GroceryProductSearchBloc> search;

    // Follows `live` with each controller that needs it.
    void follow(GroceryLiveSources& live) const;
    // Handlers still running, and states or effects still waiting for their saved form, over all.
    [[nodiscard]] int runningHandlers() const;
};

// Ties the controllers together (see QuickSaleControllers) and bundles them.
[[nodiscard]] QuickSaleControllers linkQuickSaleControllers(std::shared_ptr<GroceryBloc> cheques,
                                                            std::shared_ptr<GroceryFavouritesBloc> favourites,
                                                            std::shared_ptr<GroceryClientSearchBloc> clients,
                                                            std::shared_ptr<GroceryProductSearchBloc> search);

}  // namespace marvo
