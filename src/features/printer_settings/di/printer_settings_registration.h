#pragma once

namespace marvo {

class ServiceLocator;

// The printer settings in the root scope, each made at its first lookup: the printer list, the
// demo receipt and the settings repository, over the printing services registered before them.
void registerPrinterSettings(ServiceLocator& locator);

}  // namespace marvo
