#pragma once

namespace marvo {

class ServiceLocator;

// The inbound persistence facade and the bootstrap runner (a ResourceRunner named "bootstrap",
// which the engine module looks for). Both are lazy: the facade, and every API client it works
// through, is built with the session's inbound engine (inbound_sync_registration.h).
void registerInboundPersistence(ServiceLocator& locator);

}  // namespace marvo
