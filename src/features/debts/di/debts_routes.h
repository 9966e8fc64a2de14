#pragma once

class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

// "/clientsDebt": the customer debts page inside the main window, with its own repository over
// the session's database, debts API, websocket answers and outbound queue. A debt's sale opens
// the sales history ("/allSales") through `router`.
[[nodiscard]] QWidget* makeClientsDebtRoute(AppRouter& router, ServiceLocator& locator);

}  // namespace marvo
