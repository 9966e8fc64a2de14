/*
 * Runs an HTTP server and a websocket server on the loopback address and answers requests from a
 * table of routes that tests can replace. Each request is turned into a SeenRequest and goes to
 * handle(), which records it, applies the next queued fault for its path if there is one, and
 * otherwise lets answer() check the token and find a handler. The resulting FakeReply travels back
 * through a callback, so it can be sent at once, later or not at all. Handlers may also push
 * messages to the websocket clients, linked to the HTTP reply by a correlation id.
 */
#include "support/fake_back_office.h"

#include <QAbstractHttpServer>
#include <QBuffer>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <optional>

namespace marvo::test {

namespace {

QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    default: return "OTHER";
    }
}

// These paths are served without a bearer token even while requireAuth is set: a client has to be
// able to log in or refresh before it holds a valid one.
bool isPublic(const QString& path) {
    return path == QStringLiteral("/v2/auth/refresh") || path == QStringLiteral("/v2/auth/standard/login") ||
           path == QStringLiteral("/v1/company-search") || path == QStringLiteral("/v1/api/string");
}

}  // namespace

// Header names compare without regard to case, as HTTP requires. The first match wins, and an
// absent header gives an empty array.
QByteArray SeenRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// An empty body becomes a JSON null, because the parser would throw on empty text.
Json SeenRequest::json() const { return body.isEmpty() ? Json(nullptr) : Json::parse(body.toStdString()); }

class FakeBackOffice::Server : public QAbstractHttpServer {
public:
    explicit Server(FakeBackOffice& owner) : _owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        SeenRequest seen;
        seen.method = methodName(request.method());
        seen.path = request.url().path();
        // Routes are kept without the API prefix: "/api/v1/shop" loses its first four characters
        // and becomes "/v1/shop".
        if (seen.path.startsWith(QStringLiteral("/api/"))) seen.path = seen.path.mid(4);
        seen.query = request.query();
        seen.headers = request.headers();
        seen.body = request.body();
        // The responder can only be moved, while std::function needs a copyable callback, hence
        // the shared pointer. It also keeps the responder alive for as long as the reply is held
        // back.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        QPointer<QTcpSocket> connection(socket);
        // handle() returns true on every path, even when it leaves the client hanging, so an
        // unknown path gets its 404 from answer() and not from missingHandler().
        return _owner.handle(seen, socket, [this, responder, connection](FakeReply reply) {
            const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
            if ((reply.announcedLength || reply.pieces) && connection) {
                writeByHand(connection, std::move(reply));
                return;
            }
            if (reply.streamed) {
                auto* body = new QBuffer;  // the responder owns it
                body->setData(reply.body);
                body->open(QIODevice::ReadOnly);
                responder->write(body, reply.contentType, status);
                return;
            }
            if (reply.headers.isEmpty()) {
                responder->write(reply.body, reply.contentType, status);
                return;
            }
            // Extra headers need the piecewise form, in the order of the protocol: status line,
            // headers, then body. The content length has to be written by hand here too.
            responder->writeStatusLine(status);
            responder->writeHeader("Content-Type", reply.contentType);
            responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
            for (const auto& [name, value] : reply.headers) responder->writeHeader(name, value);
            responder->writeBody(reply.body);
        });
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    // Answers the server's responder cannot give: a length that is not the body's, or a body
    // of no known end.
    void writeByHand(const QPointer<QTcpSocket>& socket, FakeReply reply) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\nContent-Type: " + reply.contentType +
                          "\r\n";
        // With 10 bytes of body and an announced length of 100, the client goes on waiting for the
        // other 90. The socket is remembered in _hanging so that the destructor can abort it.
        if (reply.announcedLength) {
            socket->write(head + "Content-Length: " + QByteArray::number(*reply.announcedLength) + "\r\n\r\n" + reply.body);
            _owner._hanging.emplace_back(socket);
            return;
        }
        socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
        auto done = std::make_shared<bool>(false);
        // Shared, not copied: the connection's copy and the first call must draw on one generator.
        auto pieces = std::make_shared<std::function<QByteArray()>>(std::move(reply.pieces));
        // Fills the socket until 256 KiB are waiting to be written, then returns; the bytesWritten
        // signal calls it again once some have left. An endless generator therefore cannot fill
        // the memory when the client reads slowly or stops reading.
        auto pump = [socket, done, pieces, sent = reply.sentBytes] {
            while (!*done && socket && socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 256 * 1024) {
                const QByteArray piece = (*pieces)();
                // An empty piece is the generator's end mark and becomes the zero-length chunk
                // that closes a chunked body. `done` is then set because bytesWritten still fires
                // for the last bytes, and the generator must not be asked again.
                if (piece.isEmpty()) {
                    socket->write("0\r\n\r\n");
                    *done = true;
                    return;
                }
                // A chunk starts with its size in hexadecimal: 1000 bytes are announced as "3e8".
                // The counter adds up the pieces alone, without this framing.
                socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
                *sent += piece.size();
            }
        };
        if (reply.pieceEvery.count() > 0) {
            // One piece a tick, whatever the connection could take: an answer that trickles in.
            auto* tick = new QTimer(socket.data());
            // The timer is a child of the socket and the socket is the connection's context, so
            // both end with the connection. The checks inside cover a socket that still exists but
            // is no longer connected.
            QObject::connect(tick, &QTimer::timeout, socket.data(), [socket, done, pieces, sent = reply.sentBytes, tick] {
                if (*done || !socket || socket->state() != QAbstractSocket::ConnectedState) {
                    tick->stop();
                    return;
                }
                const QByteArray piece = (*pieces)();
                if (piece.isEmpty()) {
                    socket->write("0\r\n\r\n");
                    *done = true;
                    return;
                }
                socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
                *sent += piece.size();
            });
            tick->start(reply.pieceEvery);
            return;
        }
        // Connected before the first call, so that no report of written bytes is missed; the
        // direct call starts the flow without waiting for one.
        QObject::connect(socket.data(), &QTcpSocket::bytesWritten, socket.data(), pump);
        pump();
    }

    FakeBackOffice& _owner;
};

