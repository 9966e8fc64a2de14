#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace marvo::test {

using Json = nlohmann::ordered_json;

// What the fake saw of one request.
struct SeenRequest {
    QByteArray method;
    QString path;  // without the "/api" prefix and the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] Json json() const;
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;  // extra answer headers (such as "Location")
    // The body goes out piece by piece as the connection drains, as a distant server's answer
    // arrives, instead of in one write of this loop (extra headers are not sent then).
    bool streamed = false;
    // The headers announce this Content-Length whatever the body holds, and the connection stays
    // open after the body (extra headers are not sent then).
    std::optional<qint64> announcedLength;
    // The body is made by this, piece by piece as the connection drains, and goes out chunked
    // until a piece comes back empty (extra headers are not sent then).
    std::function<QByteArray()> pieces;
    // With `pieces`: one piece goes out every this long rather than as the connection drains, as an
    // answer that trickles in.
    std::chrono::milliseconds pieceEvery{0};
    // Body bytes written to the connection so far, counted while `pieces` runs.
    std::shared_ptr<qint64> sentBytes = std::make_shared<qint64>(0);
    static FakeReply json(const Json& j, int status = 200) { return {status, QByteArray::fromStdString(j.dump())}; }
};

// A back office for tests: HTTP on 127.0.0.1 (port chosen by the system) and a websocket server
// beside it. It serves the account endpoints with realistic answers, checks the bearer token,
// refreshes tokens, answers websocket-delivered writes with a correlation id and pushes their
// result over the socket, and can be told to fail a path: a status, a hang, a dropped connection,
// bad JSON. Adding a route is one line: `server.route("GET", "/v1/thing", [](auto&) {...});`.
class FakeBackOffice {
public:
    FakeBackOffice();
    // On given ports of 127.0.0.1 (0: chosen by the system); never on any other address.
    FakeBackOffice(quint16 httpPort, quint16 wsPort);
    ~FakeBackOffice();
    // Both servers took their ports (a port in use leaves them closed).
    [[nodiscard]] bool isListening() const;

    [[nodiscard]] QString apiBase() const;  // "http://127.0.0.1:<port>/api"
    [[nodiscard]] QString wsUrl() const;    // "ws://127.0.0.1:<port>/ws"

    using Handler = std::function<FakeReply(const SeenRequest&)>;
    void route(const QByteArray& method, const QString& path, Handler handler);
    // Every path below `prefix` (such as "/v1/thing/" + any id) that has no route of its own.
    void routeUnder(const QByteArray& method, const QString& prefix, Handler handler);
    void json(const QByteArray& method, const QString& path, const Json& body, int status = 200);
    // Answers {"message": <new correlation id>} and then pushes the result over the websocket.
    void answerOverWebsocket(const QByteArray& method, const QString& path, Json data, int statusCode = 200);

    // Faults for the next `times` requests to `path` (any method).
    void failNext(const QString& path, int status, int times = 1, QByteArray body = {});
    void hangNext(const QString& path, int times = 1);
    void dropNext(const QString& path, int times = 1);
    void badJsonNext(const QString& path, int times = 1);
    // The next `method` request to `path` is handled (its route runs and what it does stays done),
    // but its answer is lost: a gateway's `status` goes back instead, or with status 0 nothing ever
    // comes back.
    void loseAnswerNext(const QByteArray& method, const QString& path, int status = 0, int times = 1);
    // The next `method` request to `path` is handled, and its answer held until releaseHeld().
    void holdNext(const QByteArray& method, const QString& path, int times = 1);
    void releaseHeld();
    [[nodiscard]] int heldAnswers() const { return static_cast<int>(_held.size()); }
    // The request is carried out (its route runs), then the connection is dropped before the
    // answer goes out: the client cannot tell whether it landed.
    void dropAnswerNext(const QString& path, int times = 1);
    // The same faults for the next `method` request to `path` only: requests of other methods to
    // the path (the GET that reads what a POST changes) pass and leave the fault waiting.
    void failNextOf(const QByteArray& method, const QString& path, int status, QByteArray body = {});
    void hangNextOf(const QByteArray& method, const QString& path);
    void dropAnswerNextOf(const QByteArray& method, const QString& path);
    // The connection of the next `method` request to `path` is dropped before it is carried out.
    void dropNextOf(const QByteArray& method, const QString& path);
    // Forgets the faults still waiting for `path`.
    void clearFaults(const QString& path) { _faults.erase(path); }

    // Tokens: requests to protected paths need "Bearer <accessToken>".
    QString accessToken = QStringLiteral("access-1");
    QString refreshToken = QStringLiteral("refresh-1");
    bool requireAuth = true;
    bool refreshIssuesRefreshToken = true;
    int refreshStatus = 200;  // anything else refuses the refresh with that status

    [[nodiscard]] int hits(const QString& path) const;
    [[nodiscard]] std::vector<SeenRequest> requests(const QString& path) const;
    [[nodiscard]] const std::vector<SeenRequest>& allRequests() const { return _seen; }

    // Websocket side.
    void push(const Json& message);
    void pushText(const QString& text);
    void dropWebsocketClients();
    [[nodiscard]] int websocketConnections() const { return _wsConnections; }
    [[nodiscard]] QList<QString> websocketQueries() const { return _wsQueries; }
    int rejectWebsocket = 0;  // close the next N websocket connections at once
    // The back office is down: every HTTP connection is closed before its request is read (not
    // recorded as seen), until this is false again.
    bool stopped = false;
    // Paths that start with one of these need no bearer token (files the program downloads
    // without its session, such as cache chunks).
    QList<QString> publicPrefixes;

private:
    class Server;
    friend class Server;
    bool handle(const SeenRequest& request, QTcpSocket* socket, std::function<void(FakeReply)> respond);
    // The answer of the route (or of the checks before it) to a request that passed the faults.
    [[nodiscard]] FakeReply answer(const SeenRequest& request);
    void installDefaults();

    enum class FaultKind { status, hang, drop, badJson, droppedAfterHandling, lostAfterHandling, heldAfterHandling };
    struct Fault {
        FaultKind kind;
        int status = 0;
        QByteArray body;
        QByteArray method;  // empty: any
    };
    std::unique_ptr<Server> _http;
    std::unique_ptr<QWebSocketServer> _ws;
    QList<QPointer<QWebSocket>> _wsClients;
    QList<QString> _wsQueries;
    int _wsConnections = 0;
    std::map<QString, Handler> _routes;  // "METHOD /path"
    std::vector<std::pair<std::pair<QByteArray, QString>, Handler>> _routesUnder;
    std::map<QString, std::deque<Fault>> _faults;
    std::vector<SeenRequest> _seen;
    std::vector<QPointer<QTcpSocket>> _hanging;
    std::vector<std::function<void()>> _held;
    int _nextCorrelation = 1;
    int _nextToken = 2;

public:
    // Bootstrap caches: GET `path` answers {"message": <correlation id>}; the websocket delivers
    // {"status_code": statusCode, "data": data, "correlation_id": id} before the HTTP answer goes
    // out, a moment after it, or never.
    enum class CacheAnnouncement { beforeAnswer, afterAnswer, never };
    void serveCache(const QString& path, Json data, CacheAnnouncement when, int statusCode = 200);
    // Serves `body` at GET `path` without asking for a token, as storage serves the chunk files.
    void serveFile(const QString& path, const Json& body);
    // The full address of a path of this server: "http://127.0.0.1:<port><path>".
    [[nodiscard]] QString fileUrl(const QString& path) const;

private:
    std::vector<QString> _publicPaths;
};

}  // namespace marvo::test
