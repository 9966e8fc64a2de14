/*
 * Hands the process's network capture to the scope and registers the diagnostic export with the
 * two sources beside it, the database snapshot and the debug proxy's settings. The export asks
 * NetworkDebugger::process() itself instead of the scope, so it does not depend on the capture
 * being registered. Its parts are made at first lookup and held together with the services they
 * refer to.
 */
#include "composition/core_registrations.h"

#include <QFileDialog>

#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/debugging/debug_proxy_settings_dao_source.h"
#include "core/debugging/diagnostic_export_service.h"
#include "core/debugging/marvo_database_snapshot_exporter.h"
#include "core/debugging/network_log_service.h"
#include "core/di/service_locator.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"
#include "database/app_db/app_db.h"

namespace marvo {
namespace {

// Cancelling the dialog gives an empty path, which becomes nullopt, so the caller can tell a
// cancelled export from a chosen file.
std::optional<QString> chooseArchiveLocation(const QString& suggestedName) {
    const QString path =
        QFileDialog::getSaveFileName(nullptr, QString(), AppPaths::documentsDir() + QLatin1Char('/') + suggestedName,
                                     QStringLiteral("*.zip"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

// Without a capture in the process nothing is registered, so a lookup has to allow for its
// absence.
void registerCapture(ServiceLocator& locator) {
    // The capture belongs to the logger for the life of the process; the scope hands it out only.
    if (NetworkDebugger* capture = NetworkDebugger::process())
        locator.registerSingleton<NetworkDebugger>(std::shared_ptr<NetworkDebugger>(capture, [](NetworkDebugger*) {}));
}

void registerDiagnostics(ServiceLocator& locator) {
    locator.registerLazySingleton<DatabaseSnapshotExporter>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHolding<DatabaseSnapshotExporter, MarvoDatabaseSnapshotExporter>(db, *db);
    });
    locator.registerLazySingleton<DebugProxySettingsSource>([](ServiceLocator& l) {
        auto dao = l.get<DebugProxySettingsDao>();
        return makeHolding<DebugProxySettingsSource, DebugProxySettingsDaoSource>(dao, *dao);
    });
    locator.registerLazySingleton<DiagnosticExportService>([](ServiceLocator& l) {
        auto exporter = l.get<DatabaseSnapshotExporter>();
        auto env = l.get<EnvConfig>();
        DiagnosticExportService::Dependencies deps;
        deps.fileWorker = NetworkDebugger::processFiles();
        deps.flushApplicationLogs = [] { Log::flushApplicationLogs(); };
        deps.database = exporter.get();
        // The capture is looked up at each call, so the count is current; without a capture it is
        // 0.
        deps.captureDroppedCount = [] {
            NetworkDebugger* capture = NetworkDebugger::process();
            return capture ? capture->droppedCount() : qint64{0};
        };
        deps.env = env.get();
        deps.chooseSaveLocation = chooseArchiveLocation;
        // Where AppDB is not registered, copyLegacyStore stays unset.
        if (l.isRegistered<AppDB>()) {
            // A copy without the session tokens and the users' passwords.
            auto appDb = l.get<AppDB>();
            deps.copyLegacyStore = [appDb](QString path) { return appDb->copyLegacyStore(std::move(path)); };
        }
        // The dependencies carry raw pointers to the exporter and the environment, so both are
        // held with the service. The facade needs no place here: the lambda above owns its share.
        return makeHolding<DiagnosticExportService, DiagnosticExportService>(together(exporter, env), std::move(deps));
    });
}

}  // namespace marvo
