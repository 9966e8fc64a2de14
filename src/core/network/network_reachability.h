#pragma once

namespace marvo {

// Whether the device is online, read at every use.
class NetworkReachability {
public:
    virtual ~NetworkReachability() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
};

}  // namespace marvo
