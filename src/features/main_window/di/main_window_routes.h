#pragma once

#include <memory>

class QWidget;

namespace marvo {

class AppRouter;
class MainPage;
class ServiceLocator;
class SyncStatsSource;

// The frame of the signed-in window (menu, footer, notices) over the session's services; the
// window's routes show their pages inside it. `syncStats` feeds the side menu's sync indicator
// (none: it stays hidden).
[[nodiscard]] MainPage* makeMainPage(AppRouter& router, ServiceLocator& locator, std::shared_ptr<SyncStatsSource> syncStats = nullptr);
// "/profileSettings": the interface language; a language chosen redraws the page in it.
[[nodiscard]] QWidget* makeProfileSettingsRoute(AppRouter& router, ServiceLocator& locator);

}  // namespace marvo