FakeBackOffice::FakeBackOffice() : FakeBackOffice(0, 0) {}

// Port 0 lets the system choose a free port, so several instances can run side by side; apiBase()
// and wsUrl() report the real ones. The default routes come last, when both servers exist.
FakeBackOffice::FakeBackOffice(quint16 httpPort, quint16 wsPort) : _http(std::make_unique<Server>(*this)) {
    _http->listen(QHostAddress::LocalHost, httpPort);
    _ws = std::make_unique<QWebSocketServer>(QStringLiteral("fake"), QWebSocketServer::NonSecureMode);
    _ws->listen(QHostAddress::LocalHost, wsPort);
    QObject::connect(_ws.get(), &QWebSocketServer::newConnection, _ws.get(), [this] {
        while (QWebSocket* socket = _ws->nextPendingConnection()) {
            ++_wsConnections;
            // Owned by the server, so sockets whose deferred deletion never ran go with it.
            socket->setParent(_ws.get());
            _wsQueries.append(socket->requestUrl().query(QUrl::FullyEncoded));
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // A rejected connection has already been counted and its query noted, but it does not
            // join _wsClients, so no push reaches it.
            if (rejectWebsocket > 0) {
                --rejectWebsocket;
                socket->close();
                continue;
            }
            _wsClients.append(socket);
        }
    });
    installDefaults();
}

FakeBackOffice::~FakeBackOffice() {
    for (auto& s : _wsClients)
        if (s) s->abort();
    for (auto& s : _hanging)
        if (s) s->abort();
}

bool FakeBackOffice::isListening() const {
    const auto servers = _http->servers();
    return !servers.isEmpty() && servers.first()->isListening() && _ws->isListening();
}

QString FakeBackOffice::apiBase() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(_http->servers().first()->serverPort());
}

QString FakeBackOffice::wsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(_ws->serverPort()); }

