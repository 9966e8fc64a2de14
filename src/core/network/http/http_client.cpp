#include "core/network/http/http_client.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "core/services/logging/log.h"

namespace marvo {

namespace {

using Kind = RequestFailure::Kind;

Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError: return Kind::badCertificate;
    case QNetworkReply::OperationCanceledError: return Kind::cancelled;
    case QNetworkReply::TimeoutError: return Kind::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return Kind::connectionError;
    default: return Kind::unknown;
    }
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : HttpClient(std::move(options), new QNetworkAccessManager, parent) {}

HttpClient::HttpClient(HttpClientOptions options, QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), _options(std::move(options)), _nam(manager) {
    _nam->setParent(this);
    _nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() {
    *_alive = false;
    close(true);
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    _interceptors.push_back(std::move(interceptor));
}

void HttpClient::insertInterceptor(std::size_t index, std::shared_ptr<HttpInterceptor> interceptor) {
    index = std::min(index, _interceptors.size());
    _interceptors.insert(_interceptors.begin() + static_cast<std::ptrdiff_t>(index), std::move(interceptor));
}

void HttpClient::setProxy(const QNetworkProxy& proxy) { _nam->setProxy(proxy); }

void HttpClient::close(bool force) {
    _closed = true;
    if (!force) return;
    // abort() finishes a reply synchronously and its waiter takes it out of the map. A reply whose
    // answer the network thread has already taken ignores abort(), and would tell its waiter only
    // later (never, if the client goes first): such waiters are woken here and fail as cancelled.
    const auto replies = _inFlight;
    for (const auto& entry : replies) entry.first->abort();
    for (const auto& [reply, wake] : replies)
        if (_inFlight.contains(reply)) wake.complete();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    auto alive = _alive;
    for (const auto& [name, value] : _options.defaultHeaders)
        if (!request.hasHeader(name)) request.setHeader(name, value);
    // The chain is copied so that an interceptor added meanwhile does not shift this request's stages.
    const auto chain = _interceptors;
    for (const auto& interceptor : chain) {
        HttpRequest next = co_await interceptor->onRequest(std::move(request));
        request = std::move(next);
        if (!*alive) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));
    }
    std::optional<RequestFailure> failure;
    try {
        HttpResponse response = co_await perform(request);
        for (const auto& interceptor : chain) {
            HttpResponse next = co_await interceptor->onResponse(request, std::move(response));
            response = std::move(next);
        }
        co_return response;
    } catch (const RequestFailure& f) {
        failure.emplace(f);
    }
    for (const auto& interceptor : chain) {
        ErrorOutcome outcome = co_await interceptor->onError(*failure);
        if (auto* resolved = std::get_if<HttpResponse>(&outcome)) co_return std::move(*resolved);
        failure.emplace(std::get<RequestFailure>(std::move(outcome)));
    }
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::perform(HttpRequest request) {
    if (_closed) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));
    QNetworkRequest qreq(QUrl(request.url(_options.baseUrl)));
    // A redirect is never followed: it would carry the request's headers (the bearer token among
    // them) to whatever address the answer names. A 3xx answer is an error answer like any other.
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) qreq.setRawHeader(name, value);
    if (!request.contentType.isEmpty()) qreq.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    QNetworkReply* reply = nullptr;
    if (!request.multipart.empty()) {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const MultipartFile& file : request.multipart) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentTypeHeader, file.mediaType);
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.field, file.fileName));
            part.setBody(file.bytes);
            form->append(part);
        }
        qreq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + form->boundary());
        reply = _nam->sendCustomRequest(qreq, request.method, form);
        form->setParent(reply);
    } else if (request.body) {
        reply = _nam->sendCustomRequest(qreq, request.method, *request.body);
    } else {
        reply = _nam->sendCustomRequest(qreq, request.method);
    }
    Completer<> wake;
    _inFlight.emplace(reply, wake);
    QObject::connect(reply, &QNetworkReply::finished, reply, [wake] { wake.complete(); });

    // Until the first answer bytes the connect (or send) time-out runs; afterwards the receive
    // time-out, restarted by every chunk that arrives.
    QTimer timer;
    timer.setSingleShot(true);
    std::optional<Kind> timedOut;
    Kind pendingTimeout = Kind::connectionTimeout;
    int firstTimeout = _options.connectTimeoutMs;
    if (request.body && _options.sendTimeoutMs) firstTimeout = std::max(firstTimeout, *_options.sendTimeoutMs);
    timer.start(firstTimeout);
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, &pendingTimeout, reply] {
        timedOut = pendingTimeout;
        reply->abort();
    });
    const int receiveMs = _options.receiveTimeoutMs;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [&timer, &pendingTimeout, receiveMs] {
        pendingTimeout = Kind::receiveTimeout;
        timer.start(receiveMs);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [&timer, &pendingTimeout, receiveMs] {
        pendingTimeout = Kind::receiveTimeout;
        timer.start(receiveMs);
    });

    // Each sending of the request, the stack's own re-sends over a new connection included.
    int transmissions = 0;
    QObject::connect(reply, &QNetworkReply::requestSent, &timer, [&transmissions] { ++transmissions; });

    // The body is taken as it arrives: read whole at the end, an answer of megabytes is copied
    // (and, without a length, grown copy by copy) in one turn of the event loop.
    QByteArray body;
    QObject::connect(reply, &QIODevice::readyRead, &timer, [reply, &body] { body.append(reply->readAll()); });

    auto alive = _alive;
    QPointer<QNetworkReply> guard(reply);
    if (!reply->isFinished()) co_await wake.future();
    timer.stop();
    if (!*alive || !guard) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));
    _inFlight.erase(reply);
    reply->deleteLater();
    if (!reply->isFinished()) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));

    HttpResponse response;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    body.append(reply->readAll());
    response.body = std::move(body);
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.emplace_back(name, value);
    response.transmissions = std::max(transmissions, 1);

    if (timedOut) throw RequestFailure(*timedOut, request, std::nullopt, QStringLiteral("timed out"));
    if (response.status > 0 && (response.status < 200 || response.status > 299))
        throw RequestFailure(Kind::badResponse, request, response, QStringLiteral("status %1").arg(response.status));
    if (reply->error() != QNetworkReply::NoError) {
        const Kind kind = kindOf(reply->error());
        std::optional<HttpResponse> answer;
        if (response.status > 0) answer = response;
        throw RequestFailure(kind, request, answer, reply->errorString());
    }
    if (response.status == 0)
        throw RequestFailure(Kind::unknown, request, std::nullopt, QStringLiteral("no status"));
    co_return response;
}

void closeTransportForcefully(HttpClient* client) {
    try {
        if (client) client->close(true);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("closing the HTTP client failed"), e);
    }
}

}  // namespace marvo
