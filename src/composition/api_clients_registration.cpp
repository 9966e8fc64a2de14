/*
 * Registers the API clients as lazy singletons, all through one template that gives each the
 * session's HTTP client and the company's base address. Registration builds nothing: a client
 * comes into being when it is first asked for, and its dependencies are looked up at that moment.
 */
#include "composition/core_registrations.h"

#include "core/di/service_locator.h"
#include "core/network/api_urls.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/company/company_api_client.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/clients/logs/logs_api_client.h"
#include "core/network/clients/loyalty/loyalty_api_client.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/network/clients/product_import/product_import_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/receipts/cheques_api_client.h"
#include "core/network/clients/shops/shops_api_client.h"
#include "core/network/clients/system/system_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/network/http/http_client.h"

namespace marvo {
namespace {

// A client of the main API over the session's HTTP client, addressed at the company's host.
template <typename Client>
void registerClient(ServiceLocator& locator) {
    // Because the lookups sit inside the factory, the session's HTTP client and ApiUrls must be
    // registered by the first request for a client, not by this call. A refused company name
    // likewise surfaces at that first request.
    locator.registerLazySingleton<Client>([](ServiceLocator& l) {
        auto http = l.get<HttpClient>(instanceName<SessionClient>());
        auto urls = l.get<ApiUrls>();
        const QString baseUrl = urls->baseUrlFor();  // refuses a company name that is no host label
        // The client is handed the bare HTTP client and a finished address string, not the shared
        // handles. Those travel in together(http, urls), so that what the client refers to is held
        // along with it.
        return makeHolding<Client, Client>(together(http, urls), *http, baseUrl);
    });
}

}  // namespace

// The order of these lines carries no meaning, since no factory here asks for another client. A
// new client needs one line and a constructor that accepts the HTTP client and the base address.
void registerApiClients(ServiceLocator& locator) {
    registerClient<ApplicationsApiClient>(locator);
    registerClient<MarvoPayApiClient>(locator);
    registerClient<BookmarksApiClient>(locator);
    registerClient<CashboxApiClient>(locator);
    registerClient<ChequesApiClient>(locator);
    registerClient<CompanyApiClient>(locator);
    registerClient<CustomersApiClient>(locator);
    registerClient<DebtsApiClient>(locator);
    registerClient<FilesApiClient>(locator);
    registerClient<GiftCardsApiClient>(locator);
    registerClient<LogsApiClient>(locator);
    registerClient<LoyaltyApiClient>(locator);
    registerClient<OrdersApiClient>(locator);
    registerClient<PriceTagApiClient>(locator);
    registerClient<ProductImportApiClient>(locator);
    registerClient<ProductsApiClient>(locator);
    registerClient<ShopsApiClient>(locator);
    registerClient<SystemApiClient>(locator);
    registerClient<UsersApiClient>(locator);
}

}  // namespace marvo