// The key is method and path, such as "GET /v1/shop". Registering the same pair again replaces the
// handler, which is how a test overrides a default.
void FakeBackOffice::route(const QByteArray& method, const QString& path, Handler handler) {
    _routes[QString::fromLatin1(method) + QLatin1Char(' ') + path] = std::move(handler);
}

void FakeBackOffice::routeUnder(const QByteArray& method, const QString& prefix, Handler handler) {
    _routesUnder.emplace_back(std::pair{method, prefix}, std::move(handler));
}

void FakeBackOffice::json(const QByteArray& method, const QString& path, const Json& body, int status) {
    route(method, path, [body, status](const SeenRequest&) { return FakeReply::json(body, status); });
}

// The HTTP reply carries only a correlation id such as "corr-7"; the data follows in a websocket
// message with the same id. The zero timer lets the handler return first, so an ordinary reply is
// handed over before the push. If the reply is being held, the push goes out regardless.
void FakeBackOffice::answerOverWebsocket(const QByteArray& method, const QString& path, Json data, int statusCode) {
    route(method, path, [this, data, statusCode](const SeenRequest&) {
        const std::string id = "corr-" + std::to_string(_nextCorrelation++);
        Json message = {{"status_code", statusCode}, {"data", data}, {"error", nullptr}, {"correlation_id", id}};
        QTimer::singleShot(0, _ws.get(), [this, message] { push(message); });
        return FakeReply::json({{"message", id}});
    });
}

// Faults queue up per path and each one serves a single request. failNext(path, 500, 2) followed
// by hangNext(path) gives 500, 500, a hang, and then normal answers.
void FakeBackOffice::failNext(const QString& path, int status, int times, QByteArray body) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::status, status, body});
}
void FakeBackOffice::hangNext(const QString& path, int times) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::hang});
}
void FakeBackOffice::dropNext(const QString& path, int times) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::drop});
}
void FakeBackOffice::badJsonNext(const QString& path, int times) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::badJson});
}
// Unlike dropNext, the handler does run, so its effects remain although the client sees only a
// broken connection.
void FakeBackOffice::dropAnswerNext(const QString& path, int times) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::droppedAfterHandling});
}

// Bound to one method: a request with another method is answered normally and leaves the fault in
// place. Only the head of the path's queue is looked at, so faults behind it wait as well.
void FakeBackOffice::failNextOf(const QByteArray& method, const QString& path, int status, QByteArray body) {
    _faults[path].push_back({FaultKind::status, status, std::move(body), method});
}
void FakeBackOffice::hangNextOf(const QByteArray& method, const QString& path) {
    _faults[path].push_back({FaultKind::hang, 0, {}, method});
}
void FakeBackOffice::dropNextOf(const QByteArray& method, const QString& path) {
    _faults[path].push_back({FaultKind::drop, 0, {}, method});
}
void FakeBackOffice::dropAnswerNextOf(const QByteArray& method, const QString& path) {
    _faults[path].push_back({FaultKind::droppedAfterHandling, 0, {}, method});
}

// The handler runs, but its reply is replaced by one with the given status. Status 0 means no
// reply at all: the connection stays open.
void FakeBackOffice::loseAnswerNext(const QByteArray& method, const QString& path, int status, int times) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::lostAfterHandling, status, {}, method});
}
void FakeBackOffice::holdNext(const QByteArray& method, const QString& path, int times) {
    for (int i = 0; i < times; ++i) _faults[path].push_back({FaultKind::heldAfterHandling, 0, {}, method});
}
// The list is moved out before the replies are sent, so a request held in the meantime waits for
// the next release. The clear() gives the moved-from list a defined, empty state.
void FakeBackOffice::releaseHeld() {
    auto held = std::move(_held);
    _held.clear();
    for (auto& answer : held) answer();
}

// Counts requests of every method on the path, including those that met a fault. Requests that
// arrive while `stopped` is set are aborted before they are recorded.
int FakeBackOffice::hits(const QString& path) const { return static_cast<int>(requests(path).size()); }

