#pragma once

#include <functional>

class QWidget;

namespace marvo {

class ServiceLocator;

// The dashboard of a login whose first load is not done yet: the load's progress until it is,
// then `dashboard`. Without an inbound engine in the session it is `dashboard` itself (logged).
// `onReset` runs the hidden reset of the local data (the load view's long press).
// Whether the session has the inbound synchronisation, whose first load the dashboard waits for.
[[nodiscard]] bool hasInboundSync(ServiceLocator& locator);
[[nodiscard]] QWidget* makeFirstLoadRoute(ServiceLocator& locator, QWidget* dashboard, std::function<void()> onReset = {});

}  // namespace marvo
