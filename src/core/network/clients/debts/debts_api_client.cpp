#include "core/network/clients/debts/debts_api_client.h"

namespace marvo {

using namespace debts;

QCoro::Task<ClientDebtsResponse> DebtsApiClient::getDebts(qint64 limit, qint64 page, bool withTransactions,
                                                          std::optional<QString> lastUpdate) {
    Dated<ClientDebtsResponse> answer = co_await getDebtsDated(limit, page, withTransactions, std::move(lastUpdate));
    co_return std::move(answer.body);
}

QCoro::Task<Dated<ClientDebtsResponse>> DebtsApiClient::getDebtsDated(qint64 limit, qint64 page, bool withTransactions,
                                                                      std::optional<QString> lastUpdate) {
    QueryParams query{{QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("page"), text(page)},
                      {QStringLiteral("with_transactions"), text(withTransactions)},
                      {QStringLiteral("last_update"), std::move(lastUpdate)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/debt"), std::move(query));
    std::optional<QDateTime> sentAt = serverDateOf(response);
    const PageRows rows{{"data"}, limit};
    auto decoding = decodePage<ClientDebtsResponse>(std::move(response), rows);
    ClientDebtsResponse out = co_await std::move(decoding);
    co_return Dated<ClientDebtsResponse>{std::move(out), std::move(sentAt)};
}

QCoro::Task<ClientDebtItemDto> DebtsApiClient::getDebtDetails(QString debtId) {
    Dated<ClientDebtItemDto> answer = co_await getDebtDetailsDated(std::move(debtId));
    co_return std::move(answer.body);
}

QCoro::Task<Dated<ClientDebtItemDto>> DebtsApiClient::getDebtDetailsDated(QString debtId) {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/debt/") + segment(debtId));
    std::optional<QDateTime> sentAt = serverDateOf(response);
    ClientDebtItemDto out = co_await decode<ClientDebtItemDto>(std::move(response));
    co_return Dated<ClientDebtItemDto>{std::move(out), std::move(sentAt)};
}

QCoro::Task<BaseResponse> DebtsApiClient::updateDebt(QString debtId, UpdateClientDebtRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    HttpResponse response = co_await call("PUT", QStringLiteral("/v1/debt/") + segment(debtId), {}, std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> DebtsApiClient::makePaymentForDebt(QString debtId, PaymentForDebtRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    HttpResponse response = co_await call("POST", QStringLiteral("/v1/debt/") + segment(debtId), {}, std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> DebtsApiClient::bulkRepayDebts(BulkRepaymentRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    HttpResponse response = co_await call("POST", QStringLiteral("/v1/bulk-repay-debts"), {}, std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<CustomersWithDebtsResponse> DebtsApiClient::getCustomersWithDebtList(bool hasDebt, qint64 limit,
                                                                                 qint64 page, QString search) {
    // All four keys go out every time, the search text even when empty.
    QueryParams query{{QStringLiteral("has_debt"), text(hasDebt)},
                      {QStringLiteral("page"), text(page)},
                      {QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("search"), std::move(search)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/customers-list"), std::move(query));
    CustomersWithDebtsResponse out = co_await decode<CustomersWithDebtsResponse>(std::move(response));
    co_return out;
}

QCoro::Task<CustomerDebtStatusResponse> DebtsApiClient::getCustomerDebtStatus(QString customerId) {
    Dated<CustomerDebtStatusResponse> answer = co_await getCustomerDebtStatusDated(std::move(customerId));
    co_return std::move(answer.body);
}

QCoro::Task<Dated<CustomerDebtStatusResponse>> DebtsApiClient::getCustomerDebtStatusDated(QString customerId) {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/customer-debt/") + segment(customerId));
    std::optional<QDateTime> sentAt = serverDateOf(response);
    CustomerDebtStatusResponse out = co_await decode<CustomerDebtStatusResponse>(std::move(response));
    co_return Dated<CustomerDebtStatusResponse>{std::move(out), std::move(sentAt)};
}

}  // namespace marvo
