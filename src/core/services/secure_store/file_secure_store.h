#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

#include "core/services/secure_store/secure_store.h"

namespace marvo {

// The file of secrets could not be read or written; the message names the file.
class SecureStoreFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Secrets in one file that only the user may read or write (mode 0600, in a folder of mode 0700),
// for a computer without a secret service. Every change rewrites the whole file atomically: a
// crash leaves the old file or the new one, never half of one.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(QString path) : _path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    [[nodiscard]] const QString& path() const { return _path; }

private:
    const QHash<QString, QString>& entries();
    void save(const QHash<QString, QString>& entries);

    QString _path;
    std::optional<QHash<QString, QString>> _entries;  // read at the first use
};

}  // namespace marvo
