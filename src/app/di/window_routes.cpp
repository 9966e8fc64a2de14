#include "app/di/registrations.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "core/config/env_config.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/presentation/app_router.h"
#include "core/services/device_identity/secure_storage_service.h"
#include "core/services/session/local_data_handover.h"
#include "core/services/session/session_scope_controller.h"
#include "features/app_update/public/app_update_bloc.h"
#include "features/auth/data/auth_repositories.h"
#include "features/auth/presentation/auth_pages.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/debugging/diagnostic_export_cubit.h"
#include "core/debugging/diagnostic_export_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/localization/localization.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/services/logging/log.h"
#include "features/main_window/data/main_repository.h"
#include "features/main_window/presentation/main_page.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "features/payment/public/marvo_pay_repository.h"
#include "features/printer_settings/domain/repositories/printer_settings_repository.h"
#include "features/printer_settings/presentation/printer_settings_page.h"
#include "core/async/detached.h"
#include "features/sale/di/sale_screen_registration.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "app/marvo_app.h"
#include "app/session/outbound_sync_gateway.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/session/session_engine.h"
#include "core/services/session/session_events.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

#include <QDesktopServices>
#include <QPointer>

namespace marvo {
namespace {

// The older version check, where it asks anything: only the legacy distribution has a version file.
std::shared_ptr<app_update::AppUpdateBloc> versionCheck(ServiceLocator& locator) {
    if (DesktopDistributionInfo::current != DesktopDistribution::legacy) return nullptr;
    try {
        return locator.tryGet<app_update::AppUpdateBloc>();
    } catch (...) {
        Log::e(QStringLiteral("The version check could not be built"), std::current_exception());
    }
    return nullptr;
}

void installLoginRoutes(AppRouter& router, ServiceLocator& locator) {
    router.addRoute(QString::fromLatin1(AppRouter::authDomain), [&router, &locator](const QVariant&) -> QWidget* {
        auto urls = locator.get<ApiUrls>();
        auto http = locator.get<HttpClient>(instanceName<PublicClient>());
        auto storage = locator.get<LocalStorage>();
        auto repository = makeHolding<AuthDomainRepository, AuthDomainRepositoryImpl>(together(urls, http), *http, *urls);
        AuthDomainPage::Params params;
        params.bloc = std::make_shared<AuthDomainBloc>(repository, *storage);
        params.storage = storage.get();
        params.domainSuffix = urls->env().value(QStringLiteral("MARVO_WEB_SUFFIX_PRODUCTION"));
        params.appUpdates = versionCheck(locator);
        params.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
        params.onFound = [&router](const AuthPasswordArguments& arguments) {
            router.go(QString::fromLatin1(AppRouter::authPassword), QVariant::fromValue(arguments));
        };
        return new AuthDomainPage(std::move(params));
    });
    router.addRoute(QString::fromLatin1(AppRouter::authPassword), [&router, &locator](const QVariant& argument) -> QWidget* {
        // The second step only follows the first: without its arguments it starts over.
        if (!argument.canConvert<AuthPasswordArguments>()) {
            QTimer::singleShot(0, &router, [&router] { router.go(QString::fromLatin1(AppRouter::authDomain)); });
            return new QWidget;
        }
        auto urls = locator.get<ApiUrls>();
        auto http = locator.get<HttpClient>(instanceName<PublicClient>());
        auto storage = locator.get<LocalStorage>();
        auto secure = locator.tryGet<SecureStorageService>();
        auto repository =
            makeHolding<AuthPasswordRepository, AuthPasswordRepositoryImpl>(together(urls, http), *http, *urls);
        AuthPasswordPage::Params params;
        params.bloc = std::make_shared<AuthPasswordBloc>(repository, secure ? secure->deviceGuid() : QString(),
                                                         storage->computerName(), *storage,
                                                         locator.get<LocalDataHandover>());
        params.storage = storage.get();
        params.session = locator.get<SessionScopeController>().get();
        params.arguments = argument.value<AuthPasswordArguments>();
        return new AuthPasswordPage(std::move(params));
    });
}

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
            summary.countKnown = !exit.legacyUnknown;
            summary.needsUser = exit.hasPermanentFailures;
        } catch (...) {
            Log::e(QStringLiteral("MainPage: the unsent work could not be counted"), std::current_exception());
            summary.countKnown = false;
        }
        co_return summary;
    }
    Stream<ClosedHistoryData> closedShifts() override { return _gateway->closedShifts(); }
    // The gateway is kept for the length of each call: a session that ends meanwhile does not pull
    // it from under a command in flight.
    QCoro::Task<std::optional<ClosedHistoryData>> refusedClosedShift() override {
        auto gateway = _gateway;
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
    return [&locator](QWidget* over, QString shopId, QString cashboxId) {
        return openShiftPage(locator, over, std::move(shopId), std::move(cashboxId));
    };
}

