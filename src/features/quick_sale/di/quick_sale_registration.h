#pragma once

#include <memory>

#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

class ServiceLocator;
class QuickSaleKeyGate;

// The quick sale's session objects: the favourites store (one per session).
void registerQuickSale(ServiceLocator& scope);

// The checkout scale's reader, one for the whole run of the program: every quick-sale page and
// line sheet asks for weights through it, over one scale service found once.
void registerWeightScaleReader(ServiceLocator& root);

// One quick-sale controller for a sale page, over the session's sale cart and the saved-screen-state
// storage, with the page's sale context. With a gate, hardware keys reach the controller only
// through it.
[[nodiscard]] std::shared_ptr<GroceryBloc> makeGroceryBloc(ServiceLocator& scope, GrocerySaleContext context,
                                                           std::shared_ptr<QuickSaleKeyGate> gate = nullptr);

}  // namespace marvo
