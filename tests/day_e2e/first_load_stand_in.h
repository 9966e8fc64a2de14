#pragma once

#include <qcoro/qcorotask.h>

namespace marvo {
class ServiceLocator;
}

namespace marvo::test {

// What the first load of the inbound engine puts into the database, until the engine runs in the
// session: the signed-in user, the permissions, the company, the installed applications, the payment
// types, the products and the customers,
// read from the back office through the session's own API clients and written through the
// program's own mappers and stores.
QCoro::Task<> firstLoadStandIn(ServiceLocator& locator);

}  // namespace marvo::test
