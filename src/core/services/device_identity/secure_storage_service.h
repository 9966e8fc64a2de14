#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/network/device_identity.h"

namespace marvo {

class SecureStore;

// The device GUID: a random identifier kept in the secret store under "device_guid", made on the
// first start and kept from then on (it survives logouts and reinstalls that keep the keychain).
class SecureStorageService {
public:
    // Reads the GUID, or makes and stores one; a failing store fails the creation.
    static QCoro::Task<std::unique_ptr<SecureStorageService>> create(SecureStore& store);

    [[nodiscard]] QString deviceGuid() const { return _guid; }

    static constexpr const char* guidKey = "device_guid";

private:
    explicit SecureStorageService(QString guid) : _guid(std::move(guid)) {}
    QString _guid;
};

// What the request headers send: the device GUID and the application's version.
class AppDeviceIdentity final : public DeviceIdentity {
public:
    AppDeviceIdentity(std::shared_ptr<SecureStorageService> secure, QString appVersion)
        : _secure(std::move(secure)), _version(std::move(appVersion)) {}
    [[nodiscard]] QString deviceGuid() const override { return _secure ? _secure->deviceGuid() : QString(); }
    [[nodiscard]] QString appVersion() const override { return _version; }

private:
    std::shared_ptr<SecureStorageService> _secure;
    QString _version;
};

}  // namespace marvo
