#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "core/network/http/http_interceptor.h"
#include "core/async/single_flight.h"

namespace marvo {

class ApiTransportFactory;
class ApiUrls;
class HttpClient;
class NetworkCredentials;

// The error stage of the session's main-API client: a 401 answer gets one shared token refresh and
// one retry; a refused refresh or a second 401 ends the session (once).
class AuthInterceptor : public HttpInterceptor, public std::enable_shared_from_this<AuthInterceptor> {
public:
    static constexpr auto retriedKey = "auth_interceptor_retried";
    using SessionExpired = std::function<QCoro::Task<>(int generation)>;

    AuthInterceptor(int sessionGeneration, HttpClient& sessionClient, const ApiTransportFactory& factory,
                    const ApiUrls& urls, NetworkCredentials& credentials, SessionExpired onSessionExpired);
    ~AuthInterceptor() override;

    QCoro::Task<ErrorOutcome> onError(RequestFailure failure) override;
    // Starts or joins the single refresh; true when a new access token was stored.
    QCoro::Task<bool> _refreshToken();
    // The session end: no more refreshes or expiries; a running refresh is cut off.
    void close();
    [[nodiscard]] bool isClosed() const { return _isClosed; }

private:
    QCoro::Task<bool> _performRefresh();
    QCoro::Task<ErrorOutcome> _retry(RequestFailure failure, QString token);
    static std::optional<QString> _extractBearer(const HttpRequest& request);
    // Whether the session this interceptor serves is still there to retry on.
    [[nodiscard]] bool _sessionAlive() const;
    void _startSessionExpiry();

    int _sessionGeneration;
    // The session's client goes away with the session, possibly while a refresh is awaited.
    QPointer<HttpClient> _sessionClient;
    const ApiTransportFactory& _factory;
    const ApiUrls& _urls;
    NetworkCredentials& _credentials;
    SessionExpired _onSessionExpired;
    SingleFlight<bool> _refreshInFlight;
    bool _sessionExpiryStarted = false;
    std::unique_ptr<HttpClient> _refreshClient;
    bool _isClosed = false;
};

}  // namespace marvo
