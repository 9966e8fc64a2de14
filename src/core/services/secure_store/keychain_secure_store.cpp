#include "core/services/secure_store/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

#include "core/services/app_paths.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// OtherError is QtKeychain's catch-all, so it switches to the file as well. Errors outside these
// three, such as AccessDenied, are thrown by the callers and leave the keychain in use.
bool noSecretService(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::OtherError ||
           error == QKeychain::NotImplemented;
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QString fallbackFile)
    : _service(std::move(service)), _fallbackFile(std::move(fallbackFile)) {}

void KeychainSecureStore::fallBack(const QString& reason) {
    // Calls that overlap at their co_await can each fail and arrive here; only the first creates
    // the store and logs.
    if (_file) return;
    const QString path =
        _fallbackFile.isEmpty() ? AppPaths::appDataDir() + QLatin1Char('/') + QLatin1String(fallbackFileName) : _fallbackFile;
    _file = std::make_unique<FileSecureStore>(path);
    Log::w(QStringLiteral("KeychainSecureStore: no secret service answers; secrets are kept in ") + path +
               QStringLiteral(" (readable by this user only)"),
           reason);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    if (!_file) {
        QKeychain::ReadPasswordJob job(_service);
        // The job lives in the coroutine's frame, so it must not delete itself on finishing, as
        // QtKeychain jobs do by default.
        job.setAutoDelete(false);
        job.setKey(key);
        // The wait is set up before start(), so the signal cannot be missed.
        auto finished = qCoro(&job, &QKeychain::Job::finished);
        job.start();
        co_await finished;
        if (job.error() == QKeychain::NoError) co_return job.textData();
        if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
        if (!noSecretService(job.error())) throw std::runtime_error(job.errorString().toStdString());
        fallBack(job.errorString());
    }
    auto value = co_await _file->read(key);
    co_return value;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    if (!_file) {
        QKeychain::WritePasswordJob job(_service);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(value);
        auto finished = qCoro(&job, &QKeychain::Job::finished);
        job.start();
        co_await finished;
        if (job.error() == QKeychain::NoError) co_return;
        if (!noSecretService(job.error())) throw std::runtime_error(job.errorString().toStdString());
        fallBack(job.errorString());
    }
    co_await _file->write(key, value);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    if (!_file) {
        QKeychain::DeletePasswordJob job(_service);
        job.setAutoDelete(false);
        job.setKey(key);
        auto finished = qCoro(&job, &QKeychain::Job::finished);
        job.start();
        co_await finished;
        // A key that is not there counts as removed.
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) co_return;
        if (!noSecretService(job.error())) throw std::runtime_error(job.errorString().toStdString());
        fallBack(job.errorString());
    }
    co_await _file->remove(key);
}

}  // namespace marvo
