#pragma once

#include <QString>

#include <map>
#include <memory>

namespace marvo {

class MethodChannel;

// The method channels the host program offers to the application library. The host fills it
// before it starts the library; the library looks channels up by name. A channel the host did
// not register still exists for the caller, without handler, so its calls fail with
// MissingMethodHandlerException as they would on a host that lacks it.
class HostChannels {
public:
    static constexpr const char* printerCapabilities = "marvo/printer_capabilities";
    static constexpr const char* desktopUpdate = "marvo/desktop_update";

    HostChannels();
    ~HostChannels();
    HostChannels(const HostChannels&) = delete;
    HostChannels& operator=(const HostChannels&) = delete;

    // The channel of that name, created on first use; it lives as long as the registry.
    MethodChannel& channel(const QString& name);

private:
    std::map<QString, std::unique_ptr<MethodChannel>> _channels;
};

}  // namespace marvo
