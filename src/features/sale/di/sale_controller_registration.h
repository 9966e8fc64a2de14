#pragma once

#include <memory>

namespace marvo {

class SaleBloc;
class ServiceLocator;

// Registers the sale controller's services in the session scope (a factory over the sale cart's
// objects; registerTill must have run on this or a lower scope).
void registerSaleController(ServiceLocator& scope);

// A controller for one sale page, over the session's services, settings and websocket.
[[nodiscard]] std::unique_ptr<SaleBloc> makeSaleBloc(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale);

}  // namespace marvo
