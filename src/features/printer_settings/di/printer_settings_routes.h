#pragma once

class QWidget;

namespace marvo {

class ServiceLocator;

// "/equipmentSettings": the printers, paper size and receipt print mode, and the scale switch of
// the application settings.
[[nodiscard]] QWidget* makePrinterSettingsRoute(ServiceLocator& locator);

}  // namespace marvo
