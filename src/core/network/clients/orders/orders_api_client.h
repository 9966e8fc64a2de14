#pragma once

#include "core/network/clients/orders/create_offline_orders_response.h"
#include "core/network/clients/orders/offline_order_request.h"
#include "core/network/clients/orders/order_requests.h"
#include "core/network/clients/orders/order_responses.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/http/answer_headers.h"
#include "core/network/rest_client.h"

namespace marvo {

// Orders: uploads finished sales, edits and deletes server orders, pages through them, asks for
// the orders cache and the device's order-number prefix, and prechecks an order before a QR
// payment. Bodies are written and answers read in the shared JSON worker.
class OrdersApiClient : public RestClient {
public:
    using RestClient::RestClient;

    // `answerChannel` is "HTTP" from every caller, so the verdict comes in the HTTP body.
    QCoro::Task<orders::CreateOfflineOrdersResponse> orderOffline(QString answerChannel,
                                                                  orders::OfflineOrderRequest request);
    // `body` is an EditOrderRequest the caller has written; the answer's message is a correlation id.
    QCoro::Task<BaseResponse> editOrder(QString orderId, Json body);
    QCoro::Task<BaseResponse> deleteOrder(QString orderId);
    QCoro::Task<orders::OrderSearchResponse> searchOrders(QString companyId, qint64 page, qint64 limit,
                                                          std::optional<QString> startDate,
                                                          std::optional<QString> endDate,
                                                          std::optional<QString> lastUpdate,
                                                          std::optional<QString> withDeleted);
    // The same page with the server's time of the answer.
    QCoro::Task<Dated<orders::OrderSearchResponse>> searchOrdersDated(QString companyId, qint64 page, qint64 limit,
                                                                      std::optional<QString> startDate,
                                                                      std::optional<QString> endDate,
                                                                      std::optional<QString> lastUpdate,
                                                                      std::optional<QString> withDeleted);
    QCoro::Task<BaseResponse> getOrdersCache();
    QCoro::Task<orders::PrefixResponse> getOrderPrefix(QString deviceId);
    // Completes on any successful status; the answer's content is not read.
    QCoro::Task<> orderPrecheck(QString orderId, orders::OrderPrecheckRequest request);
};

}  // namespace marvo
