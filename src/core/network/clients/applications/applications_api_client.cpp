/*
 * Lists the applications and switches one on or off, each as a single awaited request through the
 * RestClient helpers.
 */
#include "core/network/clients/applications/applications_api_client.h"

namespace marvo {

QCoro::Task<ApplicationsResponse> ApplicationsApiClient::getApplications() {
    // One page of up to 1000 is asked for, and no second request follows.
    QueryParams query{{QStringLiteral("limit"), QStringLiteral("1000")}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/application"), std::move(query));
    ApplicationsResponse out = co_await decode<ApplicationsResponse>(std::move(response));
    co_return out;
}

QCoro::Task<> ApplicationsApiClient::activate(ActivateApplicationRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    QueryParams none;
    // The answer's content is dropped undecoded: the caller learns only that the call finished, or
    // gets whatever exception `call` throws.
    HttpResponse ignored = co_await call("POST", QStringLiteral("/v1/application/activate"), std::move(none), std::move(body));
    Q_UNUSED(ignored);
}

QCoro::Task<> ApplicationsApiClient::deactivate(ActivateApplicationRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    QueryParams none;
    HttpResponse ignored = co_await call("POST", QStringLiteral("/v1/application/deactivate"), std::move(none), std::move(body));
    Q_UNUSED(ignored);
}

}  // namespace marvo
