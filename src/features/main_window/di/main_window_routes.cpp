/*
 * Assembles the main page from the session's services and hands them over as one set of
 * parameters. The outbound gateway is wrapped once and used both for counting unsent work and for
 * closed shifts. The unsent work summary passes through a chain in which each source awaits the
 * one inside it and then fills in its own fields. Failures in optional parts are logged and the
 * window opens without them. The frame's methods forward to the page made here, so build has to
 * come before the others. The profile settings page is made separately, over the settings table
 * alone.
 */
#include "features/main_window/di/main_window_routes.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "core/di/holding.h"
#include "core/di/http_client_names.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/debugging/diagnostic_export_cubit.h"
#include "core/debugging/diagnostic_export_service.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/presentation/app_router.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/services/session/session_events.h"
#include "core/services/session/session_scope_controller.h"
#include "features/app_update/public/di/version_check.h"
#include "features/desktop_update/public/desktop_update_controller.h"
#include "features/main_window/di/shift_page_dialog.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/main_window/data/main_repository.h"
#include "features/main_window/data/unsent_work_with_doubts.h"
#include "features/main_window/data/unsent_work_with_open_sales.h"
#include "features/main_window/presentation/main_page.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "features/main_window/public/open_cheques_source.h"
#include "features/payment/public/marvo_pay_repository.h"
#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "shared/domain/outbound_status.h"

namespace marvo {
namespace {

// The main window's view of the session's outbound gateway.
class GatewaySources final : public UnsentWorkSource, public ClosedShiftSource {
public:
    explicit GatewaySources(std::shared_ptr<OutboundSyncGateway> gateway) : _gateway(std::move(gateway)) {}
    // A queue that cannot be read counts as unknown unsent work: the logout asks first.
    QCoro::Task<UnsentWorkSummary> exitSummary() override {
        UnsentWorkSummary summary;
        auto gateway = _gateway;
        try {
            auto reading = gateway->exitSummary();
            const OutboundExitSummary exit = co_await reading;
            summary.count = exit.unresolvedCount;
            // The number is taken over even when legacyUnknown is set, but it is then marked as
            // not known, so read the two fields together.
            summary.countKnown = !exit.legacyUnknown;
            summary.needsUser = exit.hasPermanentFailures;
            // Counts are added, not assigned, because where several queue kinds fall under one
            // kind of unsent work they share an entry: 2 operations of one and 3 of another make
            // 5.
            for (const auto& [kind, count] : exit.unresolvedByKind) summary.byKind[unsentWorkKindOf(kind)] += count;
        } catch (...) {
            Log::e(QStringLiteral("MainPage: the unsent work could not be counted"), std::current_exception());
            // When the read itself fails, no field has been filled yet, so a count of zero here
            // does not mean an empty queue.
            summary.countKnown = false;
        }
        co_return summary;
    }
    Stream<ClosedHistoryData> closedShifts() override { return _gateway->closedShifts(); }
    // The gateway is kept for the length of each call: a session that ends meanwhile does not pull
    // it from under a command in flight.
    QCoro::Task<std::optional<ClosedHistoryData>> refusedClosedShift() override {
        auto gateway = _gateway;
        // Nothing is caught here or in changeHistoryIds, so the interface's promise never to throw
        // rests on the gateway.
        auto asking = gateway->refusedClosedShift();
        co_return co_await asking;
    }
    QCoro::Task<bool> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId, QString oldCashboxHistoryId) override {
        auto gateway = _gateway;
        auto moving = gateway->changeHistoryIds(cashboxId, newCashboxHistoryId, oldCashboxHistoryId);
        co_return co_await moving;
    }

private:
    std::shared_ptr<OutboundSyncGateway> _gateway;
};

// The closed-shift notice's button opens the real shift page in a dialog over the window.
ShiftOpener openShiftStandIn(ServiceLocator& locator) {
    // The opener keeps a reference to the locator and looks services up only when the button is
    // pressed, so the locator has to outlive it.
    return [&locator](QWidget* over, QString shopId, QString cashboxId) {
        return openShiftPage(locator, over, std::move(shopId), std::move(cashboxId));
    };
}

}  // namespace

