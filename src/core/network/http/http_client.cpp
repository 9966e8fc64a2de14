#include "core/network/http/http_client.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QUuid>

#include <algorithm>
#include <cstring>

#include "core/network/http/bounded_answer.h"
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
    // The connection closed after the request went out, and the request could not go out again.
    case QNetworkReply::ContentReSendError: return Kind::connectionError;
    default: return Kind::unknown;
    }
}

// Errors raised before any byte of the request could reach the server: nothing can have landed.
bool failedBeforeSending(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::SslHandshakeFailedError: return true;
    default: return false;
    }
}

// The body of a request that changes the back office, read once. When a connection closes after
// the request went out, Qt's HTTP stack sends the request again on a new connection by itself,
// rewinding its body first; this body cannot be rewound, so the stack gives up instead and the
// caller learns that the answer was lost. The server may have carried out the first sending, and
// only the caller can settle that.
class SentOnceBody : public QIODevice {
public:
    explicit SentOnceBody(QByteArray bytes) : _bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return _bytes.size(); }
    qint64 bytesAvailable() const override { return _bytes.size() - _read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return _read >= _bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, _bytes.size() - _read);
        if (n <= 0) return -1;
        std::memcpy(out, _bytes.constData() + _read, static_cast<std::size_t>(n));
        _read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _read = 0;
};

// A multipart form as one body (RFC 7578), so that it goes out once like any other.
QByteArray formBody(const std::vector<MultipartFile>& files, const QByteArray& boundary) {
    QByteArray out;
    for (const MultipartFile& file : files) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + file.mediaType.toUtf8() + "\r\n";
        out += QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n\r\n")
                   .arg(file.field, file.fileName)
                   .toUtf8();
        out += file.bytes;
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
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
        if (!*alive) throw RequestFailure::notSent(Kind::cancelled, request, QStringLiteral("client closed"));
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
    if (_closed) throw RequestFailure::notSent(Kind::cancelled, request, QStringLiteral("client closed"));
    QNetworkRequest qreq(QUrl(request.url(_options.baseUrl)));
    // A redirect is never followed: it would carry the request's headers (the bearer token among
    // them) to whatever address the answer names. A 3xx answer is an error answer like any other.
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) qreq.setRawHeader(name, value);
    if (!request.contentType.isEmpty()) qreq.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    std::optional<QByteArray> body = request.body;
    if (!request.multipart.empty()) {
        const QByteArray boundary = "marvo-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        body = formBody(request.multipart, boundary);
        qreq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    }
    QNetworkReply* reply = nullptr;
    if (changesServerState(request.method)) {
        // At most once: see SentOnceBody. The length is announced so that the stack streams the
        // body instead of copying it into a buffer it could rewind.
        auto* once = new SentOnceBody(body.value_or(QByteArray()));
        qreq.setHeader(QNetworkRequest::ContentLengthHeader, once->size());
        qreq.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = _nam->sendCustomRequest(qreq, request.method, once);
        once->setParent(reply);
    } else if (body) {
        reply = _nam->sendCustomRequest(qreq, request.method, *body);
    } else {
        reply = _nam->sendCustomRequest(qreq, request.method);
    }
    Completer<> wake;
    _inFlight.emplace(reply, wake);
    QObject::connect(reply, &QNetworkReply::finished, reply, [wake] { wake.complete(); });

    // The answer is read within the client's limit and the deadline of the request's kind; until
    // the answer's headers the connect (or send) time-out runs, afterwards the receive time-out.
    AnswerLimits limits;
    limits.maxBytes = _options.maxAnswerBytes;
    limits.deadline = _options.deadlines.of(changesServerState(request.method) ? RequestKind::write : _options.readKind);
    int firstTimeout = _options.connectTimeoutMs;
    if (request.body && _options.sendTimeoutMs) firstTimeout = std::max(firstTimeout, *_options.sendTimeoutMs);
    limits.connectTimeout = std::chrono::milliseconds(firstTimeout);
    limits.receiveTimeout = std::chrono::milliseconds(_options.receiveTimeoutMs);
    BoundedAnswer answer(reply, limits);

    auto alive = _alive;
    QPointer<QNetworkReply> guard(reply);
    if (!reply->isFinished()) co_await wake.future();
    if (!*alive || !guard) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));
    _inFlight.erase(reply);
    reply->deleteLater();
    if (!reply->isFinished()) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));

    // Everything of the reply is read before the body is taken: taking a long body waits for the
    // JSON worker, and the reply is gone by then.
    HttpResponse response;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.emplace_back(name, value);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    auto taking = answer.takeBody();
    response.body = co_await std::move(taking);
    if (!*alive) throw RequestFailure(Kind::cancelled, request, std::nullopt, QStringLiteral("client closed"));
    if (answer.tooLarge()) throw RequestFailure::answerTooLarge(request, limits.maxBytes);

    if (const auto timedOut = answer.timedOut()) throw RequestFailure(*timedOut, request, std::nullopt, answer.timeoutText());
    if (response.status > 0 && (response.status < 200 || response.status > 299))
        throw RequestFailure(Kind::badResponse, request, response, QStringLiteral("status %1").arg(response.status));
    if (error != QNetworkReply::NoError) {
        const Kind kind = kindOf(error);
        std::optional<HttpResponse> partial;
        if (response.status > 0) partial = response;
        RequestFailure failure(kind, request, partial, errorText);
        if (failedBeforeSending(error)) failure.markNotSent();
        throw failure;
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
