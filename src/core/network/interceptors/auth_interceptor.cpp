#include "core/network/interceptors/auth_interceptor.h"


#include "core/async/detached.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/auth/auth_api_client.h"
#include "core/network/http/back_office_answer.h"
#include "core/network/http/http_client.h"
#include "core/network/network_credentials.h"
#include "core/services/logging/log.h"

namespace marvo {

AuthInterceptor::AuthInterceptor(int sessionGeneration, HttpClient& sessionClient, const ApiTransportFactory& factory,
                                 const ApiUrls& urls, NetworkCredentials& credentials, SessionExpired onSessionExpired)
    : _sessionGeneration(sessionGeneration),
      _sessionClient(&sessionClient),
      _factory(factory),
      _urls(urls),
      _credentials(credentials),
      _onSessionExpired(std::move(onSessionExpired)) {}

AuthInterceptor::~AuthInterceptor() {
    if (_refreshClient) _refreshClient->close(true);
}

void AuthInterceptor::close() {
    _isClosed = true;
    if (_refreshClient) _refreshClient->close(true);
}

bool AuthInterceptor::_sessionAlive() const { return !_isClosed && !_sessionClient.isNull(); }

std::optional<QString> AuthInterceptor::_extractBearer(const HttpRequest& request) {
    const QByteArray value = request.header("Authorization");
    if (!value.startsWith("Bearer ")) return std::nullopt;
    return QString::fromUtf8(value.mid(7));
}

QCoro::Task<ErrorOutcome> AuthInterceptor::onError(RequestFailure failure) {
    if (failure.status() != 401 || _isClosed) co_return ErrorOutcome{std::move(failure)};
    // A write is sent again only on the back office's own refusal: a 401 page of something in
    // between says nothing of whether the back office carried it out.
    if (failure.mayHaveLanded()) co_return ErrorOutcome{std::move(failure)};
    // Kept alive for the whole error stage; the session (and its client) may still end during
    // any wait below, so each wait is followed by a look at whether it is still there.
    const auto self = shared_from_this();
    const std::optional<QString> bearer = _extractBearer(failure.request());
    const QString access = co_await _credentials.accessToken();
    const QString refresh = co_await _credentials.refreshToken();
    if (!_sessionAlive()) co_return ErrorOutcome{std::move(failure)};
    if (access.isEmpty() && refresh.isEmpty() && (!bearer || bearer->isEmpty())) co_return ErrorOutcome{std::move(failure)};
    if (failure.request().extras.value(QString::fromLatin1(retriedKey)).toBool()) {
        _startSessionExpiry();
        co_return ErrorOutcome{std::move(failure)};
    }
    if (!access.isEmpty() && bearer && *bearer != access) {
        ErrorOutcome outcome = co_await _retry(std::move(failure), access);
        co_return outcome;
    }
    const bool refreshed = co_await _refreshToken();
    if (!refreshed || !_sessionAlive()) co_return ErrorOutcome{std::move(failure)};
    const QString token = co_await _credentials.accessToken();
    if (!_sessionAlive()) co_return ErrorOutcome{std::move(failure)};
    ErrorOutcome outcome = co_await _retry(std::move(failure), token);
    co_return outcome;
}

QCoro::Task<ErrorOutcome> AuthInterceptor::_retry(RequestFailure failure, QString token) {
    HttpRequest request = failure.request();
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.extras.insert(QString::fromLatin1(retriedKey), true);
    if (!_sessionAlive()) co_return ErrorOutcome{std::move(failure)};
    try {
        HttpResponse response = co_await _sessionClient->send(std::move(request));
        co_return ErrorOutcome{std::move(response)};
    } catch (const RequestFailure& next) {
        co_return ErrorOutcome{next};
    } catch (...) {
        co_return ErrorOutcome{std::move(failure)};
    }
}

QCoro::Task<bool> AuthInterceptor::_refreshToken() {
    if (_isClosed) co_return false;
    // A plain (non-coroutine) lambda: the member coroutine owns its frame.
    auto work = [this]() { return _performRefresh(); };
    bool result = co_await _refreshInFlight.run(work);
    co_return result;
}

QCoro::Task<bool> AuthInterceptor::_performRefresh() {
    // The refresh outlives a session end that drops the interceptor meanwhile (close() cuts its
    // client off first), so it keeps its interceptor alive until it ends.
    auto self = shared_from_this();
    const QString refresh = co_await _credentials.refreshToken();
    if (refresh.isEmpty()) {
        _startSessionExpiry();
        co_return false;
    }
    _refreshClient = _factory.createApi();
    HttpClient* client = _refreshClient.get();
    bool result = false;
    try {
        AuthApiClient api(*client, _urls.baseUrlFor());
        // Named, not a temporary of the awaiting expression: GCC 12 destroys an aggregate
        // temporary of a co_await expression twice, which here released the stored refresh
        // token's text once too often (freed while the settings still held it).
        const auth::RefreshTokenRequest request{refresh};
        Json body = toJson(request);
        auto refreshing = api.refreshToken(std::move(body));
        auth::RefreshTokenResponse answer = co_await std::move(refreshing);
        const auto& data = answer.data;
        if (data && data->accessToken && !data->accessToken->isEmpty()) {
            co_await _credentials.saveAccessToken(*data->accessToken);
            if (data->refreshToken && !data->refreshToken->isEmpty())
                co_await _credentials.saveRefreshToken(*data->refreshToken);
            Log::d(QStringLiteral("Token refreshed successfully"));
            result = true;
        } else {
            Log::e(QStringLiteral("Token refresh failed: access token is missing"));
        }
    } catch (const RequestFailure& failure) {
        Log::e(QStringLiteral("Token refresh failed"), failure);
        // Only the back office's own refusal ends the session. A proxy's or gateway's page (a 404
        // or 413 of its own) says nothing of the token; nor does a lost answer, after which the
        // stored refresh token may be spent: the next refresh then meets the refusal.
        const auto status = failure.status();
        const bool verdict = failure.response() && carriesBackOfficeVerdict(*failure.response());
        if (verdict && status && *status >= 400 && *status <= 499) _startSessionExpiry();
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("Token refresh failed"), e);
    }
    if (_refreshClient.get() == client) {
        _refreshClient->close(false);
        // The client may still be unwinding its own reply; free it on a later turn.
        _refreshClient.release()->deleteLater();
    }
    co_return result;
}

void AuthInterceptor::_startSessionExpiry() {
    if (_isClosed || _sessionExpiryStarted) return;
    _sessionExpiryStarted = true;
    if (!_onSessionExpired) return;
    auto expire = [](SessionExpired callback, int generation) -> QCoro::Task<> {
        try {
            co_await callback(generation);
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("AuthInterceptor: expiring the session failed"), e);
        }
    };
    startDetached(expire(_onSessionExpired, _sessionGeneration), QStringLiteral("AuthInterceptor: session expiry"));
}

}  // namespace marvo
