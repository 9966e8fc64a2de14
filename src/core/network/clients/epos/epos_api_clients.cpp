#include "core/network/clients/epos/epos_api_clients.h"

#include "core/network/api_urls.h"

namespace marvo {

QString eposTokenFrom(const EnvConfig& env) { return env.value(QStringLiteral("MARVO_EPOS_TOKEN")); }

EposTransactionsApiClient::EposTransactionsApiClient(HttpClient& http, const ApiUrls& urls, QString token)
    : RestClient(http, urls.eposBaseUrl()), _token(std::move(token)) {}

QCoro::Task<epos::EposTransactionResponse> EposTransactionsApiClient::sendTransaction(epos::EposTransactionRequest request) {
    request.token = _token;
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    QueryParams none;
    HttpResponse response = co_await call("POST", QString(), std::move(none), std::move(body));
    epos::EposTransactionResponse out = co_await decode<epos::EposTransactionResponse>(std::move(response));
    co_return out;
}

EposCashboxApiClient::EposCashboxApiClient(HttpClient& http, ServerEnvironment environment, const EnvConfig& env)
    : RestClient(http, fiscalModuleUrl(environment, env)) {}

Json EposCashboxApiClient::openZreportBody(const QString& token) {
    return Json{{"token", token.toStdString()}, {"method", "openZreport"}};
}

QCoro::Task<epos::EposBaseResponse> EposCashboxApiClient::openCashbox(Json body) {
    QueryParams none;
    HttpResponse response = co_await call("POST", QString(), std::move(none), encodeMap(body));
    epos::EposBaseResponse out = co_await decode<epos::EposBaseResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
