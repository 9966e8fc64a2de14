#include "core/network/rest_client.h"

#include <QStringList>
#include <QUrl>

#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

QString RestClient::segment(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

void RestClient::logParseError(const std::exception_ptr& error) {
    Log::e(QStringLiteral("API parse error (payload omitted)"), error);
}

void RestClient::logIgnoredKeys(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    QStringList names;
    for (const auto& key : keys) names << QString::fromStdString(key);
    Log::w(QStringLiteral("API decode: ignored keys of an unexpected type: ") + names.join(QStringLiteral(", ")));
}

Json RestClient::requireBody(const QByteArray& body) {
    Json json = parseJsonBody(body);
    if (json.is_null()) throw JsonDecodeError("(answer)", "present");
    return json;
}

Json RestClient::parseRaw(const QByteArray& body) {
    try {
        return parseJsonBody(body);
    } catch (...) {
        logParseError(std::current_exception());
        throw;
    }
}

QCoro::Task<HttpResponse> RestClient::call(QByteArray method, QString path, QueryParams query,
                                           std::optional<QByteArray> jsonBody) {
    HttpRequest request;
    request.method = std::move(method);
    request.baseUrl = _baseUrl;
    request.path = std::move(path);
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
    if (request.baseUrl.trimmed().isEmpty()) request.baseUrl = _baseUrl;
    HttpResponse response = co_await _http.send(std::move(request));
    co_return response;
}

}  // namespace marvo
