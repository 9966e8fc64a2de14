/*
 * Keeps one owned channel per name in a map and hands out references to it.
 */
#include "core/services/method_channel/host_channels.h"

#include "core/services/method_channel/method_channel.h"

namespace marvo {

HostChannels::HostChannels() = default;
// Defined here because destroying the map's unique_ptr values needs the complete MethodChannel
// type.
HostChannels::~HostChannels() = default;

MethodChannel& HostChannels::channel(const QString& name) {
    auto& slot = _channels[name];
    if (!slot) slot = std::make_unique<MethodChannel>(name);
    return *slot;
}

}  // namespace marvo
