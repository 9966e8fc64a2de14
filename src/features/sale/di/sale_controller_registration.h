#pragma once

#include <memory>

namespace marvo {

class SaleBloc;
struct SaleControllers;
class ServiceLocator;

// A controller for one sale page over the till's ports of the session (registerTill must have run
// on this or a lower scope), its settings and websocket.
[[nodiscard]] std::unique_ptr<SaleBloc> makeSaleBloc(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale);
// The cart's controller with the sale's other controllers tied to it.
[[nodiscard]] SaleControllers makeSaleControllers(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale);

}  // namespace marvo
