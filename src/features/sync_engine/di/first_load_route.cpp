/*
 * Chooses the widget shown after a login: a first-load gate around the dashboard when the engine
 * and its bloc can be obtained, otherwise the plain dashboard. An exception while the parts are
 * gathered is logged and not passed on, so the caller falls back to the widget it passed in.
 */
#include "features/sync_engine/public/di/first_load_route.h"

#include "core/di/holding.h"
#include "core/debugging/diagnostic_export_cubit.h"
#include "core/di/service_locator.h"
#include "core/services/session/session_scope_controller.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

namespace marvo {

bool hasInboundSync(ServiceLocator& locator) { return locator.isRegistered<InboundSyncRepository>(); }

QWidget* makeFirstLoadRoute(ServiceLocator& locator, QWidget* dashboard, std::function<void()> onReset) {
    try {
        // Either lookup can throw, for instance when the engine cannot be built; the catch below
        // covers both.
        auto engine = locator.get<InboundSyncEngine>();
        auto bloc = locator.get<InboundSyncBloc>();
        // Export is optional: without the service this stays null and the gate is built all the
        // same.
        std::shared_ptr<DiagnosticExportCubit> exporter;
        if (auto service = locator.tryGet<DiagnosticExportService>())
            exporter = makeHolding<DiagnosticExportCubit, DiagnosticExportCubit>(service, *service);
        auto* gate = new FirstLoadGate(std::move(engine), std::move(bloc), dashboard, std::move(exporter), std::move(onReset));
        // The engine and its controller are the session's: the gate lets go of them when it ends.
        if (auto session = locator.tryGet<SessionScopeController>()) {
            // With the gate as context, the connection ends when the gate is destroyed, so the
            // captured pointer is not used after that.
            QObject::connect(session.get(), &SessionScopeController::stateChanged, gate, [gate](SessionState state) {
                if (state != SessionState::active) gate->endSession();
            });
        }
        return gate;
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the first-load view has no engine"), std::current_exception());
    }
    return dashboard;
}

}  // namespace marvo
