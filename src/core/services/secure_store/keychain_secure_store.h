#pragma once

#include <memory>

#include "core/services/secure_store/file_secure_store.h"
#include "core/services/secure_store/secure_store.h"

namespace marvo {

// The system keychain (Secret Service / KWallet) through QtKeychain. When no secret service
// answers, the secrets live in a file of the program's data folder that only the user can read
// (FileSecureStore), so that a restart keeps the session and the device GUID; the log says once
// where they are. They are never written to the database, the logs or the diagnostic archive.
class KeychainSecureStore : public SecureStore {
public:
    // `fallbackFile`: where the secrets go without a secret service; empty means
    // "secure_store.json" in the program's data folder.
    explicit KeychainSecureStore(QString service = QStringLiteral("MARVO Desktop"), QString fallbackFile = {});
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    static constexpr const char* fallbackFileName = "secure_store.json";

private:
    void fallBack(const QString& reason);
    QString _service;
    QString _fallbackFile;
    std::unique_ptr<FileSecureStore> _file;  // set once no secret service answered
};

}  // namespace marvo
