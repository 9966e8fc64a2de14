#pragma once

#include "core/config/env_config.h"
#include "core/config/server_environment.h"
#include "core/network/clients/epos/epos_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

class ApiUrls;

// The fiscal-service access token comes from the configuration ("MARVO_EPOS_TOKEN"); it is sent
// with every request and never logged.
QString eposTokenFrom(const EnvConfig& env);

// Sends one fiscal transaction (sale or refund) to the fiscal-module service.
class EposTransactionsApiClient : public RestClient {
public:
    EposTransactionsApiClient(HttpClient& http, const ApiUrls& urls, QString token);
    // Returns the answer whatever its "error" says; the caller judges it.
    QCoro::Task<epos::EposTransactionResponse> sendTransaction(epos::EposTransactionRequest request);

private:
    QString _token;
};

// Sends fiscal shift operations (the Z-report opening).
class EposCashboxApiClient : public RestClient {
public:
    EposCashboxApiClient(HttpClient& http, ServerEnvironment environment, const EnvConfig& env);
    QCoro::Task<epos::EposBaseResponse> openCashbox(Json body);
    // The body of the Z-report opening, with the configured token.
    [[nodiscard]] static Json openZreportBody(const QString& token);
};

}  // namespace marvo
