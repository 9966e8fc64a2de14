#pragma once

namespace marvo {

class ServiceLocator;

// The return list's repository of the session, a new one at every lookup over the local orders,
// products, cashboxes, companies and customers and the outbound statuses.
void registerReturnExchange(ServiceLocator& locator);

}  // namespace marvo
