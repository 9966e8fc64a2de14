#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

#include "packages/shtrih_api/shtrih_models.h"

namespace marvo {
class TimerSource;
}

namespace marvo::shtrih_api {

class ShtrihTransport {
public:
    virtual ~ShtrihTransport() = default;
    // The answer's bytes.
    [[nodiscard]] virtual QCoro::Task<QByteArray> send(QByteArray packet) = 0;
};

// True for an address that must never receive a scale command: the unspecified address, the
// limited broadcast and multicast, where one clear-database packet would reach every scale of the
// network. Loopback is allowed.
[[nodiscard]] bool isRefusedScaleAddress(const QString& address);

// One datagram per packet, each on a new socket; only the scale's address may answer.
class UdpTransport final : public ShtrihTransport {
public:
    UdpTransport(QString address, int port, std::chrono::milliseconds answerTimeout, TimerSource& timers);
    [[nodiscard]] QCoro::Task<QByteArray> send(QByteArray packet) override;

private:
    QString _address;
    int _port;
    std::chrono::milliseconds _answerTimeout;
    TimerSource& _timers;
};

class ShtrihClient {
public:
    static constexpr int busyCode = 123;
    static constexpr int maxAttempt = 5;

    ShtrihClient(std::unique_ptr<ShtrihTransport> transport, QString password, QString codePage,
                 std::chrono::milliseconds pauseAfterPacket, TimerSource& timers);
    [[nodiscard]] static std::unique_ptr<ShtrihClient> fromConfig(const ShtrihConfig& config, TimerSource& timers);

    QCoro::Task<> clearDatabase();
    QCoro::Task<> uploadPlu(ShtrihProduct product);
    // Sends the products in order; a failed product is recorded and the next follows.
    QCoro::Task<std::vector<ShtrihUploadResult>> uploadPluProducts(std::vector<ShtrihProduct> products);

    // 1, 1, 2, 3, 5 s for attempts 0 to 4; at most 10 s.
    [[nodiscard]] static std::chrono::milliseconds busyRetryDelay(int attempt);

private:
    QCoro::Task<> sendAndValidate(QByteArray packet);

    std::unique_ptr<ShtrihTransport> _transport;
    QString _password;
    QString _codePage;
    std::chrono::milliseconds _pause;
    TimerSource& _timers;
};

}  // namespace marvo::shtrih_api
