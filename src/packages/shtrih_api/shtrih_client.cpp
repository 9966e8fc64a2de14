/*
 * Sends command packets to a label scale over UDP and awaits each answer as a coroutine.
 * ShtrihClient builds a packet, sendAndValidate() passes it to the transport, checks the answer,
 * repeats it while the scale reports busy, and pauses before it returns or throws. UdpTransport
 * gives each packet its own socket and time limit. The timer source is held by reference in both
 * classes, so it must outlive them and their running tasks.
 */
#include "packages/shtrih_api/shtrih_client.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "packages/shtrih_api/shtrih_protocol.h"

namespace marvo::shtrih_api {

bool isRefusedScaleAddress(const QString& address) {
    const QHostAddress host(address);
    if (host.protocol() != QAbstractSocket::IPv4Protocol) return false;
    return host == QHostAddress(QHostAddress::AnyIPv4) || host == QHostAddress(QHostAddress::Broadcast) ||
           host.isMulticast();
}

UdpTransport::UdpTransport(QString address, int port, std::chrono::milliseconds answerTimeout, TimerSource& timers)
    : _address(std::move(address)), _port(port), _answerTimeout(answerTimeout), _timers(timers) {}

QCoro::Task<QByteArray> UdpTransport::send(QByteArray packet) {
    const QHostAddress scale(_address);
    if (scale.isNull() || scale.protocol() != QAbstractSocket::IPv4Protocol) {
        throw std::invalid_argument(("invalid ip: " + _address).toStdString());
    }
    if (isRefusedScaleAddress(_address)) {
        throw std::invalid_argument(("refused broadcast or multicast ip: " + _address).toStdString());
    }
    // The answer resumes this coroutine from inside the socket's own signal: the socket goes later.
    struct DeleteLater {
        void operator()(QUdpSocket* s) const { s->deleteLater(); }
    };
    std::unique_ptr<QUdpSocket, DeleteLater> socket(new QUdpSocket);
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        throw std::runtime_error(("UDP bind failed: " + socket->errorString()).toStdString());
    }
    Completer<QByteArray> answer;
    QObject::connect(socket.get(), &QUdpSocket::readyRead, socket.get(), [sock = socket.get(), answer, scale] {
        // The queue is drained even of datagrams that are then ignored, because QUdpSocket emits
        // no further readyRead while one is left unread.
        while (sock->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = sock->receiveDatagram();
            // The tolerant comparison also matches the scale's address in its IPv4-mapped IPv6
            // form. The sender's port is not compared.
            if (!datagram.isValid()) continue;
            // Only the scale answers; anything else on this port is ignored.
            if (!datagram.senderAddress().isEqual(scale, QHostAddress::TolerantConversion)) continue;
            answer.complete(datagram.data());
        }
    });
    // The listener and the time limit are both set up before the datagram leaves, so the wait
    // below can end by either of them.
    auto timeout = _timers.singleShot(_answerTimeout, [answer] {
        answer.completeError(ShtrihTimeoutException(QStringLiteral("timeout waiting for Shtrih response")));
    });
    if (socket->writeDatagram(packet, scale, static_cast<quint16>(_port)) != packet.size()) {
        throw std::runtime_error(("UDP send failed: " + socket->errorString()).toStdString());
    }
    auto received = answer.future();
    QByteArray bytes = co_await received;
    co_return bytes;
}

ShtrihClient::ShtrihClient(std::unique_ptr<ShtrihTransport> transport, QString password, QString codePage,
                           std::chrono::milliseconds pauseAfterPacket, TimerSource& timers)
    : _transport(std::move(transport)),
      _password(std::move(password)),
      _codePage(std::move(codePage)),
      _pause(pauseAfterPacket),
      _timers(timers) {}

std::unique_ptr<ShtrihClient> ShtrihClient::fromConfig(const ShtrihConfig& config, TimerSource& timers) {
    return std::make_unique<ShtrihClient>(
        std::make_unique<UdpTransport>(config.address, config.port, config.answerTimeout, timers), config.password,
        config.codePage, config.pauseAfterPacket, timers);
}

// Walks the Fibonacci numbers, with `a` as the current one. Attempt 3 steps (1,1), (1,2), (2,3),
// (3,5) and gives 3 s; attempt 6 reaches 13 and is held to 10 s.
std::chrono::milliseconds ShtrihClient::busyRetryDelay(int attempt) {
    qint64 a = 1;
    qint64 b = 1;
    for (int i = 0; i < attempt; ++i) {
        const qint64 next = a + b;
        a = b;
        b = next;
    }
    return std::chrono::milliseconds(std::min<qint64>(a, 10) * 1000);
}

// Attempts count from 0 and the last retry is granted at attempt 4, so a scale that stays busy
// gets six sends with 1+1+2+3+5 = 12 s of waiting between them, and then its error is thrown. Only
// error code 123 is repeated; a timeout or a malformed answer fails at once.
QCoro::Task<> ShtrihClient::sendAndValidate(QByteArray packet) {
    for (int attempt = 0;; ++attempt) {
        // The failure is kept for later because co_await is not allowed inside a catch handler,
        // and both the retry delay and the closing pause must be awaited.
        std::exception_ptr failure;
        bool retry = false;
        try {
            auto sent = _transport->send(packet);
            const QByteArray answer = co_await sent;
            ShtrihResponseValidator::validate(answer);
        } catch (const StateErrorWithStatusCode& e) {
            retry = e.code() == busyCode && attempt < maxAttempt;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (retry) {
            auto wait = _timers.sleepFor(busyRetryDelay(attempt));
            co_await wait;
            continue;
        }
        // The pause follows a failure too, so the next packet of a batch keeps its distance either
        // way.
        auto pause = _timers.sleepFor(_pause);
        co_await pause;
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
}

QCoro::Task<> ShtrihClient::clearDatabase() {
    auto sent = sendAndValidate(ShtrihPacketBuilder::clearDatabase(_password));
    co_await sent;
}

// The packet is built before anything is sent, so a value that does not fit its field throws
// without reaching the scale.
QCoro::Task<> ShtrihClient::uploadPlu(ShtrihProduct product) {
    auto sent = sendAndValidate(ShtrihPacketBuilder::writePlu(_password, product, _codePage));
    co_await sent;
}

// The products are taken by value, so the reference below stays valid across each co_await. Of
// three products with the second refused, the result is one entry with index 1; an empty result
// means that all went through. A silent scale costs the full time limit for each product: about
// 1.01 s with the default 1000 ms and 10 ms.
QCoro::Task<std::vector<ShtrihUploadResult>> ShtrihClient::uploadPluProducts(std::vector<ShtrihProduct> products) {
    std::vector<ShtrihUploadResult> failures;
    for (std::size_t i = 0; i < products.size(); ++i) {
        const ShtrihProduct& product = products[i];
        QString error;
        try {
            auto sent = uploadPlu(product);
            co_await sent;
            continue;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        failures.push_back({static_cast<int>(i), product.plu, product.name, product.price, product.code, error});
    }
    co_return failures;
}

}  // namespace marvo::shtrih_api
