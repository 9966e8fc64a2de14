/*
 * Implements the order endpoints as coroutines with one shared path: build the query or body,
 * await call, then decode the answer into a typed record. Parameters are taken by value because
 * the coroutine may suspend, and a reference to a caller's temporary could dangle by the time it
 * resumes. Order search has two forms, the plain one resting on the dated one, so paging and query
 * rules live in one place. The precheck is the exception that returns no record.
 */
#include "core/network/clients/orders/orders_api_client.h"

namespace marvo {

QCoro::Task<orders::CreateOfflineOrdersResponse> OrdersApiClient::orderOffline(QString answerChannel,
                                                                               orders::OfflineOrderRequest request) {
    // Encoding is awaited with DecodeOn::worker, and request is moved in, so it must not be read
    // afterwards.
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    QueryParams query{{QString::fromLatin1(responseChannelKey), std::move(answerChannel)}};
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/order-offline"), std::move(query), std::move(body));
    orders::CreateOfflineOrdersResponse out =
        co_await decode<orders::CreateOfflineOrdersResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> OrdersApiClient::editOrder(QString orderId, Json body) {
    // The id passes through segment before it joins the path; keep that for new id-based paths.
    HttpResponse response =
        co_await call("PUT", QStringLiteral("/v2/order/") + segment(orderId), {}, encodeMap(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> OrdersApiClient::deleteOrder(QString orderId) {
    HttpResponse response = co_await call("DELETE", QStringLiteral("/v2/order/") + segment(orderId));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

// Drops the server date and keeps the body. Callers that need the date use searchOrdersDated
// directly.
QCoro::Task<orders::OrderSearchResponse> OrdersApiClient::searchOrders(QString companyId, qint64 page, qint64 limit,
                                                                       std::optional<QString> startDate,
                                                                       std::optional<QString> endDate,
                                                                       std::optional<QString> lastUpdate,
                                                                       std::optional<QString> withDeleted) {
    Dated<orders::OrderSearchResponse> answer =
        co_await searchOrdersDated(std::move(companyId), page, limit, std::move(startDate), std::move(endDate),
                                   std::move(lastUpdate), std::move(withDeleted));
    co_return std::move(answer.body);
}

QCoro::Task<Dated<orders::OrderSearchResponse>> OrdersApiClient::searchOrdersDated(
    QString companyId, qint64 page, qint64 limit, std::optional<QString> startDate, std::optional<QString> endDate,
    std::optional<QString> lastUpdate, std::optional<QString> withDeleted) {
    QueryParams query{
        {QStringLiteral("company_id"), std::move(companyId)}, {QStringLiteral("page"), text(page)},
        {QStringLiteral("limit"), text(limit)},               {QStringLiteral("start_date"), std::move(startDate)},
        {QStringLiteral("end_date"), std::move(endDate)},     {QStringLiteral("last_update"), std::move(lastUpdate)},
        {QStringLiteral("with_deleted"), std::move(withDeleted)},
    };
    HttpResponse response = co_await call("GET", QStringLiteral("/v3/order-search"), std::move(query));
    // Must come before decodePage, which is handed the response by move; reading the date
    // afterwards would use a moved-from object.
    std::optional<QDateTime> sentAt = serverDateOf(response);
    // A page's orders are counted across its date groups.
    const PageRows rows{{"orders_sorted_by_date_list", "*", "orders"}, limit};
    auto decoding = decodePage<orders::OrderSearchResponse>(std::move(response), rows);
    orders::OrderSearchResponse out = co_await std::move(decoding);
    co_return Dated<orders::OrderSearchResponse>{std::move(out), std::move(sentAt)};
}

// Gives back only a BaseResponse; the chunk list arrives separately, in the websocket answer
// modelled by OrderCacheResponse.
QCoro::Task<BaseResponse> OrdersApiClient::getOrdersCache() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v2/order-by-date-with-items/cache"));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<orders::PrefixResponse> OrdersApiClient::getOrderPrefix(QString deviceId) {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/order-number-prefix/") + segment(deviceId));
    orders::PrefixResponse out = co_await decode<orders::PrefixResponse>(std::move(response));
    co_return out;
}

// Completes without a value: the response body is neither decoded nor returned, so a caller learns
// only that the call finished or threw.
QCoro::Task<> OrdersApiClient::orderPrecheck(QString orderId, orders::OrderPrecheckRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    co_await call("POST", QStringLiteral("/v1/order-precheck/") + segment(orderId), {}, std::move(body));
}

}  // namespace marvo
