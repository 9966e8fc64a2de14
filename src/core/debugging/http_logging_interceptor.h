#pragma once

#include <QString>

#include "core/network/http/http_interceptor.h"

namespace marvo {

class NetworkCapture;

// Records every request, answer and error of one HTTP client into the capture and passes each on
// unchanged. A failure inside the capture never reaches the traffic.
class HttpLoggingInterceptor : public HttpInterceptor {
public:
    static constexpr const char* requestIdKey = "network_debugger.requestId";
    static constexpr const char* attemptKey = "network_debugger.attempt";
    static constexpr const char* callKey = "network_debugger.call";

    // `clientBaseUrl` completes requests that leave their base address to the client.
    explicit HttpLoggingInterceptor(NetworkCapture* capture, QString clientBaseUrl = {});

    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;
    QCoro::Task<HttpResponse> onResponse(HttpRequest request, HttpResponse response) override;
    QCoro::Task<ErrorOutcome> onError(RequestFailure failure) override;

private:
    void finish(HttpRequest& request, const HttpResponse* response, const RequestFailure* failure) noexcept;

    NetworkCapture* _capture;
    QString _clientBaseUrl;
};

}  // namespace marvo
