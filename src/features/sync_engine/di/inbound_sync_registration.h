#pragma once

namespace marvo {

class ServiceLocator;
struct SessionHooks;

// The session's inbound engine, its starter and the first-load controller; the engine is built
// once the persistence facade is registered.
void registerInboundSync(ServiceLocator& locator);
// Adds the end-of-session step that disposes the inbound engine before the scope goes and the wipe.
void addInboundSyncStop(SessionHooks& hooks);

}  // namespace marvo
