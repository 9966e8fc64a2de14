#pragma once

#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/http/answer_headers.h"
#include "core/network/rest_client.h"

namespace marvo {

// Customer cards: pages for the synchronisation and the dashboard, the bootstrap cache, and the
// delivery of customers created offline. Bodies and answers go through the shared JSON worker.
class CustomersApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<customers::CustomersResponse> getCustomers(qint64 page, qint64 limit,
                                                           std::optional<QString> lastUpdateDate);
    // The same page with the server's time of the answer.
    QCoro::Task<Dated<customers::CustomersResponse>> getCustomersDated(qint64 page, qint64 limit,
                                                                       std::optional<QString> lastUpdateDate);
    // The answer's message is the correlation id of the websocket answer.
    QCoro::Task<BaseResponse> createCustomer(customers::CreateCustomerRequest request);
    QCoro::Task<BaseResponse> getCustomersCache();
};

}  // namespace marvo
