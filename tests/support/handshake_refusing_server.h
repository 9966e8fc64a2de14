#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace marvo::test {

// A websocket endpoint on 127.0.0.1 that answers the first `refusals` upgrade requests with a
// plain HTTP status (401 unless told otherwise) and completes every later one as a real
// websocket server does. It keeps the query of every upgrade request, in order.
class HandshakeRefusingServer {
public:
    explicit HandshakeRefusingServer(int refusals, int status = 401);
    ~HandshakeRefusingServer();

    [[nodiscard]] QString url() const;  // "ws://127.0.0.1:<port>/ws"
    [[nodiscard]] int refused() const { return _refused; }
    [[nodiscard]] int accepted() const { return _accepted; }
    [[nodiscard]] const QStringList& queries() const { return _queries; }

private:
    void refuse(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> _tcp;
    std::unique_ptr<QWebSocketServer> _ws;
    QList<QPointer<QWebSocket>> _clients;
    QStringList _queries;
    int _refusalsLeft;
    int _status;
    int _refused = 0;
    int _accepted = 0;
};

}  // namespace marvo::test
