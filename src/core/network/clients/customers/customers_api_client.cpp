#include "core/network/clients/customers/customers_api_client.h"

namespace marvo {

QCoro::Task<customers::CustomersResponse> CustomersApiClient::getCustomers(qint64 page, qint64 limit,
                                                                           std::optional<QString> lastUpdateDate) {
    Dated<customers::CustomersResponse> answer = co_await getCustomersDated(page, limit, std::move(lastUpdateDate));
    co_return std::move(answer.body);
}

QCoro::Task<Dated<customers::CustomersResponse>> CustomersApiClient::getCustomersDated(
    qint64 page, qint64 limit, std::optional<QString> lastUpdateDate) {
    QueryParams query{{QStringLiteral("page"), text(page)},
                      {QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("last_update_date"), std::move(lastUpdateDate)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/customer"), std::move(query));
    std::optional<QDateTime> sentAt = serverDateOf(response);
    const PageRows rows{{"customers"}, limit};
    auto decoding = decodePage<customers::CustomersResponse>(std::move(response), rows);
    customers::CustomersResponse out = co_await std::move(decoding);
    co_return Dated<customers::CustomersResponse>{std::move(out), std::move(sentAt)};
}

QCoro::Task<BaseResponse> CustomersApiClient::createCustomer(customers::CreateCustomerRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    HttpResponse response = co_await call("POST", QStringLiteral("/v1/customer"), {}, std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> CustomersApiClient::getCustomersCache() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/customer/cache"));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
