#pragma once

#include "core/network/clients/debts/debt_records.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/http/answer_headers.h"
#include "core/network/rest_client.h"

namespace marvo {

// Customer debts: pages and single debts, edits, repayments, the customers who owe money and one
// customer's debt summary. Bodies and answers go through the shared JSON worker.
class DebtsApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<debts::ClientDebtsResponse> getDebts(qint64 limit, qint64 page, bool withTransactions = true,
                                                     std::optional<QString> lastUpdate = std::nullopt);
    // The same page with the server's time of the answer.
    QCoro::Task<Dated<debts::ClientDebtsResponse>> getDebtsDated(qint64 limit, qint64 page, bool withTransactions = true,
                                                                 std::optional<QString> lastUpdate = std::nullopt);
    QCoro::Task<debts::ClientDebtItemDto> getDebtDetails(QString debtId);
    // The same debt with the server's time of the answer.
    QCoro::Task<Dated<debts::ClientDebtItemDto>> getDebtDetailsDated(QString debtId);
    // The answer's message is the correlation id of the websocket confirmation.
    QCoro::Task<BaseResponse> updateDebt(QString debtId, debts::UpdateClientDebtRequest request);
    QCoro::Task<BaseResponse> makePaymentForDebt(QString debtId, debts::PaymentForDebtRequest request);
    QCoro::Task<BaseResponse> bulkRepayDebts(debts::BulkRepaymentRequest request);
    QCoro::Task<debts::CustomersWithDebtsResponse> getCustomersWithDebtList(bool hasDebt, qint64 limit, qint64 page,
                                                                            QString search);
    QCoro::Task<debts::CustomerDebtStatusResponse> getCustomerDebtStatus(QString customerId);
    // The same summary with the server's time of the answer.
    QCoro::Task<Dated<debts::CustomerDebtStatusResponse>> getCustomerDebtStatusDated(QString customerId);
};

}  // namespace marvo
