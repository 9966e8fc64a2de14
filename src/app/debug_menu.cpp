/*
 * Connects the debug menu to the session, the stored permissions and the sync queue through
 * callbacks. One shared gate answers both the menu's access check and the question whether the
 * queue may be acted on. The session and the permissions are read when a callback runs, not at
 * installation.
 */
#include <QWidget>

#include "app/debug_menu.h"
#include "app/marvo_app.h"
#include "core/config/env_config.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/services/session/session_scope_controller.h"
#include "features/sync_engine/public/di/outbound_sync_queue_opener.h"
#include "shared/presentation/debugging/debug_menu.h"

namespace marvo {

namespace {

QCoro::Task<std::optional<UserPermissionsSnapshot>> storedPermissions(ServiceLocator& locator) {
    // Looked up on each call, so a database registered after the menu was installed is still
    // found. The local pointer lives in the coroutine frame and holds the database while the read
    // is awaited.
    auto db = locator.tryGet<MarvoSqliteDatabase>();
    if (!db) co_return std::nullopt;
    auto reading = db->dao<UserPermissionsDao>().get();
    co_return co_await reading;
}

}  // namespace

void installDebugMenu(MarvoApp& app, ServiceLocator& locator, std::function<QWidget*(QWidget*)> updateTrackSection) {
    auto session = locator.get<SessionScopeController>();
    auto env = locator.tryGet<EnvConfig>();
    // Evaluated once, at installation: " TRUE " turns it on, while "1", an empty value or no
    // EnvConfig leaves it off.
    const bool beforeLogin =
        env && env->value(QString::fromLatin1(debugMenuBeforeLoginKey)).trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    // Does not own the controller: once that is destroyed, the callbacks report an inactive
    // session and generation 0.
    QPointer<SessionScopeController> watched(session.get());
    DebugMenuGate::Sources sources;
    sources.state = [watched] { return watched ? watched->state() : SessionState::inactive; };
    sources.generation = [watched] { return watched ? watched->generation() : qint64{0}; };
    sources.permissions = [&locator] { return storedPermissions(locator); };
    sources.openBeforeLogin = beforeLogin;
    auto gate = std::make_shared<DebugMenuGate>(std::move(sources));

    DebugMenuServices services;
    services.updateTrackSection = std::move(updateTrackSection);
    services.access = [gate] { return gate->check(); };
    services.sessionActive = [watched] { return watched && watched->state() == SessionState::active; };
    // The locator is captured by reference here and in the permission source, so it must outlive
    // the menu.
    services.openSyncQueue = [&locator, gate](QWidget* context) {
        openOutboundSyncQueue(locator, context, [gate] { return gate->mayActOnQueue(); });
    };
    app.setDebugMenu(new DebugMenuShortcutHandler(std::move(services)));
}

}  // namespace marvo
