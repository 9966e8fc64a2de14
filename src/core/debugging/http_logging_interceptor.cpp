/*
 * Records HTTP attempts as begin/finish pairs on the capture. onRequest opens a call and leaves
 * its handle, request id and attempt number in the request's extras; onResponse and onError take
 * the handle out and close the call through the shared finish(). The extras are the link between
 * the two halves, so the same extras must come back with the answer. Exceptions thrown while
 * recording are swallowed, and a null capture switches recording off.
 */
#include "core/debugging/http_logging_interceptor.h"

#include <QUrl>
#include <QVariant>

#include "core/async/id_generator.h"
#include "core/debugging/network_capture.h"
#include "core/debugging/network_log_retry.h"

Q_DECLARE_METATYPE(std::shared_ptr<marvo::NetworkLogCall>)

namespace marvo {

namespace {

using CallPtr = std::shared_ptr<NetworkLogCall>;

QString key(const char* k) { return QString::fromLatin1(k); }

CaptureBody requestBody(const HttpRequest& request) {
    // Multipart takes precedence over a plain body, and just the number of parts is recorded, not
    // their contents.
    if (!request.multipart.empty()) return CapturedFormData{0, static_cast<int>(request.multipart.size())};
    if (!request.body) return nlohmann::ordered_json();
    return NetworkLogSanitizer::decodeBody(*request.body, request.contentType);
}

QByteArray headerValue(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

HeaderList requestHeaders(const HttpRequest& request) {
    HeaderList headers = request.headers;
    // The content type may be held outside the header list; it is added here unless a header
    // already gives one, so this step adds no second one.
    if (!request.contentType.isEmpty() && !request.hasHeader("Content-Type"))
        headers.emplace_back("Content-Type", request.contentType);
    return headers;
}

}  // namespace

HttpLoggingInterceptor::HttpLoggingInterceptor(NetworkCapture* capture, QString clientBaseUrl)
    : _capture(capture), _clientBaseUrl(std::move(clientBaseUrl)) {}

QCoro::Task<HttpRequest> HttpLoggingInterceptor::onRequest(HttpRequest request) {
    try {
        // A handle already in the extras means this attempt is open, so a second pass must not
        // begin another.
        if (_capture && !request.extras.value(key(callKey)).value<CallPtr>()) {
            const QString url = request.url(_clientBaseUrl);
            std::optional<NetworkLogRetry::Claim> claim;
            if (auto scope = NetworkLogRetry::of(request)) claim = scope->claim(request.method, url);
            const QVariant storedId = request.extras.value(key(requestIdKey));
            QString requestId = storedId.toString();
            // An id already stored on the request wins over the scope's, and a fresh one is made
            // only when neither exists.
            if (requestId.isEmpty()) requestId = claim ? claim->requestId : IdGenerator::instance().newId();
            // Without a claim the stored number is raised: a first send finds nothing, reads 0 and
            // becomes 1; a resend carrying 1 becomes 2.
            const int attempt = claim ? claim->attempt : request.extras.value(key(attemptKey)).toInt() + 1;
            request.extras.insert(key(requestIdKey), requestId);
            request.extras.insert(key(attemptKey), attempt);
            CallPtr call = _capture->begin(request.method, QUrl(url), requestHeaders(request), requestBody(request),
                                           requestId, attempt);
            request.extras.insert(key(callKey), QVariant::fromValue(call));
        }
    } catch (...) {
        // Diagnostics never change traffic.
    }
    co_return request;
}

void HttpLoggingInterceptor::finish(HttpRequest& request, const HttpResponse* response,
                                    const RequestFailure* failure) noexcept {
    try {
        // take() removes the handle, so finishing the same request object again finds nothing and
        // returns.
        const QVariant stored = request.extras.take(key(callKey));
        const CallPtr call = stored.value<CallPtr>();
        if (!call || !_capture) return;
        std::optional<int> status;
        std::optional<HeaderList> headers;
        CaptureBody body = nlohmann::ordered_json();
        if (response) {
            status = response->status;
            headers = response->headers;
            body = NetworkLogSanitizer::decodeBody(response->body, headerValue(response->headers, "Content-Type"));
        }
        std::optional<CapturedError> error;
        // The text is built from the failure's kind and status alone; a failure without a status
        // reads "status none".
        if (failure) {
            const auto failedStatus = failure->status();
            error = CapturedError{
                QStringLiteral("RequestFailure"),
                QStringLiteral("HTTP %1 (status %2)")
                    .arg(RequestFailure::kindName(failure->kind()),
                         failedStatus ? QString::number(*failedStatus) : QStringLiteral("none")),
                failure->kind() == RequestFailure::Kind::cancelled};
        }
        _capture->finish(call, status, headers, body, error);
    } catch (...) {
    }
}

QCoro::Task<HttpResponse> HttpLoggingInterceptor::onResponse(HttpRequest request, HttpResponse response) {
    finish(request, &response, nullptr);
    co_return response;
}

QCoro::Task<ErrorOutcome> HttpLoggingInterceptor::onError(RequestFailure failure) {
    if (!failure.request().extras.contains(key(callKey))) co_return ErrorOutcome{std::move(failure)};
    // The failure goes on with the finished attempt taken off its options, so that sending the
    // same options again counts as the next attempt.
    HttpRequest request = failure.request();
    // Refers into failure, which must therefore stay whole until finish() has read it.
    const std::optional<HttpResponse>& answer = failure.response();
    finish(request, answer ? &*answer : nullptr, &failure);
    co_return ErrorOutcome{RequestFailure(failure.kind(), std::move(request), failure.response(), failure.error())};
}

}  // namespace marvo
