#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/main_window/public/main_window_entities.h"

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
// The frame as the window's routes share it: made by the first of them, laid into the holder of
// each route shown, and gone with the last holder (signing out drops it).
class MainWindowFrame {
public:
    [[nodiscard]] bool isBuilt() const { return !_page.isNull(); }
    // Makes the frame (makeMainPage); a failure is passed on and leaves none.
    void build(AppRouter& router, ServiceLocator& locator, std::shared_ptr<SyncStatsSource> syncStats = nullptr);
    // The frame, to lay into a holder; none until built.
    [[nodiscard]] QWidget* widget() const;
    // Shows `child` inside the frame as the page of `page`'s menu entry.
    void setChild(QWidget* child, AppPagesEnum page);
    // The hidden reset of the local data, through the logout's questions about unsent work.
    [[nodiscard]] std::function<QCoro::Task<>()> dashboardResetAction() const;

private:
    QPointer<MainPage> _page;
};

// "/profileSettings": the interface language; a language chosen redraws the page in it.
[[nodiscard]] QWidget* makeProfileSettingsRoute(AppRouter& router, ServiceLocator& locator);

}  // namespace marvo
