#include "core/network/clients/customers/customers_api_client.h"

namespace marvo {

QCoro::Task<customers::CustomersResponse> CustomersApiClient::getCustomers(qint64 page, qint64 limit,
                                                                           std::optional<QString> lastUpdateDate) {
    QueryParams query{{QStringLiteral("page"), text(page)},
                      {QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("last_update_date"), std::move(lastUpdateDate)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/customer"), std::move(query));
    customers::CustomersResponse out = co_await decode<customers::CustomersResponse>(std::move(response), DecodeOn::worker);
    co_return out;
}

QCoro::Task<BaseResponse> CustomersApiClient::createCustomer(customers::CreateCustomerRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    HttpResponse response = co_await call("POST", QStringLiteral("/v1/customer"), {}, std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response), DecodeOn::worker);
    co_return out;
}

QCoro::Task<BaseResponse> CustomersApiClient::getCustomersCache() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/customer/cache"));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response), DecodeOn::worker);
    co_return out;
}

}  // namespace marvo
