/*
 * Builds the session's transport and services, the hooks through which the session controller runs
 * a session, and the parts that wipe or hand over local data. The session client carries one
 * AuthInterceptor, which the websocket shares, and the RPC client works over that websocket.
 * sessionHooks turns the module list into callbacks that fill the scope, open it, settle requests
 * and shut the transport down. Services are made at first lookup; opening a session is what brings
 * the websocket and the feature flags into being.
 */
#include "composition/core_registrations.h"

#include "core/di/module.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorotimer.h>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "database/app_db/app_db.h"
#include "core/debugging/network_log_service.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/network_credentials.h"
#include "core/network/network_reachability.h"
#include "core/network/websocket/websocket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/secure_store.h"
#include "core/services/session/local_data_handover.h"
#include "core/services/session/local_data_wiper.h"
#include "core/services/session/session_engine.h"
#include "core/services/session/session_events.h"
#include "core/services/session/session_resume.h"
#include "core/services/session/session_scope_controller.h"

namespace marvo {
namespace {

// The session's main-API client, with the token refresh that ends the session when it is refused.
std::shared_ptr<HttpClient> makeSessionClient(ServiceLocator& l) {
    // The client and its interceptor use these services through references and raw pointers, so
    // the client is made to hold them.
    auto factory = l.get<ApiTransportFactory>();
    auto credentials = l.get<NetworkCredentials>();
    auto urls = l.get<ApiUrls>();
    auto controller = l.get<SessionScopeController>();
    std::shared_ptr<HttpClient> client = adoptHolding(together(factory, credentials, urls),
                                                      factory->createApi(credentials.get()));
    // The generation of the session that built the client: an expiry of a dropped session's
    // client never ends a later one.
    const int generation = static_cast<int>(controller->generation());
    // The weak pointer turns null once the controller is destroyed, so a late expiry finds nothing
    // to end. The number guards the other case: an expiry for generation 3 that arrives while the
    // controller stands at 4 returns without touching the newer session.
    QPointer<SessionScopeController> weakController(controller.get());
    auto expired = [weakController](int of) -> QCoro::Task<> {
        if (!weakController || of != weakController->generation()) co_return;
        Log::i(QStringLiteral("Session: the refresh token expired; ending the session"));
        co_await weakController->end(of, true);
    };
    // The client owns the interceptor, while the interceptor is given the client by reference; a
    // shared pointer back would form a cycle that keeps both alive.
    client->addInterceptor(
        std::make_shared<AuthInterceptor>(generation, *client, *factory, *urls, *credentials, std::move(expired)));
    return client;
}

// Takes the interceptor out of the client's own chain, so the websocket is sure to share the one
// the HTTP requests use. Exactly one must be there: none or a second one throws.
std::shared_ptr<AuthInterceptor> authInterceptorOf(HttpClient& client) {
    std::shared_ptr<AuthInterceptor> found;
    for (const auto& interceptor : client.interceptors()) {
        if (auto auth = std::dynamic_pointer_cast<AuthInterceptor>(interceptor)) {
            if (found) throw ServiceLocatorException("Session: the session client has more than one AuthInterceptor");
            found = auth;
        }
    }
    if (!found) throw ServiceLocatorException("Session: the session client has no AuthInterceptor");
    return found;
}

// Failures are logged and not passed on, because this runs during teardown, where the remaining
// work must still go ahead. A client may come here twice, first from closeSessionRequests and
// later from the scope's disposer.
void closeClient(HttpClient& client) {
    try {
        client.close(true);
    } catch (...) {
        Log::e(QStringLiteral("Session: closing an HTTP client failed"), std::current_exception());
    }
}

// Up to two frames of the screens, 500 ms each at most, so the router can replace the session's
// screens before their services go. Without a visible window there are no frames to wait for.
QCoro::Task<> waitForNextFrames() {
    for (int frame = 0; frame < 2; ++frame) {
        bool visible = false;
        // The cast fails for an application without a user interface, or when there is none, and
        // then the window list is not asked. Visibility is checked anew for each frame, so windows
        // hidden in the meantime end the wait.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            for (QWindow* window : QGuiApplication::topLevelWindows()) visible = visible || window->isExposed();
        }
        if (!visible) co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(16);
        co_await timer;
    }
}

// The module list is taken by value because the coroutine suspends: its own copy stays valid
// whatever happens to the caller's.
QCoro::Task<> openSession(std::vector<Module> modules, ServiceLocator& l) {
    // Sessions resume only when none was ended with its token left behind; a begin is a login.
    co_await session_resume::clearMark(*l.get<KeyValueStore>());
    auto socket = l.get<WebSocketService>();
    for (const Module& module : modules)
        if (module.sessionOpen) module.sessionOpen(l);
    (void)l.get<FeatureFlagsService>();
    // The socket is made before the modules run but connected last, so what they set up in
    // sessionOpen is in place before the connection starts.
    socket->connect();
}

// Modules are settled one after another in list order; an exception from one leaves here and the
// later ones are not asked.
QCoro::Task<> settleRequestsInDoubt(std::vector<Module> modules, ServiceLocator& l) {
    for (const Module& module : modules) {
        if (!module.settleInDoubt) continue;
        auto settling = module.settleInDoubt(l);
        co_await std::move(settling);
    }
}

}  // namespace

