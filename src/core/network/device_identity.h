#pragma once

#include <QString>

namespace marvo {

// The device facts that the request headers carry.
class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    [[nodiscard]] virtual QString deviceGuid() const = 0;  // empty when none is stored
    [[nodiscard]] virtual QString appVersion() const = 0;  // package version without the build number
};

}  // namespace marvo
