#pragma once

#include <QHash>

#include "core/services/secure_store/secure_store.h"

namespace marvo {

// Secrets held for this run only (tests, and the fallback when no secret service answers).
class InMemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    [[nodiscard]] const QHash<QString, QString>& entries() const { return _entries; }

private:
    QHash<QString, QString> _entries;
};

}  // namespace marvo