void registerSessionTransport(ServiceLocator& locator) {
    locator.registerLazySingleton<HttpClient>(makeSessionClient, instanceName<SessionClient>(),
                                              [](HttpClient& client) { closeClient(client); });
    // A lookup of the interceptor builds the session client if it is not there yet, since the
    // interceptor exists just as part of that client.
    locator.registerLazySingleton<AuthInterceptor>(
        [](ServiceLocator& l) { return authInterceptorOf(*l.get<HttpClient, SessionClient>()); });
    locator.registerLazySingleton<WebSocketService>(
        [](ServiceLocator& l) {
            auto credentials = l.get<NetworkCredentials>();
            auto urls = l.get<ApiUrls>();
            auto reachability = l.get<NetworkReachability>();
            auto transports = l.get<ApiTransportFactory>();  // proxy and capture for the socket
            // The references and the raw transport pointer are covered by the held services; the
            // interceptor is handed over as a shared pointer and needs no holding.
            return makeHolding<WebSocketService, WebSocketService>(
                together(credentials, urls, reachability, transports), *credentials, *urls, *reachability,
                l.get<AuthInterceptor>(), nullptr, transports.get());
        },
        {}, [](WebSocketService& socket) { startDisposal(socket.dispose(), QStringLiteral("Session: websocket")); });
    locator.registerLazySingleton<WsRpcClient>(
        [](ServiceLocator& l) {
            auto socket = l.get<WebSocketService>();
            // The RPC client refers to the socket, so it holds it and the socket cannot go first.
            return adoptHolding(socket, makeWsRpcClient(*socket));
        },
        {}, [](WsRpcClient& rpc) { disposeWsRpcClient(rpc); });
}

void registerSessionServices(ServiceLocator& locator) {
    locator.registerLazySingleton<FeatureFlagsService>(
        [](ServiceLocator& l) {
            auto settings = l.get<LocalStorage>();
            auto env = l.get<EnvConfig>();
            return makeHolding<FeatureFlagsService, FeatureFlagsService>(together(settings, env), *settings, *env);
        },
        {}, [](FeatureFlagsService& flags) { flags.dispose(); });
    locator.registerLazySingleton<SessionEvents>([] { return std::make_shared<SessionEvents>(); }, {},
                                                 [](SessionEvents& events) { events.dispose(); });
}

// Assembles the callbacks for the controller. The lambdas that need the module list keep copies of
// it, so the hooks do not depend on the caller's vector.
SessionHooks sessionHooks(std::vector<Module> modules) {
    SessionHooks hooks;
    hooks.initScope = [modules](ServiceLocator& l) {
        for (const Module& module : modules)
            if (module.session) module.session(l);
    };
    hooks.open = [modules](ServiceLocator& l) { return openSession(modules, l); };
    // Modules add their steps while the hooks are being built, not at login. The settling of
    // requests is appended afterwards and so follows every start step pushed here. Single hooks
    // assigned below this loop, such as started and unsentWork, replace whatever a module put
    // there.
    for (const Module& module : modules)
        if (module.sessionSteps) module.sessionSteps(hooks);
    // A request whose answer was lost in an earlier session (of this company) is settled
    // before the cashier may send it again.
    hooks.starts.push_back({QStringLiteral("settling the requests in doubt"),
                            [modules](ServiceLocator& l) { return settleRequestsInDoubt(modules, l); }});
    hooks.started = [](ServiceLocator& l) { l.get<FeatureFlagsService>()->start(); };
    hooks.waitForNextFrames = waitForNextFrames;
    hooks.resetDiagnosticsSession = [] {
        if (NetworkDebugger* capture = NetworkDebugger::process()) capture->resetSession();
    };
    // The check for an existing instance matters: a plain lookup would build the RPC client, and
    // the websocket and session client beneath it, merely to abort nothing.
    hooks.abandonPendingAnswers = [](ServiceLocator& l) {
        if (l.isCreated<WsRpcClient>()) l.get<WsRpcClient>()->abortPendingResponses();
    };
    // As above, a client that was not made is left unmade. The interceptors are closed before the
    // client itself. Unlike authInterceptorOf, this loop accepts any number of them, since a
    // teardown should not stop over a missing one.
    hooks.closeSessionRequests = [](ServiceLocator& l) {
        const QString name = instanceName<SessionClient>();
        if (!l.isCreated<HttpClient>(name)) return;
        auto client = l.get<HttpClient>(name);
        for (const auto& interceptor : client->interceptors()) {
            if (auto auth = std::dynamic_pointer_cast<AuthInterceptor>(interceptor)) auth->close();
        }
        closeClient(*client);
    };
    hooks.unsentWork = countUnsentWork;
    return hooks;
}

