/*
 * Runs a loopback HTTP server whose replies are looked up in a map filled through json and raw.
 * The nested Server class holds a reference to its RecordingServer, so request handling writes to
 * the same _seen list and reads the same _routes map that the test uses. Routes therefore have to
 * be registered before the request that needs them.
 */
#include "recording_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>

namespace marvo::test {

namespace {
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}
}  // namespace

class RecordingServer::Server : public QAbstractHttpServer {
public:
    explicit Server(RecordingServer& owner) : _owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        Seen seen;
        seen.method = methodName(request.method());
        seen.path = request.url().path(QUrl::FullyEncoded);
        // Drops four characters and keeps the slash: "/api/v1/debt" becomes "/v1/debt", the form
        // used in route keys.
        if (seen.path.startsWith(QStringLiteral("/api/"))) seen.path = seen.path.mid(4);
        seen.query = request.url().query(QUrl::FullyEncoded);
        seen.body = request.body();
        // Recorded before the route lookup, so a request that ends in 404 is still listed.
        _owner._seen.push_back(seen);
        auto responder = makeResponder(request, socket);
        const auto it = _owner._routes.find(QString::fromLatin1(seen.method) + QLatin1Char(' ') + seen.path);
        if (it == _owner._routes.end()) {
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        // The content type is fixed, even for bytes given to raw that are not JSON.
        responder.write(it->second.body, "application/json",
                        static_cast<QHttpServerResponder::StatusCode>(it->second.status));
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    RecordingServer& _owner;
};

RecordingServer::RecordingServer() : _http(std::make_unique<Server>(*this)) { _http->listen(QHostAddress::LocalHost, 0); }

// Defaulted here because unique_ptr needs the complete Server type to delete it.
RecordingServer::~RecordingServer() = default;

QString RecordingServer::apiBase() const {
    const auto servers = _http->servers();
    const quint16 port = servers.isEmpty() ? 0 : servers.first()->serverPort();
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

void RecordingServer::json(const QByteArray& method, const QString& path, const Json& body, int status) {
    raw(method, path, QByteArray::fromStdString(body.dump()), status);
}

void RecordingServer::raw(const QByteArray& method, const QString& path, QByteArray body, int status) {
    // Assignment through the key means a second registration of the same method and path replaces
    // the first reply.
    _routes[QString::fromLatin1(method) + QLatin1Char(' ') + path] = Reply{status, std::move(body)};
}

}  // namespace marvo::test
