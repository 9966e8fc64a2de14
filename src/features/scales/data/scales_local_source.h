#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo {

class SecureStore;

// The label scale's address, port and password and the last upload's count and fingerprint, in
// the secure key store.
class ScalesLocalSource {
public:
    static constexpr const char* defaultHost = "192.168";
    static constexpr const char* defaultPort = "1111";

    explicit ScalesLocalSource(SecureStore& store) : _store(store) {}

    QCoro::Task<QString> getHost();
    QCoro::Task<QString> getPort();
    QCoro::Task<QString> getPin();
    QCoro::Task<> saveHost(QString host);
    QCoro::Task<> savePort(QString port);
    QCoro::Task<> savePin(QString pin);
    QCoro::Task<std::optional<int>> getCount();
    QCoro::Task<> saveCount(int count);
    QCoro::Task<std::optional<QString>> getSnapshot();
    QCoro::Task<> saveSnapshot(QString snapshot);

private:
    QCoro::Task<QString> readOr(QString key, QString fallback);
    SecureStore& _store;
};

}  // namespace marvo
