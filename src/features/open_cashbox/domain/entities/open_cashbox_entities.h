#pragma once

#include <QString>

#include <optional>

namespace marvo {

// This device's membership in a cashbox shift, as the server lists the devices of a shift.
struct HistoryDeviceEntity {
    std::optional<QString> id;
    std::optional<bool> isClosable;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    bool operator==(const HistoryDeviceEntity&) const = default;
};

// The fiscal service's answer to opening the Z-report period.
struct EposCashboxEntity {
    std::optional<QString> message;
    std::optional<qint64> leftZreportCount;
    bool operator==(const EposCashboxEntity&) const = default;
};

}  // namespace marvo
