#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace marvo {

class LocalStorage;

// What the system says about the workstation.
struct DeviceFacts {
    QString computerName;
    QString deviceId;  // the system's hardware identifier; empty when it gives none
    QString osVersion;
};

// The workstation's name, hardware identifier and OS release, stored in the settings (they survive
// a logout), and the program's version and build number.
class DeviceInfoService {
public:
    using FactsReader = std::function<DeviceFacts()>;

    // Reads the device facts and stores them in the settings before the service exists; a failing
    // write fails the creation.
    static QCoro::Task<std::shared_ptr<DeviceInfoService>> create(std::shared_ptr<LocalStorage> settings, QString version,
                                                                  QString buildNumber, FactsReader readFacts = systemFacts);

    // As stored; empty when not stored.
    [[nodiscard]] QString computerName() const;
    [[nodiscard]] QString osVersion() const;
    [[nodiscard]] QString deviceId() const;
    [[nodiscard]] const QString& version() const { return _version; }
    [[nodiscard]] const QString& buildNumber() const { return _buildNumber; }

    // The system's hardware identifier, read anew; empty when the system gives none.
    [[nodiscard]] static QString readDeviceID();
    [[nodiscard]] static DeviceFacts systemFacts();

    DeviceInfoService(std::shared_ptr<LocalStorage> settings, QString version, QString buildNumber)
        : _settings(std::move(settings)), _version(std::move(version)), _buildNumber(std::move(buildNumber)) {}

private:
    std::shared_ptr<LocalStorage> _settings;
    QString _version;
    QString _buildNumber;
};

}  // namespace marvo
