#pragma once

// A label scale on 127.0.0.1: a UDP socket that records each packet and answers as told.

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <functional>
#include <optional>
#include <vector>

namespace marvo::test {

class UdpScale {
public:
    // Given the packet and its number (from 0), the answer, or none for silence.
    using Script = std::function<std::optional<QByteArray>(const QByteArray& packet, int index)>;

    explicit UdpScale(Script script = okScript()) : _script(std::move(script)) {
        _socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&_socket, &QUdpSocket::readyRead, &_socket, [this] {
            while (_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = _socket.receiveDatagram();
                const int index = static_cast<int>(packets.size());
                packets.push_back(d.data());
                lastSender = d.senderAddress();
                lastSenderPort = d.senderPort();
                if (beforeAnswer) beforeAnswer(index);
                if (auto answer = _script(d.data(), index)) {
                    _socket.writeDatagram(*answer, d.senderAddress(), d.senderPort());
                }
            }
        });
    }
    [[nodiscard]] int port() const { return _socket.localPort(); }
    void setScript(Script script) { _script = std::move(script); }

    // 02 03 <command> 00 for every packet.
    static Script okScript() {
        return [](const QByteArray& packet, int) -> std::optional<QByteArray> {
            return QByteArray::fromHex("0203") + packet.mid(2, 1) + QByteArray(1, '\0');
        };
    }

    std::vector<QByteArray> packets;
    QHostAddress lastSender;
    quint16 lastSenderPort = 0;
    std::function<void(int index)> beforeAnswer;

private:
    Script _script;
    QUdpSocket _socket;
};

}  // namespace marvo::test
