/*
 * Builds the integrations repository and the feature's two pages from the service locator. The
 * catalogue page sends the chosen application through the router as a QVariant, and the details
 * route unwraps it or falls back to the catalogue. The details page sits in a holder widget that
 * also keeps its subscription to remote commission texts.
 */
#include "features/integrations/di/integrations_routes.h"

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include "core/di/holding.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/presentation/app_router.h"
#include "core/services/logging/log.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/integrations/data/applications_repository_impl.h"
#include "features/integrations/presentation/application_details_page.h"
#include "features/integrations/presentation/applications_page.h"
#include "features/integrations/presentation/marvo_pay_onboarding_bloc.h"
#include "features/main_window/public/shop_repository.h"
#include "features/payment/public/marvo_pay_onboarding.h"

namespace marvo {

void registerIntegrations(ServiceLocator& locator) {
    locator.registerFactory<ApplicationsRepository>([](ServiceLocator& l) -> std::shared_ptr<ApplicationsRepository> {
        auto api = l.get<ApplicationsApiClient>();
        auto db = l.get<MarvoSqliteDatabase>();
        auto onboarding = l.get<MarvoPayOnboardingRepository>();
        // The implementation stores plain references, so the objects behind them are bundled to be
        // held with it; the database is among them because the DAO is obtained from it.
        return makeHolding<ApplicationsRepository, ApplicationsRepositoryImpl>(together(api, db, onboarding), *api,
                                                                              db->dao<CompanyCurrencyDao>(), *onboarding);
    });
}

QWidget* makeApplicationsRoute(AppRouter& router, ServiceLocator& locator) {
    auto bloc = std::make_shared<ApplicationsBloc>(locator.get<ApplicationsRepository>());
    bloc->add(ApplicationsLoadEvent{});
    return new ApplicationsPage(bloc, [&router](const ApplicationEntity& application) {
        router.go(QString::fromLatin1(applicationDetailsRoute), QVariant::fromValue(application));
    });
}

namespace {

// The details page with the remote commission texts it follows.
class DetailsHolder final : public QWidget {
public:
    explicit DetailsHolder(ApplicationDetailsPage* page) : _page(page) {
        setObjectName(QStringLiteral("applicationDetailsRoute"));
        layout::Column{page}.spacing(Space::none).attachTo(this);
    }
    // Kept in the holder so that the subscription lasts as long as the route's widget.
    Subscription config;

private:
    QPointer<ApplicationDetailsPage> _page;
};

}  // namespace

QWidget* makeApplicationDetailsRoute(AppRouter& router, ServiceLocator& locator, const QVariant& argument) {
    const QString back = QStringLiteral("/applications");
    // Without this check, value<ApplicationEntity>() would yield a default-constructed application
    // for a missing or unrelated argument.
    if (!argument.canConvert<ApplicationEntity>()) {
        Log::w(QStringLiteral("ApplicationDetailsPage: opened without an application"));
        return makeApplicationsRoute(router, locator);
    }
    auto onboarding = locator.get<MarvoPayOnboardingRepository>();
    auto applications = locator.get<ApplicationsRepository>();
    auto bloc = std::make_shared<ApplicationDetailsBloc>(argument.value<ApplicationEntity>(), onboarding, applications,
                                                         locator.get<ShopRepository>());
    // Each call makes a separate wizard bloc over the same two repository instances the details
    // bloc uses; capturing the shared pointers keeps them alive for as long as the factory exists.
    auto wizard = [onboarding, applications](const QString& id, std::vector<ShopEntity> shops) {
        return std::make_shared<MarvoPayOnboardingBloc>(id, onboarding, applications, std::move(shops));
    };
    // The path is copied into the callback because the local is gone when it runs; the router is
    // held by reference and must outlive the page.
    auto* page = new ApplicationDetailsPage(bloc, wizard, [&router, back] { router.go(back); });
    auto* holder = new DetailsHolder(page);
    // The service is optional: without it the page still opens and simply receives no commissions
    // from here.
    if (auto values = locator.tryGet<ConfigValuesService>()) {
        // QPointer becomes null when the page is deleted, so a value arriving after that is
        // ignored.
        QPointer<ApplicationDetailsPage> target(page);
        holder->config = values->watchConfigValues([target](const ConfigValues& v) {
            if (target) target->setCommissions(v.payCommissions);
        });
    }
    return holder;
}

}  // namespace marvo
