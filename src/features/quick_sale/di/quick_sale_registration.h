#pragma once

#include <memory>

#include "features/quick_sale/presentation/quick_sale_controllers.h"

namespace marvo {

class ServiceLocator;
class QuickSaleKeyGate;

// The quick sale's session objects: the favourites store (one per session).
void registerQuickSale(ServiceLocator& scope);

// The checkout scale's reader, one for the whole run of the program: every quick-sale page and
// line sheet asks for weights through it, over one scale service found once.
void registerWeightScaleReader(ServiceLocator& root);

// The quick-sale controllers for a sale page, over the session's till ports, favourites and the
// saved-screen-state storage, with the page's sale context; they follow the session's live sources
// as long as they live. With a gate, hardware keys reach them only through it.
[[nodiscard]] QuickSaleControllers makeQuickSaleControllers(ServiceLocator& scope, GrocerySaleContext context,
                                                            std::shared_ptr<QuickSaleKeyGate> gate = nullptr);

}  // namespace marvo