MainPage* makeMainPage(AppRouter& router, ServiceLocator& locator, std::shared_ptr<SyncStatsSource> syncStats) {
    auto storage = locator.get<LocalStorage>();
    auto db = locator.get<MarvoSqliteDatabase>();
    auto http = locator.get<HttpClient>(instanceName<SessionClient>());
    auto rpc = locator.get<WsRpcClient>();
    auto urls = locator.get<ApiUrls>();
    QString baseUrl;
    // With an unusable address the base URL stays empty and the window still opens.
    try {
        baseUrl = urls->baseUrlFor();
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the company address is not usable"), std::current_exception());
    }
    // The repository keeps plain references to these services. They are passed along in together
    // so that they live as long as the repository does, after the local pointers here are gone.
    auto repository = makeHolding<MainRepository, MainRepositoryImpl>(together(storage, db, http, rpc), *db, *storage,
                                                                      *http, baseUrl, *rpc);
    MainPage::Params params;
    // The QR payment repository builds its client at the company's address: a session whose address
    // is unusable opens the window without settling pending QR payments.
    std::shared_ptr<MarvoPayRepository> marvoPay;
    try {
        marvoPay = locator.tryGet<MarvoPayRepository>();
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the QR payment repository could not be built"), std::current_exception());
    }
    params.bloc = std::make_shared<MainBloc>(repository, *storage, std::move(marvoPay));
    // A plain pointer, like the session and the connectivity service below: the page gets no
    // ownership through it, so these services must outlive its use of them.
    params.storage = storage.get();
    // Assigned only when there is a source; otherwise the default in Params stays.
    if (syncStats) params.syncStats = std::move(syncStats);
    params.session = locator.get<SessionScopeController>().get();
    // One object plays two parts: the innermost source of unsent work and, further down, the
    // source of closed shifts.
    auto sources = std::make_shared<GatewaySources>(locator.get<OutboundSyncGateway>());
    auto withDoubts = makeHolding<UnsentWorkSource, UnsentWorkWithDoubts>(together(sources, db, storage), sources,
                                                                         db->dao<RequestInDoubtDao>(), *storage);
    // The quick sale's open cheques keep their lines in its saved state alone.
    auto openCheques = [source = locator.tryGet<OpenChequesSource>()] {
        // A missing source and a source without a withLines function both give an empty list,
        // which the summary shows as zero open cheques.
        return source && source->withLines ? source->withLines() : QStringList();
    };
    // The outermost source, the one the page asks. With 3 queued operations, 1 repayment in doubt
    // and 2 drafts, the gateway sets count to 3, the inner wrapper sets repaymentsInDoubt to 1 and
    // this one sets drafts to 2. The numbers stay in separate fields and are not summed.
    params.unsent = makeHolding<UnsentWorkSource, UnsentWorkWithOpenSales>(together(withDoubts, db, storage), withDoubts,
                                                                           db->dao<OrderDao>(), *storage, openCheques);
    params.shifts = sources;
    params.openShift = openShiftStandIn(locator);
    // Held weakly so that the page's callback does not keep the events alive after the session
    // ends; a notification that comes later is dropped.
    std::weak_ptr<SessionEvents> events = locator.get<SessionEvents>();
    params.cashboxHistoryChanged = [events] {
        if (auto live = events.lock()) live->notifyCashboxHistoryChanged();
    };
    params.connectivity = locator.tryGet<ConnectivityService>().get();
    params.outbound = locator.tryGet<OutboundStatusSnapshots>();
    params.navigate = [&router](AppPagesEnum page, QVariant argument, bool rebuild) {
        if (rebuild) {
            router.reload(routeOf(page), argument);
        } else {
            router.go(routeOf(page), argument);
        }
    };
    // The cubit works on a reference, so the service is held together with it.
    if (auto service = locator.tryGet<DiagnosticExportService>())
        params.exporter = makeHolding<DiagnosticExportCubit, DiagnosticExportCubit>(service, *service);
    // A value from the environment comes first, and the text written here is used when its key is
    // absent. The phone is only a starting value if watchPhone is set below.
    params.support = {urls->env().value(QStringLiteral("MARVO_SUPPORT_PHONE"), QStringLiteral("+998 78 113 00 00")),
                      QUrl(urls->env().value(QStringLiteral("MARVO_SUPPORT_TELEGRAM"), QStringLiteral("https://t.me/marvo_support"))),
                      QUrl(urls->env().value(QStringLiteral("MARVO_SUPPORT_WHATSAPP"), QStringLiteral("https://wa.me/998781130000")))};
    // The support number is the remote configuration's, followed while the contacts are open.
    try {
        if (std::shared_ptr<ConfigValuesService> values = locator.tryGet<ConfigValuesService>()) {
            // The function holds the service by shared pointer, so a watch can be started at any
            // time while the page keeps the function. Of each configuration reported, only the
            // phone number is passed on.
            params.support.watchPhone = [values](std::function<void(const QString&)> onPhone) {
                return values->watchConfigValues(
                    [onPhone = std::move(onPhone)](const ConfigValues& config) { onPhone(config.supportPhoneNumber); });
            };
        }
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the remote configuration could not be read"), std::current_exception());
    }
    params.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Self-update where this installation has it; the older version check's offer otherwise.
    params.desktopUpdates = desktopUpdateController();
    params.appUpdates = versionCheck(locator);
    if (auto device = locator.tryGet<DeviceInfoService>()) {
        params.version = device->version();
        params.buildNumber = device->buildNumber();
    } else {
        // Without the device service, the version and build number compiled into the program are
        // used.
        params.version = QStringLiteral(MARVO_VERSION);
        params.buildNumber = QStringLiteral(MARVO_BUILD_NUMBER);
    }
    // The page is made without a parent here and gets one when the route adds it to a holder's
    // layout.
    return new MainPage(std::move(params));
}

