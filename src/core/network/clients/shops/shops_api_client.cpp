/*
 * Fetches the shops with one GET and decodes them into records.
 */
#include "core/network/clients/shops/shops_api_client.h"

namespace marvo {

QCoro::Task<shops::ShopsResponse> ShopsApiClient::getShops(bool onlyAllowed, qint64 limit) {
    // The flag is always sent, as false too, never left out.
    QueryParams query{{QStringLiteral("only_allowed"), text(onlyAllowed)}, {QStringLiteral("limit"), text(limit)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/shop"), std::move(query));
    shops::ShopsResponse out = co_await decode<shops::ShopsResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
