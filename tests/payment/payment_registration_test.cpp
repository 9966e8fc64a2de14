/*
 * Registers the payment services in a ServiceLocator over the objects of one PaymentStore, then
 * resolves and uses them. The resolved repositories work on the same database as the fixture, so
 * an order put through the store is priced and paid through the locator, and the result is read
 * back from the store.
 */
#include <gtest/gtest.h>

#include "core/di/http_client_names.h"
#include "features/payment/di/payment_registration.h"
#include "core/di/service_locator.h"
#include "features/till/public/company_payment_types_repository.h"
#include "payment/payment_store_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Hands out an object the fixture owns, for as long as the fixture lives.
template <typename T>
std::shared_ptr<T> borrowed(const std::shared_ptr<void>& owner, T& object) {
    // The aliasing constructor shares the owner's reference count but points at the member. The
    // member is never deleted on its own, and each registered pointer keeps the whole store alive.
    return std::shared_ptr<T>(owner, &object);
}

}  // namespace

TEST(PaymentRegistration, theSessionResolvesThePaymentServices) {
    auto store = std::make_shared<PaymentStore>();
    PaymentSession session;
    ServiceLocator locator;
    const std::shared_ptr<void> owner = store;
    locator.registerSingleton<MarvoSqliteDatabase>(borrowed(owner, *store->db));
    locator.registerSingleton<LocalStorage>(borrowed(owner, *store->storage));
    locator.registerSingleton<KeyValueStore>(borrowed(owner, *store->kv));
    locator.registerSingleton<SyncSessionContext>(borrowed<SyncSessionContext>(owner, store->session));
    locator.registerSingleton<HttpClient>(borrowed(owner, *store->eposHttp), instanceName<EposClient>());
    locator.registerSingleton<ApiUrls>(borrowed(owner, *store->urls));
    locator.registerSingleton<EnvConfig>(borrowed(owner, store->env));
    locator.registerSingleton<OrdersApiClient>(borrowed(owner, *store->orders));
    registerPayment(locator);

    auto types = locator.get<CompanyPaymentTypesRepository>();
    EXPECT_TRUE(runSync(types->getCompanyPaymentTypes(std::nullopt)).empty());
    auto payments = locator.get<MakePaymentRepository>();
    store->put(openOrder("o-1", {orderLine("p-1", 1, 100)}));
    // One unit at 100 gives 100, the same amount paid in cash below.
    EXPECT_DOUBLE_EQ(runSync(payments->getTotalOrderPrice("o-1")), 100);
    PaymentTypeMap<double> chosen;
    chosen.insert({cashType(), 100});
    MakePaymentRequest request;
    request.orderId = QStringLiteral("o-1");
    request.orderType = QStringLiteral("SALE");
    request.payments = chosen;
    runSync(payments->makePayment(request));
    EXPECT_TRUE(runSync(payments->isOrderPaid("o-1")));
    // Paying queues exactly one outbound operation for this order.
    EXPECT_EQ(store->operations("o-1"), 1);
}
