/*
 * Declares the three read-only company requests; construction is inherited from RestClient, and a
 * result is available once the returned task has been awaited.
 */
#pragma once

#include "core/network/clients/company/company_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

class CompanyApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<company::CompanyResponse> getCompany();
    QCoro::Task<company::CompanyCurrenciesResponse> getCompanyCurrencies();
    QCoro::Task<company::CompanyPaymentTypeResponse> getCompanyPaymentTypes(QString companyId, qint64 limit);
};

}  // namespace marvo
