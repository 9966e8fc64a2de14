/*
 * Registers the screen's services as lazy singletons and supplies the function that opens the
 * payment screen for a sale. Opening resolves the services, works out any preselected amounts,
 * builds the arguments and then waits for the screen's outcome. The customer search handed to the
 * screen reads the local database and converts its rows into domain entities.
 */
#include "features/payment/di/payment_ui_registration.h"

#include "core/di/holding.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/network/api_urls.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "core/services/connectivity/connectivity_service.h"
#include "features/open_cashbox/public/open_cashbox_repository.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/di/make_payment_for_sale.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "features/payment/public/marvo_pay_onboarding.h"
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/payment/qr/marvo_pay_repository_impl.h"

namespace marvo {

void registerPaymentUi(ServiceLocator& locator) {
    // The implementation works on plain references, so the bundle passed first is what ties the
    // lifetimes of the database, the API client and the storage to it.
    locator.registerLazySingleton<MarvoPayRepository>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        auto api = l.get<MarvoPayApiClient>();
        auto storage = l.get<LocalStorage>();
        return makeHolding<MarvoPayRepository, MarvoPayRepositoryImpl>(
            together(db, api, storage), db->dao<OrderDao>(), *api, db->dao<MarvoPayPendingPaymentDao>(), *storage);
    });
    locator.registerLazySingleton<MarvoPayOnboardingRepository>([](ServiceLocator& l) {
        auto api = l.get<MarvoPayApiClient>();
        return makeHolding<MarvoPayOnboardingRepository, MarvoPayOnboardingRepositoryImpl>(api, *api);
    });
    // The till reads the shops early through the same repository, which keeps them.
    locator.registerLazySingleton<MarvoPayShopsPrefetch>(
        [](ServiceLocator& l) { return marvoPayShopsPrefetch(l.get<MarvoPayOnboardingRepository>()); });
    locator.registerLazySingleton<MarvoPayConnectivity>([](ServiceLocator& l) {
        auto service = l.get<ConnectivityService>();
        return makeHolding<MarvoPayConnectivity, ConnectivityServiceAdapter>(service, *service);
    });
    // Asking for this builds the onboarding repository and the connectivity adapter if they do not
    // exist yet. Because the factory is lazy, they need to be registered only by the time of that
    // first request.
    locator.registerLazySingleton<MarvoPayAvailabilitySource>([](ServiceLocator& l) {
        auto onboarding = l.get<MarvoPayOnboardingRepository>();
        auto connectivity = l.get<MarvoPayConnectivity>();
        return makeHolding<MarvoPayAvailabilitySource, MarvoPayAvailabilityService>(together(onboarding, connectivity),
                                                                                   *onboarding, *connectivity);
    });
}

namespace {

// The hand-over and the sale are taken by value, so they live in the coroutine frame across the
// wait. The locator is used only before the co_await.
QCoro::Task<PaymentOutcome> openForSale(ServiceLocator* locator, QWidget* context, TillPaymentOrder handOver,
                                                TillSaleContext sale) {
    // These shared pointers stay in the coroutine frame while it is suspended. The services struct
    // below receives only raw pointers, so each of these locals must last as long as the screen
    // does.
    auto storage = locator->get<LocalStorage>();
    auto payments = locator->get<MakePaymentRepository>();
    auto types = locator->get<CompanyPaymentTypesRepository>();
    auto cashboxes = locator->get<OpenCashboxRepository>();
    auto marvoPay = locator->get<MarvoPayRepository>();
    auto onboarding = locator->get<MarvoPayOnboardingRepository>();
    auto connectivity = locator->get<MarvoPayConnectivity>();
    auto availability = locator->get<MarvoPayAvailabilitySource>();
    // With quick cash and a total of 45000 the map holds 45000 for the cash type, or 0 if the
    // order has no total. It stays empty when neither quick cash nor a preselected type applies.
    PaymentTypeMap<double> quickCash;
    if (handOver.quickCash && sale.cashPaymentType)
        quickCash[*sale.cashPaymentType] = handOver.order.totalPrice ? handOver.order.totalPrice->toDouble() : 0;
    // Written second, so it wins when both name the same type: a preselected 20000 replaces the
    // 45000. With different types both entries remain.
    if (handOver.preselectedType) quickCash[*handOver.preselectedType] = handOver.preselectedAmount;
    MakePaymentPageServices services;
    services.payments = payments.get();
    services.paymentTypes = types.get();
    services.cashboxes = cashboxes.get();
    services.marvoPay = marvoPay.get();
    services.onboarding = onboarding.get();
    services.connectivity = connectivity.get();
    services.availability = availability.get();
    services.searchCustomers = localCustomerSearch(locator->get<MarvoSqliteDatabase>());
    // The support phone the fiscalisation warning shows, as the main window's support contacts have it.
    if (auto urls = locator->tryGet<ApiUrls>())
        services.supportPhone = urls->env().value(QStringLiteral("MARVO_SUPPORT_PHONE"), QStringLiteral("+998 78 113 00 00"));
    // The setting is written without being awaited, so the screen does not wait for it. The lambda
    // holds its own share of the storage.
    services.setEposCheckBox = [storage](bool value) { startDetached(storage->setEposCheckBox(value), QStringLiteral("eposCheckBox")); };
    services.now = shopClockOf(storage);
    auto shown = MakePaymentPage::open(context, paymentArgsForSale(handOver, sale, *storage, quickCash), std::move(services));
    // The services above are held until the screen has closed.
    const PaymentOutcome outcome = co_await shown;
    co_return outcome;
}

}  // namespace

// The returned function shares ownership of the database. The capture lives in the function
// object, not in the coroutine frame, so keep that object alive until a running search has
// finished.
DebtCustomerSearch localCustomerSearch(std::shared_ptr<MarvoSqliteDatabase> db) {
    return [db](QString query) -> QCoro::Task<std::vector<CustomerEntity>> {
        // There is no catch here, so a failed query ends the search and its exception reaches
        // whoever awaits it.
        auto step = db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), 1);
        const auto found = co_await step;
        std::vector<CustomerEntity> out;
        for (const auto& c : found.second) {
            CustomerEntity e;
            e.id = c.id;
            e.firstName = c.firstName;
            e.lastName = c.lastName;
            // A missing balance is left unset and not turned into 0, so the two can be told apart.
            // Phone numbers are treated alike, and entity fields not assigned here keep their
            // defaults.
            if (c.balance) e.balance = Num(*c.balance);
            if (c.phoneNumbers) e.phoneNumbers = std::vector<QString>(c.phoneNumbers->begin(), c.phoneNumbers->end());
            out.push_back(std::move(e));
        }
        co_return out;
    };
}

// Resolves nothing itself: the services are looked up at each opening. The opener keeps a bare
// pointer to the locator, which must therefore outlive it.
PaymentOpener paymentOpener(ServiceLocator& locator) {
    ServiceLocator* l = &locator;
    return [l](QWidget* context, TillPaymentOrder handOver, TillSaleContext sale) {
        return openForSale(l, context, std::move(handOver), std::move(sale));
    };
}

}  // namespace marvo
