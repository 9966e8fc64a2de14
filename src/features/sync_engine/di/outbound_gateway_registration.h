#pragma once

namespace marvo {

class ServiceLocator;

// Registers the session's outbound gateway over the outbound engine (outbound_engine_registration.h):
// the queue's status snapshots as the screens read them, the legacy store's side of the queue, the
// orders' shift moves and the OutboundSyncGateway itself.
void registerOutboundGateway(ServiceLocator& locator);

}  // namespace marvo
