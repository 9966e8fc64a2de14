#pragma once

namespace marvo {

class ServiceLocator;

// Registers the outbound side in the session scope being built: the queue repository, the status
// reader, the engine (each lane's delivery joins it when it exists) and the session's
// OutboundSyncStarter, which refreshes the status reader, starts it and then the engine, and at
// the scope's end disposes the engine (giving back the company's claims) and the reader.
void registerOutboundEngine(ServiceLocator& locator);

}  // namespace marvo