std::vector<SeenRequest> FakeBackOffice::requests(const QString& path) const {
    std::vector<SeenRequest> out;
    for (const auto& r : _seen)
        if (r.path == path) out.push_back(r);
    return out;
}

bool FakeBackOffice::handle(const SeenRequest& request, QTcpSocket* socket, std::function<void(FakeReply)> respond) {
    if (stopped) {
        socket->abort();
        return true;
    }
    _seen.push_back(request);
    if (auto it = _faults.find(request.path); it != _faults.end() && !it->second.empty() &&
                                              (it->second.front().method.isEmpty() || it->second.front().method == request.method)) {
        // Taken as a copy, because pop_front() destroys the queued element before the switch reads
        // it.
        const Fault fault = it->second.front();
        it->second.pop_front();
        switch (fault.kind) {
        case FaultKind::status:
            respond({fault.status, fault.body.isEmpty() ? QByteArray("{}") : fault.body});
            return true;
        case FaultKind::hang: _hanging.emplace_back(socket); return true;
        case FaultKind::drop: socket->abort(); return true;
        case FaultKind::badJson: respond({200, "{\"truncated\": [1, 2"}); return true;
        case FaultKind::droppedAfterHandling:
            (void)answer(request);
            socket->abort();
            return true;
        case FaultKind::lostAfterHandling:
            (void)answer(request);
            if (fault.status == 0)
                _hanging.emplace_back(socket);
            else
                respond(FakeReply::json({{"message", "gateway"}}, fault.status));
            return true;
        case FaultKind::heldAfterHandling: {
            QPointer<QTcpSocket> alive(socket);
            // The reply is worked out now, in the capture, so the handler's effects happen at the
            // time of the request; only the sending waits. By the time of the release the client
            // may have gone, which `alive` detects.
            _held.push_back([respond, reply = answer(request), alive] {
                if (alive) respond(reply);
            });
            return true;
        }
        }
    }
    respond(answer(request));
    return true;
}