// Adds the two backlogs: 3 open operations in the queue and 2 legacy entries give 5. If the legacy
// store cannot be read the answer is nullopt and not 3, because a partial number would understate
// what is about to be lost.
QCoro::Task<std::optional<int>> countUnsentWork(ServiceLocator& l) {
    auto queue = l.get<OutboundOperationDao>();
    std::shared_ptr<AppDB> appDb = l.isRegistered<AppDB>() ? l.get<AppDB>() : nullptr;
    auto queued = queue->getByStatusesInEveryCompany();
    const OutboundOperationDao::Records open = co_await queued;
    int count = static_cast<int>(open.size());
    // Once the migration has finished, the legacy entries are left out and the queue alone gives
    // the count.
    if (appDb && appDb->migrationUnfinished()) {
        try {
            auto reading = appDb->legacyBacklog();
            const LegacyBacklog backlog = co_await reading;
            count += backlog.size();
        } catch (...) {
            Log::e(QStringLiteral("Session: the legacy store's unsent work could not be counted"), std::current_exception());
            co_return std::nullopt;
        }
    }
    co_return count;
}

// Registers the wiper, the handover and the controller, each built at first lookup. The wiper's
// steps share one signature and receive the retention policy, but just the database and the saved
// screens act on it; settings and cursors are cleared under either policy.
void registerSessionControl(ServiceLocator& locator, std::vector<Module> modules) {
    locator.registerLazySingleton<LocalDataWiper>([](ServiceLocator& l) {
        auto settings = l.get<LocalStorage>();
        auto secure = l.get<SecureStore>();
        auto store = l.get<KeyValueStore>();
        auto cursors = l.get<SyncMetadataDao>();
        auto clearSettings = [settings, secure, store](OutboundRetentionPolicy) -> QCoro::Task<> {
            // The error is kept and rethrown at the end, because the mark has to be made even when
            // the clear fails, and co_await is not allowed inside a catch handler.
            std::exception_ptr failure;
            try {
                co_await settings->clear();
            } catch (...) {
                failure = std::current_exception();
            }
            // A token that outlived the clear must not bring the session back at the next start.
            co_await session_resume::markIfTokenSurvived(*secure, *store);
            if (failure) std::rethrow_exception(failure);
        };
        // Both stores, through the facade that owns them (absent where no legacy store was opened).
        std::shared_ptr<AppDB> appDb = l.isRegistered<AppDB>() ? l.get<AppDB>() : nullptr;
        auto clearDatabase = [appDb](OutboundRetentionPolicy policy) -> QCoro::Task<> {
            // Without the facade the step writes a log note and ends without an error.
            if (!appDb) {
                logStandInOnce(QStringLiteral("The local database wipe"));
                co_return;
            }
            auto wipe = appDb->clear(policy);
            co_await std::move(wipe);
        };
        // A session the server ended (its refresh refused) keeps the open cheques and the sale on
        // the screen for the next sign-in; they carry their company, and another company's
        // sign-in clears them (LocalDataHandover).
        auto clearSavedScreens = [](OutboundRetentionPolicy policy) -> QCoro::Task<> {
            // The storage is looked up when the step runs, not when the wiper is built. A missing
            // one throws, so the wipe cannot pass for complete.
            HydratedStorage* storage = HydratedStorage::instance();
            if (!storage) throw HydratedStorageNotFoundException();
            if (policy == OutboundRetentionPolicy::keepUnresolved) {
                Log::i(QStringLiteral("Session: the saved screens are kept for the next sign-in"));
                co_return;
            }
            co_await storage->clear();
        };
        auto clearCursors = [cursors](OutboundRetentionPolicy) -> QCoro::Task<> { co_await cursors->clearForLogout(); };
        // With identical signatures, the position is what tells the steps apart: settings,
        // database, saved screens, cursors.
        return std::make_shared<LocalDataWiper>(
            LocalDataWiper::makeSteps(clearSettings, clearDatabase, clearSavedScreens, clearCursors));
    });
    locator.registerLazySingleton<LocalDataHandover>([](ServiceLocator& l) {
        LocalDataHandover::Parts parts;
        auto db = l.get<MarvoSqliteDatabase>();
        parts.otherCompanies = [db](QString companyId) { return companiesHeldBesides(*db, std::move(companyId)); };
        // The scope is captured by reference and the queue is looked up at each count, so the
        // handover must not be used after its scope is gone.
        parts.unsentWork = [&l] { return countUnsentWork(l); };
        parts.wiper = l.get<LocalDataWiper>();
        parts.settings = l.get<LocalStorage>();
        // This too is asked at the time of use, and it may yield null.
        parts.savedScreens = [] { return HydratedStorage::instance(); };
        return std::make_shared<LocalDataHandover>(std::move(parts));
    });
    locator.registerLazySingleton<SessionScopeController>([modules = std::move(modules)](ServiceLocator& l) -> std::shared_ptr<SessionScopeController> {
        // The controller gets the scope by reference and a finished set of hooks. The factory
        // keeps the module list and passes on a copy.
        return std::make_shared<SessionScopeControllerImpl>(l, l.get<LocalDataWiper>(), sessionHooks(modules));
    });
}

}  // namespace marvo
