#pragma once

namespace marvo {

class ServiceLocator;

// Receipt printing in the root scope, each service made at its first lookup: the system's print
// service, receipt logos and data, the program's files, the PDF printer and its resolver, and the
// host's printer capabilities (over the registered host channels).
void registerPrintingServices(ServiceLocator& locator);

}  // namespace marvo
