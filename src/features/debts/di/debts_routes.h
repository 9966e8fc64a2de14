#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

// "/clientsDebt": the customer debts page inside the main window, with its own repository over
// the session's database, debts API, websocket answers and outbound queue. A debt's sale opens
// the sales history ("/allSales") through `router`.
[[nodiscard]] QWidget* makeClientsDebtRoute(AppRouter& router, ServiceLocator& locator);

// Asks the back office about every repayment of the signed-in company still in doubt (one whose
// answer was lost, in this session or an earlier one), while the till is online: a session's
// start. Never throws; what cannot be settled stays in doubt.
QCoro::Task<> settleRepaymentsInDoubt(ServiceLocator& locator);

}  // namespace marvo
