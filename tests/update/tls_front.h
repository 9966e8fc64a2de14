/*
 * Puts a TLS endpoint on a free loopback port in front of a plain HTTP server and copies bytes
 * both ways. Each accepted client gets its own connection to the back end, and the end of either
 * side closes the other. A byte budget shared by the connections lets a test break one answer at a
 * chosen point, after which traffic flows whole again.
 */
#pragma once

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>
#include "support/source_tree.h"

namespace marvo::test {

// The loopback certificate of the tests (a self-signed authority for 127.0.0.1).
inline QString fixturePath(const char* name) {
    return marvo::test::sourceDir() + QStringLiteral("/tests/update/fixtures/") + QString::fromLatin1(name);
}
inline QSslCertificate loopbackCertificate() {
    QFile file(fixturePath("loopback_tls.crt"));
    file.open(QIODevice::ReadOnly);
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

// HTTPS in front of a plain HTTP server on 127.0.0.1: every TLS connection is piped to the
// back end. cutAfter(n): the connection that carries the next n bytes of answer is cut there, as a
// network that drops mid-download.
class TlsFront {
public:
    explicit TlsFront(quint16 backendPort) : _backendPort(backendPort) {
        QFile keyFile(fixturePath("loopback_tls.key"));
        keyFile.open(QIODevice::ReadOnly);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(loopbackCertificate());
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
        _server.setSslConfiguration(tls);
        QObject::connect(&_server, &QTcpServer::pendingConnectionAvailable, &_server, [this] { accept(); });
        // Port 0 lets the system choose a free port, which base() then reports. The signal is
        // connected first, so no connection can arrive unnoticed.
        _server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(_server.serverPort()); }
    void cutAfter(qint64 bytes) { *_budget = bytes; }

private:
    void accept() {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* pending = _server.nextPendingConnection()) {
            QPointer<QSslSocket> client = qobject_cast<QSslSocket*>(pending);
            // The back-end socket is a child of the client socket, so the deleteLater below frees
            // both.
            QPointer<QTcpSocket> backend = new QTcpSocket(client);
            const std::shared_ptr<qint64> budget = _budget;
            backend->connectToHost(QHostAddress::LocalHost, _backendPort);
            QObject::connect(client, &QIODevice::readyRead, client, [client, backend] {
                if (backend) backend->write(client->readAll());
            });
            QObject::connect(backend, &QIODevice::readyRead, backend, [client, backend, budget] {
                if (!client) return;
                const QByteArray data = backend->readAll();
                // A negative budget means no cut. With a budget of 1000 and two chunks of 600
                // bytes, the first passes and leaves 400; of the second, 400 bytes are sent before
                // the connection is cut.
                if (*budget >= 0 && data.size() >= *budget) {
                    client->write(data.left(*budget));
                    // abort() discards whatever is still buffered, so the last permitted bytes are
                    // pushed out first.
                    client->flush();
                    *budget = -1;
                    client->abort();
                    return;
                }
                if (*budget >= 0) *budget -= data.size();
                client->write(data);
            });
            QObject::connect(backend, &QAbstractSocket::disconnected, client, [client] {
                if (client) client->disconnectFromHost();
            });
            QObject::connect(client, &QAbstractSocket::disconnected, client, &QObject::deleteLater);
        }
    }
    QSslServer _server;
    quint16 _backendPort;
    // Counts all bytes of an answer, HTTP headers included. It is shared so that cutAfter also
    // reaches connections that are already open.
    std::shared_ptr<qint64> _budget = std::make_shared<qint64>(-1);
};

}  // namespace marvo::test
