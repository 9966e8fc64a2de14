#pragma once

#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/secure_store/secure_store.h"

namespace marvo {

// The system keychain (Secret Service / KWallet) through QtKeychain. When no secret service
// answers, secrets live in memory for this run and a warning is logged; they are never written to
// disk in clear text.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("MARVO Desktop")) : _service(std::move(service)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    void fallBack(const QString& reason);
    QString _service;
    bool _inMemory = false;
    InMemorySecureStore _memory;
};

}  // namespace marvo
