#include "composition/core_registrations.h"

#include "core/di/service_locator.h"
#include "core/services/method_channel/host_channels.h"
#include "core/utils/printer/print_job_guard.h"

namespace marvo {

void registerPrintHost(ServiceLocator& locator, HostChannels* channels) {
    locator.registerSingleton<PrintJobGuard>(std::make_shared<PrintJobGuard>());
    // Without the host's channels (tests, tools) the capability queries fail as on a host that
    // lacks the channel, and the settings page offers the standard roll widths.
    std::shared_ptr<HostChannels> hostChannels =
        channels ? std::shared_ptr<HostChannels>(std::shared_ptr<HostChannels>(), channels) : std::make_shared<HostChannels>();
    locator.registerSingleton<HostChannels>(hostChannels);
}

}  // namespace marvo
