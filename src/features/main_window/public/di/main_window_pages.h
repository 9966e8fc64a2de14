#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/main_window/public/main_window_entities.h"
#include "features/main_window/public/sync_stats_source.h"

class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

// The home page's controller of one signed-in window: it feeds the side menu's sync indicator and
// runs the hidden reset of the local data (told to analytics), which ends in the window's reset.
class MainWindowHome : public SyncStatsSource {
public:
    // The window's reset of the local data, which the hidden reset ends in.
    virtual void setResetAction(std::function<QCoro::Task<>()> reset) = 0;
    virtual void resetLocalData() = 0;
};

// What a page of the window is made with.
struct MainWindowPageRequest {
    AppRouter& router;
    ServiceLocator& locator;
    const QVariant& argument;
    // The window's home controller; none when it could not be made.
    std::shared_ptr<MainWindowHome> home;
    // The window's own hidden reset of the local data, through the logout's questions.
    std::function<QCoro::Task<>()> windowReset;
};

// One route of the signed-in window: its page, shown inside the window's frame under the menu
// entry of `under`.
struct MainWindowRoute {
    QString path;
    AppPagesEnum under = AppPagesEnum::dashboardPage;
    std::function<QWidget*(const MainWindowPageRequest&)> page;
    // A page that cannot be built shows the entry's placeholder (logged) instead of failing the route.
    bool placeholderOnFailure = false;
    // When this route is the first shown, its frame is made without the home controller.
    bool frameWithoutHome = false;
};

// Adds (or replaces) a route of the signed-in window on `router`. All of a router's window routes
// share one frame: the first shown makes it (menu, footer, notices), each lays it into the holder it
// returns, and it goes with the last holder (signing out drops it). The window's own module adds
// every menu entry's route that no feature has added (a placeholder page), in whichever order
// the modules come.
void addMainWindowRoute(AppRouter& router, ServiceLocator& locator, MainWindowRoute route);

// The maker of the window's home controller (the dashboard's), asked once per frame; none made
// (logged) when its services are missing.
void setMainWindowHome(AppRouter& router, std::function<std::shared_ptr<MainWindowHome>(ServiceLocator&)> make);

// The menu entry's page while its feature has none.
[[nodiscard]] QWidget* mainWindowPlaceholder(AppPagesEnum page);

}  // namespace marvo