// The frame of the signed-in window lives as long as the router shows its pages: each page's
// route hands the one frame over to its own holder before the previous holder goes, and a route
// outside the window (signing out) drops it with its holder.
struct MainFrame {
    QPointer<MainPage> page;
};

MainPage* buildMainPage(AppRouter& router, ServiceLocator& locator) {
    auto storage = locator.get<LocalStorage>();
    auto db = locator.get<MarvoSqliteDatabase>();
    auto http = locator.get<HttpClient>(instanceName<SessionClient>());
    auto rpc = locator.get<WsRpcClient>();
    auto urls = locator.get<ApiUrls>();
    QString baseUrl;
    try {
        baseUrl = urls->baseUrlFor();
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the company address is not usable"), std::current_exception());
    }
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
    params.storage = storage.get();
    params.session = locator.get<SessionScopeController>().get();
    auto sources = std::make_shared<GatewaySources>(locator.get<OutboundSyncGateway>());
    params.unsent = sources;
    params.shifts = sources;
    params.openShift = openShiftStandIn(locator);
    std::weak_ptr<SessionEvents> events = locator.get<SessionEvents>();
    params.cashboxHistoryChanged = [events] {
        if (auto live = events.lock()) live->notifyCashboxHistoryChanged();
    };
    params.connectivity = locator.tryGet<ConnectivityService>().get();
    params.navigate = [&router](AppPagesEnum page, QVariant argument, bool rebuild) {
        if (rebuild) {
            router.reload(routeOf(page), argument);
        } else {
            router.go(routeOf(page), argument);
        }
    };
    if (auto service = locator.tryGet<DiagnosticExportService>())
        params.exporter = makeHolding<DiagnosticExportCubit, DiagnosticExportCubit>(service, *service);
    params.support = {urls->env().value(QStringLiteral("MARVO_SUPPORT_PHONE"), QStringLiteral("+998 78 113 00 00")),
                      QUrl(urls->env().value(QStringLiteral("MARVO_SUPPORT_TELEGRAM"), QStringLiteral("https://t.me/marvo_support"))),
                      QUrl(urls->env().value(QStringLiteral("MARVO_SUPPORT_WHATSAPP"), QStringLiteral("https://wa.me/998781130000")))};
    // The support number is the remote configuration's, followed while the contacts are open.
    try {
        if (std::shared_ptr<ConfigValuesService> values = locator.tryGet<ConfigValuesService>()) {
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
        params.version = QStringLiteral(MARVO_VERSION);
        params.buildNumber = QStringLiteral(MARVO_BUILD_NUMBER);
    }
    return new MainPage(std::move(params));
}

// The page shown inside the frame for `page`; pages still to be built say so.
QWidget* childPage(AppPagesEnum page) {
    if (page == AppPagesEnum::dashboardPage)
        return makePlaceholderPage(routeOf(page), QStringLiteral("PLACEHOLDER_DASHBOARD_TITLE"), QStringLiteral("PLACEHOLDER_DASHBOARD_TEXT"));
    for (const MenuItem& item : buildMenus({}))
        for (const SubMenuItem& sub : item.subItems)
            if (sub.page == page) return makePlaceholderPage(routeOf(page), sub.titleKey, QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    static const std::pair<AppPagesEnum, const char*> others[] = {{AppPagesEnum::catalog, "MENU_CATALOG"},
                                                                  {AppPagesEnum::productImport, "MENU_PRODUCT_IMPORT"},
                                                                  {AppPagesEnum::newSale, "MENU_NEW_SALE"},
                                                                  {AppPagesEnum::grocerySale, "MENU_QUICK_SALE"},
                                                                  {AppPagesEnum::allSales, "MENU_ALL_SALES"}};
    for (const auto& [p, key] : others)
        if (p == page) return makePlaceholderPage(routeOf(page), QString::fromLatin1(key), QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    return makePlaceholderPage(routeOf(page), QStringLiteral("APP_TITLE"), QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
}

// The sale page of "/newSale" or "/grocerySale" over the session's services, with the shift page,
// the return list and the drafts. Until the payment screen exists a payment hand-over is only
// logged.
QWidget* salePage(ServiceLocator& locator, const QVariant& argument, bool grocery) {
    NewSalePageArgument saleArgument;
    if (argument.canConvert<NewSalePageArgument>()) saleArgument = argument.value<NewSalePageArgument>();
    saleArgument.isGrocerySale = grocery;
    try {
        return makeRoutedSalePage(locator, saleArgument);
    } catch (...) {
        Log::e(QStringLiteral("NewSalePage: the sale page could not be built"), std::current_exception());
        return makePlaceholderPage(routeOf(grocery ? AppPagesEnum::grocerySale : AppPagesEnum::newSale),
                                   QString::fromLatin1(grocery ? "MENU_QUICK_SALE" : "MENU_NEW_SALE"),
                                   QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    }
}

// A page with what it was built over: the page goes first, then what it used.
class HoldingPage final : public QWidget {
public:
    explicit HoldingPage(std::shared_ptr<const void> kept) : _kept(std::move(kept)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~HoldingPage() override { delete _page; }
    void setPage(QWidget* page) {
        _page = page;
        layout()->addWidget(page);
    }

private:
    QPointer<QWidget> _page;
    std::shared_ptr<const void> _kept;
};

// "/equipmentSettings": the printers, paper size and receipt print mode, and the scale switch of
// the application settings.
QWidget* printerSettingsPage(ServiceLocator& locator) {
    auto repository = locator.get<PrinterSettingsRepository>();
    auto dao = locator.get<AppSettingsDao>();
    auto settings = makeHolding<AppSettingsRepository, AppSettingsRepositoryImpl>(dao, *dao);
    auto appSettings = std::make_shared<AppSettingsCubit>(settings);
    auto* holder = new HoldingPage(together(repository, appSettings));
    holder->setObjectName(QStringLiteral("equipmentSettingsPage"));
    holder->setPage(new PrinterSettingsPage(*repository, appSettings.get()));
    // The load keeps the cubit alive: the page may be gone before the settings are read.
    auto load = [](std::shared_ptr<AppSettingsCubit> cubit) -> QCoro::Task<> {
        auto loading = cubit->loadSettings();
        co_await loading;
    };
    startDetached(load(appSettings), QStringLiteral("PrinterSettingsPage: application settings"));
    return holder;
}

void installMainWindowRoutes(AppRouter& router, ServiceLocator& locator) {
    auto frame = std::make_shared<MainFrame>();
    for (AppPagesEnum page : allPages()) {
        router.addRoute(routeOf(page), [&router, &locator, frame, page](const QVariant& argument) -> QWidget* {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("mainFrameHolder"));
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            if (!frame->page) {
                try {
                    frame->page = buildMainPage(router, locator);
                } catch (...) {
                    Log::e(QStringLiteral("MainPage: the main window could not be built"), std::current_exception());
                    return holder;
                }
            }
            layout->addWidget(frame->page);
            QWidget* child = nullptr;
            if (page == AppPagesEnum::profileSettings) {
                auto dao = locator.get<AppSettingsDao>();
                auto repository = makeHolding<AppSettingsRepository, AppSettingsRepositoryImpl>(dao, *dao);
                auto switchLanguage = [&router](const QString& code) {
                    Localization::setLocale(code);
                    // The frame and the page are drawn again in the new language.
                    QTimer::singleShot(0, &router, [&router] { router.reload(routeOf(AppPagesEnum::profileSettings)); });
                };
                child = new ProfileSettingsPage(std::make_shared<AppSettingsCubit>(repository), switchLanguage);
            } else if (page == AppPagesEnum::catalog) {
                child = makeCatalogPlaceholderPage(argument);
            } else if (page == AppPagesEnum::equipmentSettings) {
                child = printerSettingsPage(locator);
            } else if (page == AppPagesEnum::newSale || page == AppPagesEnum::grocerySale) {
                child = salePage(locator, argument, page == AppPagesEnum::grocerySale);
            } else if (page == AppPagesEnum::dashboardPage && locator.isRegistered<InboundSyncRepository>()) {
                // Until the first load of this login is done the dashboard shows its progress.
                QWidget* dashboard = childPage(page);
                try {
                    auto engine = locator.get<InboundSyncEngine>();
                    auto bloc = locator.get<InboundSyncBloc>();
                    child = new FirstLoadGate(std::move(engine), std::move(bloc), dashboard);
                } catch (...) {
                    Log::e(QStringLiteral("MainPage: the first-load view has no engine"), std::current_exception());
                    child = dashboard;
                }
            } else {
                child = childPage(page);
            }
            frame->page->setChild(child, page);
            return holder;
        });
    }
}

}  // namespace

void installWindowRoutes(AppRouter& router, ServiceLocator& locator) {
    installLoginRoutes(router, locator);
    installMainWindowRoutes(router, locator);
}

}  // namespace marvo
