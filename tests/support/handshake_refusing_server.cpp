/*
 * Accepts TCP connections on its own listener and either refuses the upgrade by hand or passes the
 * socket on to a QWebSocketServer, which does not listen itself. A refusal is used up when the
 * connection arrives, but counted and its query recorded only once the request's headers are
 * complete. Both ways append to the same list of queries.
 */
#include "support/handshake_refusing_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace marvo::test {

HandshakeRefusingServer::HandshakeRefusingServer(int refusals, int status)
    : _tcp(std::make_unique<QTcpServer>()),
      _ws(std::make_unique<QWebSocketServer>(QStringLiteral("refusing"), QWebSocketServer::NonSecureMode)),
      _refusalsLeft(refusals),
      _status(status) {
    // Port 0 lets the system choose a free one; url() reads it back from this listener.
    _tcp->listen(QHostAddress::LocalHost, 0);
    QObject::connect(_tcp.get(), &QTcpServer::newConnection, _tcp.get(), [this] {
        while (QTcpSocket* socket = _tcp->nextPendingConnection()) {
            if (_refusalsLeft > 0) {
                --_refusalsLeft;
                refuse(socket);
            } else {
                // Nothing of the request has been read yet: the websocket server does the rest.
                _ws->handleConnection(socket);
            }
        }
    });
    QObject::connect(_ws.get(), &QWebSocketServer::newConnection, _ws.get(), [this] {
        while (QWebSocket* socket = _ws->nextPendingConnection()) {
            socket->setParent(_ws.get());  // freed with the server
            ++_accepted;
            _queries << socket->requestUrl().query(QUrl::FullyEncoded);
            _clients << socket;
        }
    });
}

HandshakeRefusingServer::~HandshakeRefusingServer() {
    // A QPointer turns null when its socket is deleted, so only the sockets still there are
    // aborted.
    for (auto& c : _clients)
        if (c) c->abort();
}

QString HandshakeRefusingServer::url() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(_tcp->serverPort()); }

void HandshakeRefusingServer::refuse(QTcpSocket* socket) {
    socket->setParent(_tcp.get());
    // The request may arrive in pieces, so the buffer lives as long as the handler and gathers
    // them across its calls.
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        *request += socket->readAll();
        if (!request->contains("\r\n\r\n")) return;
        // "GET /ws?Authorization=... HTTP/1.1"
        const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
        const QByteArray target = line.size() > 1 ? line[1] : QByteArray();
        // For "/ws?a=1" the mark is at 3, and mid(4) leaves "a=1".
        _queries << QString::fromLatin1(target.mid(target.indexOf('?') + 1));
        ++_refused;
        const QByteArray reason = _status == 401 ? "Unauthorized" : "Forbidden";
        socket->write("HTTP/1.1 " + QByteArray::number(_status) + " " + reason +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Closes only after the bytes written above have gone out, where abort() would discard
        // them.
        socket->disconnectFromHost();
    });
}

}  // namespace marvo::test
