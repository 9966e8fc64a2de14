/*
 * Takes a snapshot of the workstation's facts at creation, writes it to the settings, and from
 * then on answers from the settings rather than from the system.
 */
#include "core/services/device_identity/device_info_service.h"

#include <QMap>
#include <QSysInfo>
#include <QVariant>

#include "core/local_source/local_storage.h"

namespace marvo {

QCoro::Task<std::shared_ptr<DeviceInfoService>> DeviceInfoService::create(std::shared_ptr<LocalStorage> settings, QString version,
                                                                          QString buildNumber, FactsReader readFacts) {
    // An empty reader is allowed and gives three empty texts, which are still passed on to be
    // stored.
    const DeviceFacts facts = readFacts ? readFacts() : DeviceFacts{};
    QMap<QString, QVariant> entries;
    entries.insert(QStringLiteral("computerName"), facts.computerName);
    entries.insert(QStringLiteral("deviceID"), facts.deviceId);
    entries.insert(QStringLiteral("osVersion"), facts.osVersion);
    auto store = settings->setKeys(entries);
    // The service is built only after the write has ended, and `settings` is moved from only then,
    // since the write goes through it.
    co_await store;
    co_return std::make_shared<DeviceInfoService>(std::move(settings), std::move(version), std::move(buildNumber));
}

QString DeviceInfoService::computerName() const { return _settings->computerName(); }
QString DeviceInfoService::osVersion() const { return _settings->osVersion(); }
QString DeviceInfoService::deviceId() const { return _settings->deviceID(); }

QString DeviceInfoService::readDeviceID() { return QString::fromLatin1(QSysInfo::machineUniqueId()); }

DeviceFacts DeviceInfoService::systemFacts() {
    // Filled by position, so the order must follow the fields of DeviceFacts.
    return DeviceFacts{QSysInfo::machineHostName(), readDeviceID(), QSysInfo::prettyProductName()};
}

}  // namespace marvo
