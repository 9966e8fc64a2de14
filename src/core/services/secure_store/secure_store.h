#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo {

// Secrets (session tokens) of the device. Never written to a file in clear text.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace marvo
