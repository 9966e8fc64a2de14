/*
 * Loads the device GUID from the secret store, or makes a random one, and hands out the service
 * only once the GUID is stored.
 */
#include "core/services/device_identity/secure_storage_service.h"

#include <QUuid>

#include "core/services/secure_store/secure_store.h"

namespace marvo {

QCoro::Task<std::unique_ptr<SecureStorageService>> SecureStorageService::create(SecureStore& store) {
    const QString key = QString::fromLatin1(guidKey);
    std::optional<QString> stored = co_await store.read(key);
    QString guid = stored.value_or(QString());
    // An empty stored text counts as missing and is replaced.
    if (guid.isEmpty()) {
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await store.write(key, guid);
    }
    co_return std::unique_ptr<SecureStorageService>(new SecureStorageService(std::move(guid)));
}

}  // namespace marvo
