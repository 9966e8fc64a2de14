/*
 * Builds requests against the client's base address and turns answer bytes into JSON. Sending is
 * awaited by the caller, while parseRaw parses in the shared JSON worker and logs a failure once
 * it is back here.
 */
#include "core/network/rest_client.h"

#include <QUrl>

#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing: "a/b" becomes
// "a%2Fb".
QString RestClient::segment(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

void RestClient::logParseError(const std::exception_ptr& error) {
    Log::e(QStringLiteral("API parse error (payload omitted)"), error);
}

// Called inside the worker functions of decode, decodePage and decodeList. An empty body parses to
// null, so it raises the same error as a literal null.
Json RestClient::requireBody(const QByteArray& body, const PageRows* page) {
    Json json = parseJsonBody(body, page);
    if (json.is_null()) throw JsonDecodeError("(answer)", "present");
    return json;
}

QCoro::Task<Json> RestClient::parseRaw(QByteArray body) {
    std::exception_ptr error;
    try {
        // The body is moved into the function, so the worker's bytes do not depend on this
        // coroutine's parameter.
        auto parsing = JsonWorker::execute([body = std::move(body)] { return parseJsonBody(body); });
        Json json = co_await std::move(parsing);
        co_return json;
    } catch (...) {
        error = std::current_exception();
    }
    logParseError(error);
    std::rethrow_exception(error);
}

QCoro::Task<HttpResponse> RestClient::call(QByteArray method, QString path, QueryParams query,
                                           std::optional<QByteArray> jsonBody) {
    HttpRequest request;
    request.method = std::move(method);
    request.baseUrl = _baseUrl;
    request.path = std::move(path);
    // Only an entry without a value is left out; one holding an empty string is kept.
    for (auto& [key, value] : query)
        if (value) request.query.emplace_back(key, *value);
    if (jsonBody) {
        request.body = std::move(*jsonBody);
        request.contentType = "application/json";
    }
    request.setHeader("Accept", "application/json");
    HttpResponse response = co_await _http.send(std::move(request));
    co_return response;
}

QCoro::Task<HttpResponse> RestClient::sendRequest(HttpRequest request) {
    // A base address of nothing but spaces also counts as absent.
    if (request.baseUrl.trimmed().isEmpty()) request.baseUrl = _baseUrl;
    HttpResponse response = co_await _http.send(std::move(request));
    co_return response;
}

}  // namespace marvo
