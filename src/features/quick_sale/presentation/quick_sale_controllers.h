#pragma once

#include <memory>

#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_client_search.h"
#include "features/quick_sale/presentation/grocery_discounts.h"
#include "features/quick_sale/presentation/grocery_favourites.h"
#include "features/quick_sale/presentation/grocery_lines_bloc.h"
#include "features/quick_sale/presentation/grocery_product_search.h"
#include "features/quick_sale/presentation/grocery_returns.h"

namespace marvo {

class GroceryLiveSources;

// The quick sale's controllers, each with events of its own, as the page composes them: the
// cheques (their book, customer, note, payment types and switches), whose state is the one saved;
// the lines, the discounts and the returns, which change the cheques from their handlers; the
// favourites, the client search and the product search over states of their own. What one needs
// of another passes as a stream: the favourites reload after each closed cheque, the products
// their hot keys choose go into the active cheque, a line added clears the product search's
// results, a cheque changed under its discount has it checked again. None reads another's state
// but the cheques'.
struct QuickSaleControllers {
    std::shared_ptr<GroceryBloc> cheques;
    std::shared_ptr<GroceryLinesBloc> lines;
    std::shared_ptr<GroceryDiscountsBloc> discounts;
    std::shared_ptr<GroceryReturnsBloc> returns;
    std::shared_ptr<GroceryFavouritesBloc> favourites;
    std::shared_ptr<GroceryClientSearchBloc> clients;
    std::shared_ptr<GroceryProductSearchBloc> search;

    // Follows `live` with each controller that needs it.
    void follow(GroceryLiveSources& live) const;
    // Handlers still running, and states or effects still waiting for their saved form, over all.
    [[nodiscard]] int runningHandlers() const;
    // The cart-line sheet's answer for line `lineId` of cheque `chequeId`: its free price or
    // discount first, then its quantity. A line gone meanwhile takes neither.
    void applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId, const QString& lineId) const;
};

// The till's ports the controllers that change the cheques read.
struct QuickSaleTill {
    TillOrders& orders;
    TillLookups& lookups;
    TillReferences& references;
};

// Makes the lines', discounts' and returns' controllers over `cheques`, ties the controllers
// together (see QuickSaleControllers) and bundles them. The ports of `till` outlive them.
[[nodiscard]] QuickSaleControllers linkQuickSaleControllers(std::shared_ptr<GroceryBloc> cheques, QuickSaleTill till,
                                                            std::shared_ptr<GroceryFavouritesBloc> favourites,
                                                            std::shared_ptr<GroceryClientSearchBloc> clients,
                                                            std::shared_ptr<GroceryProductSearchBloc> search);

}  // namespace marvo
