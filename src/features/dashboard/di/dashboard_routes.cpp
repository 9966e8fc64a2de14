/*
 * Builds the dashboard's repository, controller and page from the services in the locator, and
 * ties them to the login session. The hub creates one controller, turns its states into figures
 * for the window, and drops both the subscription and the repository once the session is no longer
 * active. The route function either draws over that hub or assembles a private repository and
 * controller for the page. In both cases the page sits in a holder that owns whatever the
 * controller depends on.
 */
#include "features/dashboard/di/dashboard_routes.h"

#include <QBoxLayout>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "core/presentation/holding_page.h"
#include "core/di/holding.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/main_window/public/main_window_entities.h"
#include "features/sales_history/public/sales_history_entry.h"

namespace marvo {

namespace {

// The implementation stores plain references and one raw pointer, so the shared pointers are
// handed to makeHolding along with it. The outbound statuses are optional: without them get()
// yields null, which the constructor accepts.
std::shared_ptr<dashboard::DashboardRepository> dashboardRepository(ServiceLocator& locator) {
    using namespace dashboard;
    auto products = locator.get<ProductsApiClient>();
    auto customers = locator.get<CustomersApiClient>();
    auto db = locator.get<MarvoSqliteDatabase>();
    auto storage = locator.get<LocalStorage>();
    auto statuses = locator.tryGet<OutboundStatusSnapshots>();
    return makeHolding<DashboardRepository, DashboardRepositoryImpl>(together(products, customers, db, storage, statuses), *products,
                                                                     *customers, *db, *storage, statuses.get(), TimerSource::instance());
}

// Analytics events go out for the stored server environment.
std::function<void(QString, QString)> analyticsOf(ServiceLocator& locator) {
    // Held weakly so that a controller's hook does not keep the storage alive. Once the storage is
    // gone, an event goes out with an empty server type.
    std::weak_ptr<LocalStorage> storage = locator.get<LocalStorage>();
    return [storage](QString event, QString subEvent) {
        const auto settings = storage.lock();
        AnalyticsService::sendEvent(settings ? settings->serverType() : QString(), event, subEvent);
    };
}

}  // namespace

DashboardHub::DashboardHub(ServiceLocator& locator) : _repository(dashboardRepository(locator)) {
    using namespace dashboard;
    // The hook shares the slot, not its present content, because the window sets the action only
    // after construction. Reading it at call time finds the later action, or an empty one after
    // release(), and needs no access to the hub.
    const auto reset = _reset;
    DashboardBloc::Hooks hooks{.sendAnalytics = analyticsOf(locator),
                               .onResetLocalData = [reset]() -> QCoro::Task<> {
                                   if (!*reset) co_return;
                                   auto resetting = (*reset)();
                                   co_await std::move(resetting);
                               },
                               .keep = _repository};
    _bloc = std::make_shared<DashboardBloc>(*_repository, std::move(hooks));
    // Many states leave the window's figures as they were, for example when only the shops or the
    // sync dates change. Comparing with the last reported figures keeps those from reaching the
    // listener.
    _states = _bloc->stream().listen([this](const DashboardState&) {
        const std::optional<SyncFigures> now = figures();
        if (now == _shown) return;
        _shown = now;
        if (_changed) _changed();
    });
    if (auto session = locator.tryGet<SessionScopeController>()) {
        // The watcher is a child of the session and also the context of the connection, so the
        // connection ends with whichever goes first, session or hub. The QPointer turns null if
        // the session deletes it.
        auto* watch = new QObject(session.get());
        _sessionWatch = watch;
        QObject::connect(session.get(), &SessionScopeController::stateChanged, watch, [this](SessionState state) {
            if (state != SessionState::active) release();
        });
    }
    _bloc->add(LoadDashboard{});
    // Asked separately because LoadDashboard covers the products, customers and orders but not the
    // reference stores.
    _bloc->add(GetSettingsData{});  // the indicator's share of filled reference stores
}

// The watcher goes first, so no session signal can reach a hub that is being taken apart. Deleting
// a null pointer does nothing when the session has already removed it.
DashboardHub::~DashboardHub() {
    delete _sessionWatch.data();
    release();
}

// Runs when the session leaves the active state and again from the destructor. Listeners are cut
// off before the controller closes, so closing notifies nobody. The controller object itself
// stays, since pages may still share it; the empty repository marks the hub as released.
void DashboardHub::release() {
    _changed = nullptr;
    _states.cancel();
    *_reset = nullptr;
    if (_bloc) _bloc->close();
    _repository.reset();
}

void DashboardHub::refresh() {
    if (_bloc) _bloc->add(dashboard::GetOrders{});
}

void DashboardHub::resetLocalData() { _bloc->add(dashboard::ResetLocalData{}); }

// Gives nothing after release(), even though the controller still has its last state, so figures
// of an ended session are not shown.
std::optional<SyncFigures> DashboardHub::figures() const {
    if (!_repository || !_bloc) return std::nullopt;
    const auto& s = _bloc->state();
    return SyncFigures{s.offlineOrders, s.successOrders, s.apiProductsCount, s.dbProductsCount, s.settingsCount};
}

QWidget* makeDashboardRoute(AppRouter& router, ServiceLocator& locator, std::shared_ptr<DashboardHub> hub) {
    using namespace dashboard;
    auto storage = locator.get<LocalStorage>();
    std::shared_ptr<const void> kept;
    std::shared_ptr<DashboardBloc> bloc;
    if (hub) {
        kept = hub;
        bloc = hub->bloc();
    } else {
        auto repository = dashboardRepository(locator);
        kept = repository;
        // No reset hook is set here: in a controller without a hub, ResetLocalData only sends its
        // analytics event.
        bloc = std::make_shared<DashboardBloc>(*repository, DashboardBloc::Hooks{.sendAnalytics = analyticsOf(locator), .keep = repository});
    }
    // The holder takes the hub or the private repository, because the controller refers to its
    // repository by plain reference.
    auto* holder = new HoldingPage(kept);
    holder->setObjectName(QStringLiteral("dashboardHolder"));
    DashboardLinks links;
    // The current shop is read at the tap, not when the page is built, so a later change of shop
    // is respected. With no current shop an empty id is passed.
    links.openSyncErrors = [&router, storage] {
        openSalesHistory(router, salesHistoryOfRefused(storage->currentShopId().value_or(QString())));
    };
    links.openCatalog = [&router](CatalogPageArgument argument) {
        router.go(routeOf(AppPagesEnum::catalog), QVariant::fromValue(argument));
    };
    holder->setPage(new DashboardPage(std::move(bloc), std::move(links)));
    // The figures come from the session's clients and stores: when the session ends the page and
    // its controller go with them, though the frame stays on screen until the router's next page.
    if (auto session = locator.tryGet<SessionScopeController>()) {
        // With the holder as context, the connection disappears when the page is closed before the
        // session ends.
        QObject::connect(session.get(), &SessionScopeController::stateChanged, holder, [holder](SessionState state) {
            if (state != SessionState::active) holder->release();
        });
    }
    return holder;
}

}  // namespace marvo
