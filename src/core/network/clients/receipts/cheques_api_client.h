#pragma once

#include "core/network/clients/receipts/cheque_records.h"
#include "core/network/rest_client.h"

namespace marvo {

// The company's receipt templates; the answer is read in the shared JSON worker.
class ChequesApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<receipts::ChequeResponse> getCheques(QString companyId, qint64 limit);
};

}  // namespace marvo
