#pragma once

#include <memory>

namespace marvo {

class SaleBloc;
class ServiceLocator;

// A controller for one sale page over the till's ports of the session (registerTill must have run
// on this or a lower scope), its settings and websocket.
[[nodiscard]] std::unique_ptr<SaleBloc> makeSaleBloc(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale);

}  // namespace marvo
