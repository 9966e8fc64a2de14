/*
 * Fetches a company's receipt templates with one GET and decodes them into records.
 */
#include "core/network/clients/receipts/cheques_api_client.h"

namespace marvo {

// The limit is passed on unchanged, and no further page is requested.
QCoro::Task<receipts::ChequeResponse> ChequesApiClient::getCheques(QString companyId, qint64 limit) {
    QueryParams query{{QStringLiteral("company_id"), std::move(companyId)}, {QStringLiteral("limit"), text(limit)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/cheque"), std::move(query));
    receipts::ChequeResponse out = co_await decode<receipts::ChequeResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
