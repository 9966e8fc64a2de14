/*
 * Fetches the company, its currencies and its payment types, each with one GET whose response is
 * moved into decode for the matching type. The currencies come from a /v2 path, the other two from
 * /v1, so the version belongs to the single path.
 */
#include "core/network/clients/company/company_api_client.h"

namespace marvo {

using namespace company;

QCoro::Task<CompanyResponse> CompanyApiClient::getCompany() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/company"));
    CompanyResponse out = co_await decode<CompanyResponse>(std::move(response));
    co_return out;
}

QCoro::Task<CompanyCurrenciesResponse> CompanyApiClient::getCompanyCurrencies() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v2/company-currencies"));
    CompanyCurrenciesResponse out = co_await decode<CompanyCurrenciesResponse>(std::move(response));
    co_return out;
}

QCoro::Task<CompanyPaymentTypeResponse> CompanyApiClient::getCompanyPaymentTypes(QString companyId, qint64 limit) {
    // The caller's limit is sent without a range check here.
    QueryParams query{{QStringLiteral("company_id"), companyId}, {QStringLiteral("limit"), text(limit)}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/company-payment-type"), std::move(query));
    CompanyPaymentTypeResponse out = co_await decode<CompanyPaymentTypeResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
