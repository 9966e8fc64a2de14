#pragma once

namespace marvo {

class ServiceLocator;

// The shift page's repository of the session, a new one at every lookup over the cashbox client,
// the fiscal service's client for the current server environment and the local cashboxes.
void registerOpenCashbox(ServiceLocator& locator);

}  // namespace marvo