FakeReply FakeBackOffice::answer(const SeenRequest& request) {
    const bool publicPrefix = std::any_of(publicPrefixes.begin(), publicPrefixes.end(),
                                          [&](const QString& prefix) { return request.path.startsWith(prefix); });
    // The token is checked before the route is looked up, so an unknown path without a valid token
    // gives 401 and not 404. Whatever refresh last issued is the one token accepted.
    if (requireAuth && !isPublic(request.path) && !publicPrefix &&
        std::find(_publicPaths.begin(), _publicPaths.end(), request.path) == _publicPaths.end() &&
        request.header("Authorization") != "Bearer " + accessToken.toUtf8())
        return FakeReply::json({{"error", {{"message", "unauthorized"}, {"code", "401"}}}}, 401);
    const auto it = _routes.find(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (it != _routes.end()) return it->second(request);
    // Tried only when no exact route fits, in order of registration. The path must be longer than
    // the prefix: "/v1/order/" takes "/v1/order/5" but not "/v1/order/" itself.
    for (const auto& [key, handler] : _routesUnder)
        if (key.first == request.method && request.path.startsWith(key.second) && request.path.size() > key.second.size())
            return handler(request);
    return FakeReply::json({{"error", "not found"}}, 404);
}

void FakeBackOffice::push(const Json& message) { pushText(QString::fromStdString(message.dump())); }

void FakeBackOffice::pushText(const QString& text) {
    for (auto& s : _wsClients)
        if (s) s->sendTextMessage(text);
}

// Breaks the connections without a closing handshake. The server goes on listening, so clients can
// connect again.
void FakeBackOffice::dropWebsocketClients() {
    for (auto& s : _wsClients)
        if (s) s->abort();
    _wsClients.clear();
}

void FakeBackOffice::installDefaults() {
    route("POST", QStringLiteral("/v2/auth/refresh"), [this](const SeenRequest& r) {
        if (refreshStatus != 200) return FakeReply::json({{"error", "refused"}}, refreshStatus);
        if (r.json().value("refresh_token", std::string()) != refreshToken.toStdString())
            return FakeReply::json({{"error", "bad refresh token"}}, 401);
        // Replaces the token that answer() compares with, so the previous access token gets 401
        // from here on. A new refresh token is issued only when asked for, and then bears the same
        // number as the access token; otherwise the old one stays valid.
        accessToken = QStringLiteral("access-%1").arg(_nextToken);
        Json data = {{"token_type", "Bearer"}, {"access_token", accessToken.toStdString()}, {"expires_in", 3600}};
        if (refreshIssuesRefreshToken) {
            refreshToken = QStringLiteral("refresh-%1").arg(_nextToken);
            data["refresh_token"] = refreshToken.toStdString();
        }
        ++_nextToken;
        return FakeReply::json({{"code", 200}, {"message", "ok"}, {"data", data}});
    });
    json("POST", QStringLiteral("/v2/auth/standard/login"),
         {{"code", 200},
          {"message", "ok"},
          {"data",
           {{"company_id", "c-1"},
            {"subdomen", "shop1"},
            {"token", {{"access_token", "access-1"}, {"refresh_token", "refresh-1"}, {"refresh_in_seconds", 3600}}},
            {"user", {{"id", "u-1"}, {"active", 1}}},
            {"user_found", true},
            {"device_id", 12.0}}}});
    json("GET", QStringLiteral("/v1/company-search"), {{"id", "c-1"}, {"subdomen", "shop1"}, {"name", "Shop One"}});
    json("GET", QStringLiteral("/v1/api/string"), {{"country", "UZ"}, {"timezone", "Asia/Tashkent"}, {"gmt", "+05:00"}});
    json("GET", QStringLiteral("/v1/system/current-utc-time"), {{"current_utc_time", "2024-05-01 10:00:00"}});
    json("GET", QStringLiteral("/v1/shop"),
         {{"count", 1},
          {"shops",
           {{{"id", "s-1"},
             {"company_id", "c-1"},
             {"name", "Main"},
             {"quadrature", 42.5},
             {"phone_numbers", {"+998901112233"}},
             {"cash_boxes", {{{"id", "cb-1"}, {"name", "Till 1"}, {"is_active", true}, {"e_pos", 1.0}, {"web_kassa", 0}}}}}}}});
    json("GET", QStringLiteral("/v1/user-self"),
         {{"id", "u-1"}, {"first_name", "Ali"}, {"current_shop_id", "s-1"}, {"current_cashbox_id", "cb-1"}});
    json("GET", QStringLiteral("/v1/company"), {{"id", "c-1"}, {"name", "Shop One"}, {"shops_count", 1}, {"last_order", {{"id", 5}}}});
    answerOverWebsocket("POST", QStringLiteral("/v1/cashbox-history-device"), {{"joined", true}});
}

void FakeBackOffice::serveCache(const QString& path, Json data, CacheAnnouncement when, int statusCode) {
    route("GET", path, [this, data, when, statusCode](const SeenRequest&) {
        const std::string id = "cache-" + std::to_string(_nextCorrelation++);
        Json message = {{"status_code", statusCode}, {"data", data}, {"error", nullptr}, {"correlation_id", id}};
        // The early announcement is pushed inside the handler, so the client can receive the data
        // before it knows the id to wait for. The late one comes 150 ms after the handler has run.
        // With any other value nothing is announced.
        if (when == CacheAnnouncement::beforeAnswer) push(message);
        if (when == CacheAnnouncement::afterAnswer) QTimer::singleShot(150, _ws.get(), [this, message] { push(message); });
        return FakeReply::json({{"message", id}});
    });
}

// The path is listed as public, so a download needs no bearer token. fileUrl() gives an address
// without "/api", which leads to the same route because the prefix is cut only where present.
void FakeBackOffice::serveFile(const QString& path, const Json& body) {
    _publicPaths.push_back(path);
    json("GET", path, body);
}

QString FakeBackOffice::fileUrl(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_http->servers().first()->serverPort()) + path;
}

}  // namespace marvo::test
