#pragma once

class QWidget;

namespace marvo {

class ServiceLocator;

// The dashboard of a login whose first load is not done yet: the load's progress until it is,
// then `dashboard`. Without an inbound engine in the session it is `dashboard` itself (logged).
[[nodiscard]] QWidget* makeFirstLoadRoute(ServiceLocator& locator, QWidget* dashboard);

}  // namespace marvo
