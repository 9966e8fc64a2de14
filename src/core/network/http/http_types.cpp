/*
 * Builds the parts of a request that the client sends and describes how one failed. Header lookups
 * ignore case, and the address is joined from base, path and query. A RequestFailure keeps its
 * request and any response, from which it later works out the status and whether a write may have
 * landed.
 */
#include "core/network/http/http_types.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/network/http/back_office_answer.h"

namespace marvo {

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    // A missing header and one with an empty value look alike here; hasHeader tells them apart.
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    // Every spelling of the name is dropped first, so one entry remains, now last in the list.
    std::erase_if(headers, [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.emplace_back(name, value);
}

QString HttpRequest::url(const QString& clientBaseUrl) const {
    QString base = baseUrl.trimmed().isEmpty() ? clientBaseUrl : baseUrl;
    QString full;
    if (path.isEmpty()) {
        full = base;
    } else if (base.isEmpty()) {
        full = path;
    } else {
        const bool baseSlash = base.endsWith(QLatin1Char('/'));
        const bool pathSlash = path.startsWith(QLatin1Char('/'));
        // Exactly one slash joins the two: "api/" with "/items" and "api" with "items" both give
        // "api/items".
        if (baseSlash && pathSlash) full = base + path.mid(1);
        else if (!baseSlash && !pathSlash) full = base + QLatin1Char('/') + path;
        else full = base + path;
    }
    if (query.empty()) return full;
    QString encoded;
    for (const auto& [k, v] : query) {
        if (!encoded.isEmpty()) encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(k)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(v));
    }
    // A path may bring its own query: "items?a=1" with b=2 becomes "items?a=1&b=2".
    return full + (full.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + encoded;
}

RequestFailure::RequestFailure(Kind kind, HttpRequest request, std::optional<HttpResponse> response, QString error)
    : _kind(kind), _request(std::move(request)), _response(std::move(response)), _error(std::move(error)) {
    // The text holds kind and status but not the error text, as in "RequestFailure(badResponse,
    // status 500)".
    _what = "RequestFailure(" + kindName(_kind).toStdString();
    if (auto s = status()) _what += ", status " + std::to_string(*s);
    _what += ")";
}

bool changesServerState(const QByteArray& method) {
    const QByteArray m = method.trimmed().toUpper();
    // Any other method, even an empty or unknown one, counts as a write, so HttpClient sends its
    // body only once.
    return m != "GET" && m != "HEAD" && m != "OPTIONS";
}

RequestFailure RequestFailure::notSent(Kind kind, HttpRequest request, QString error) {
    RequestFailure failure(kind, std::move(request), std::nullopt, std::move(error));
    failure.markNotSent();
    return failure;
}

RequestFailure RequestFailure::answerTooLarge(HttpRequest request, qint64 limit) {
    const QString text = QStringLiteral("answer larger than %1 bytes").arg(limit);
    RequestFailure failure(Kind::unknown, std::move(request), std::nullopt, text);
    failure._answerTooLarge = true;
    // Replaces the constructor's text, which would say only "unknown".
    failure._what = "RequestFailure(unknown, " + text.toStdString() + ")";
    return failure;
}

bool RequestFailure::mayHaveLanded() const {
    if (!changesServerState(_request.method) || !_reachedServer) return false;
    // A write answered 400 with a JSON object was judged, so false; 502, an HTML page or no
    // response leaves it open, so true.
    return !_response || !carriesBackOfficeVerdict(*_response);
}

std::optional<int> RequestFailure::status() const {
    // HttpClient stores 0 when a reply has no status; that reads as none here.
    if (_response && _response->status > 0) return _response->status;
    return std::nullopt;
}

QString RequestFailure::kindName(Kind kind) {
    switch (kind) {
    case Kind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case Kind::sendTimeout: return QStringLiteral("sendTimeout");
    case Kind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case Kind::badCertificate: return QStringLiteral("badCertificate");
    case Kind::badResponse: return QStringLiteral("badResponse");
    case Kind::cancelled: return QStringLiteral("cancelled");
    case Kind::connectionError: return QStringLiteral("connectionError");
    case Kind::unknown: return QStringLiteral("unknown");
    }
    return {};
}

}  // namespace marvo
