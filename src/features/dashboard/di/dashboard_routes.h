#pragma once

class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

// "/dashboardPage": the home page, how far the local data is synchronised.
[[nodiscard]] QWidget* makeDashboardRoute(AppRouter& router, ServiceLocator& locator);

}  // namespace marvo