void MainWindowFrame::build(AppRouter& router, ServiceLocator& locator, std::shared_ptr<SyncStatsSource> syncStats) {
    // The member is assigned only after the whole page has been made, so an exception on the way
    // leaves it as it was.
    _page = makeMainPage(router, locator, std::move(syncStats));
}

QWidget* MainWindowFrame::widget() const { return _page.data(); }

// Needs a page from build, as dashboardResetAction does; the route code builds the window before
// it calls either.
void MainWindowFrame::setChild(QWidget* child, AppPagesEnum page) { _page->setChild(child, page); }

std::function<QCoro::Task<>()> MainWindowFrame::dashboardResetAction() const { return _page->dashboardResetAction(); }

QWidget* makeProfileSettingsRoute(AppRouter& router, ServiceLocator& locator) {
    auto dao = locator.get<AppSettingsDao>();
    auto repository = makeHolding<AppSettingsRepository, AppSettingsRepositoryImpl>(dao, *dao);
    // The locale is set at once, but the reload waits for the next turn of the event loop, so that
    // the page is not replaced while its own handler is still running. With the router as the
    // timer's context, the reload is dropped if the router is destroyed first.
    auto switchLanguage = [&router](const QString& code) {
        Localization::setLocale(code);
        // The frame and the page are drawn again in the new language.
        QTimer::singleShot(0, &router, [&router] { router.reload(routeOf(AppPagesEnum::profileSettings)); });
    };
    return new ProfileSettingsPage(std::make_shared<AppSettingsCubit>(repository), switchLanguage);
}

}  // namespace marvo
