#pragma once

namespace marvo {

class ServiceLocator;

// Registers the till's data objects (the sale cart) in the current (session) scope: one write
// queue for the session's open orders, and the data client, repository and product lookup as
// factories (they hold no state of their own). Needs MarvoSqliteDatabase and LocalStorage, and for the account
// calls CashboxApiClient and UsersApiClient, from this or a lower scope.
void registerTill(ServiceLocator& scope);

}  // namespace marvo
