#pragma once

namespace marvo {

class ServiceLocator;

// The drafts' repository of the session, a new one at every lookup over the local orders,
// products and customers.
void registerDraftPostpone(ServiceLocator& locator);

}  // namespace marvo
