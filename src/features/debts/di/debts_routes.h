#pragma once

class QWidget;

namespace marvo {

class ServiceLocator;

// "/clientsDebt": the customer debts page inside the main window, with its own repository over
// the session's database, debts API, websocket answers and outbound queue.
[[nodiscard]] QWidget* makeClientsDebtRoute(ServiceLocator& locator);

}  // namespace marvo
