#include "features/sync_engine/di/sync_module.h"

#include "core/di/service_locator.h"
#include "core/services/session/session_engine.h"
#include "core/services/session/session_scope_controller.h"
#include "features/sync_engine/di/inbound_persistence_registration.h"
#include "features/sync_engine/di/inbound_sync_registration.h"
#include "features/sync_engine/di/outbound_engine_registration.h"
#include "features/sync_engine/di/outbound_gateway_registration.h"
#include "features/sync_engine/public/outbound_sync_gateway.h"

namespace marvo {
namespace {

QCoro::Task<> startInbound(ServiceLocator& l) {
    auto engine = l.get<InboundSyncStarter>();  // kept while it starts
    co_await engine->start();
}

QCoro::Task<> startOutbound(ServiceLocator& l) {
    // The gateway starts the status reader, the legacy queue's move and the engine; the outbound
    // starter (made at the open) disposes the engine and the reader at the end.
    auto gateway = l.get<OutboundSyncGateway>();
    auto start = gateway->start();
    co_await start;
}

QCoro::Task<> disposeOutbound(ServiceLocator& l) {
    if (!l.isCreated<OutboundSyncStarter>()) co_return;
    auto outbound = l.get<OutboundSyncStarter>();
    auto stopping = outbound->dispose();
    co_await stopping;
}

}  // namespace

Module syncModule() {
    Module module{.name = QStringLiteral("sync")};
    module.session = [](ServiceLocator& locator) {
        registerInboundPersistence(locator);
        registerInboundSync(locator);
        registerOutboundEngine(locator);
        registerOutboundGateway(locator);
    };
    module.sessionOpen = [](ServiceLocator& l) {
        (void)l.get<InboundSyncStarter>();
        (void)l.get<OutboundSyncStarter>();
    };
    module.sessionSteps = [](SessionHooks& hooks) {
        hooks.starts.push_back({QStringLiteral("starting the inbound sync"), startInbound});
        hooks.starts.push_back({QStringLiteral("starting the outbound sync"), startOutbound});
        addInboundSyncStop(hooks);
        // The scope's disposers would stop the outbound engine too, but detached: its last writes
        // (lease releases) could land after the wipe. A second dispose at the drop finds it stopped.
        hooks.stops.push_back({QStringLiteral("disposing the outbound sync"), disposeOutbound, hooks.startsBound});
    };
    return module;
}

}  // namespace marvo
