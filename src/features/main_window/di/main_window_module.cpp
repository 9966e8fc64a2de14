/*
 * Puts the window's routes on the router and builds the one main window they share. The first
 * route shown builds the window; later ones reuse it, each visit making a new holder widget,
 * moving the window into it and then setting the route's page as the window's child. What the
 * routes share lives in a frame object found by name under the router. A home maker has to be set
 * before the window is built, because it is called only then. Pages without a feature of their own
 * get a placeholder.
 */
#include "features/main_window/di/main_window_module.h"

#include <QBoxLayout>
#include <QObject>
#include <QSet>
#include <QWidget>

#include "core/presentation/app_router.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/placeholder_page.h"
#include "features/main_window/di/main_window_registration.h"
#include "features/main_window/di/main_window_routes.h"
#include "features/main_window/public/di/main_window_pages.h"

namespace marvo {
namespace {

// The frame of one router's window routes, with the home controller it was made with. A child of
// the router: it goes with the router's routes.
class SharedMainFrame final : public QObject {
public:
    static constexpr const char* objectName = "mainWindowSharedFrame";
    explicit SharedMainFrame(AppRouter& router) : QObject(&router) { setObjectName(QString::fromLatin1(objectName)); }

    MainWindowFrame window;
    // The window's one home controller (the page holds it for the sync indicator); none when the
    // session's services for it are missing.
    std::weak_ptr<MainWindowHome> home;
    std::function<std::shared_ptr<MainWindowHome>(ServiceLocator&)> makeHome;
    // The routes a feature added its page on: the menu's placeholders leave them be, whichever
    // module comes first.
    QSet<QString> featurePages;
};

// The constructor gives the frame its parent and its name, which is how the next call finds it
// instead of making a second frame with its own window.
SharedMainFrame& frameOf(AppRouter& router) {
    // The cast below is by name alone, so no other direct child of the router may carry this name.
    auto* found = router.findChild<QObject*>(QString::fromLatin1(SharedMainFrame::objectName), Qt::FindDirectChildrenOnly);
    if (found) return *static_cast<SharedMainFrame*>(found);
    return *new SharedMainFrame(router);
}

// The window's home controller, or none (logged) when its services are missing.
std::shared_ptr<MainWindowHome> makeHome(const SharedMainFrame& frame, ServiceLocator& locator) {
    // Having no maker set is not a failure, so nothing is logged here.
    if (!frame.makeHome) return nullptr;
    // A dashboard that fails must not take the window with it: the caller goes on with a null
    // home.
    try {
        return frame.makeHome(locator);
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the dashboard could not be built"), std::current_exception());
        return nullptr;
    }
}

}  // namespace

// The title is the first match: the dashboard's own, a menu entry's, one from the short list
// below, then the application title. The catalog, for one, gets MENU_CATALOG only when no menu
// entry leads to it.
QWidget* mainWindowPlaceholder(AppPagesEnum page) {
    if (page == AppPagesEnum::dashboardPage)
        return makePlaceholderPage(routeOf(page), QStringLiteral("PLACEHOLDER_DASHBOARD_TITLE"), QStringLiteral("PLACEHOLDER_DASHBOARD_TEXT"));
    for (const MenuItem& item : buildMenus({}))
        for (const SubMenuItem& sub : item.subItems)
            if (sub.page == page) return makePlaceholderPage(routeOf(page), sub.titleKey, QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    static const std::pair<AppPagesEnum, const char*> others[] = {{AppPagesEnum::catalog, "MENU_CATALOG"},
                                                                  {AppPagesEnum::newSale, "MENU_NEW_SALE"},
                                                                  {AppPagesEnum::grocerySale, "MENU_QUICK_SALE"},
                                                                  {AppPagesEnum::allSales, "MENU_ALL_SALES"}};
    for (const auto& [p, key] : others)
        if (p == page) return makePlaceholderPage(routeOf(page), QString::fromLatin1(key), QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    return makePlaceholderPage(routeOf(page), QStringLiteral("APP_TITLE"), QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
}

void setMainWindowHome(AppRouter& router, std::function<std::shared_ptr<MainWindowHome>(ServiceLocator&)> make) {
    frameOf(router).makeHome = std::move(make);
}

namespace {

void installMainWindowRoute(AppRouter& router, ServiceLocator& locator, MainWindowRoute route) {
    SharedMainFrame* frame = &frameOf(router);
    // Copied first, because the call below also moves the route into the lambda and the order in
    // which arguments are evaluated is not fixed.
    const QString path = route.path;
    router.addRoute(path, [&router, &locator, frame, route = std::move(route)](const QVariant& argument) -> QWidget* {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("mainFrameHolder"));
        QBoxLayout* box = nullptr;
        layout::Column{}.into(box).attachTo(holder);
        if (!frame->window.isBuilt()) {
            try {
                // This counts only for the route that builds the window; routes shown later reuse
                // that window as it is.
                if (route.frameWithoutHome) {
                    frame->window.build(router, locator);
                } else {
                    // The frame keeps a weak reference only, so this local one keeps the
                    // controller alive until build has passed it on.
                    auto home = makeHome(*frame, locator);
                    frame->home = home;
                    frame->window.build(router, locator, home);
                    // The hidden reset goes through the logout's questions about unsent work.
                    if (home) home->setResetAction(frame->window.dashboardResetAction());
                }
            } catch (...) {
                // The router still gets a widget, though an empty one, and a later visit tries
                // again while the window is not built.
                Log::e(QStringLiteral("MainPage: the main window could not be built"), std::current_exception());
                return holder;
            }
        }
        // Adding the window to this layout takes it out of the previous holder, since a widget has
        // one parent at a time.
        box->addWidget(frame->window.widget());
        const MainWindowPageRequest request{router, locator, argument, frame->home.lock(), frame->window.dashboardResetAction()};
        QWidget* child = nullptr;
        // Without the fallback an exception from the page maker goes on to the caller of the
        // route; with it, the failure is logged and a placeholder takes the page's place.
        if (!route.placeholderOnFailure) {
            child = route.page(request);
        } else {
            try {
                child = route.page(request);
            } catch (...) {
                Log::e(QStringLiteral("MainPage: the page could not be built: ") + routeOf(route.under), std::current_exception());
                child = mainWindowPlaceholder(route.under);
            }
        }
        frame->window.setChild(child, route.under);
        return holder;
    });
}

}  // namespace

// The path is recorded before the route is moved away, so that the module's loop skips it when it
// runs afterwards.
void addMainWindowRoute(AppRouter& router, ServiceLocator& locator, MainWindowRoute route) {
    frameOf(router).featurePages.insert(route.path);
    installMainWindowRoute(router, locator, std::move(route));
}

Module mainWindowModule() {
    Module module{.name = QStringLiteral("main window")};
    module.session = registerMainWindowData;
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        const QSet<QString> featurePages = frameOf(router).featurePages;
        for (AppPagesEnum page : allPages()) {
            if (featurePages.contains(routeOf(page))) continue;
            MainWindowRoute route{.path = routeOf(page), .under = page};
            // These lambdas run when the route is shown, after the loop has ended, so the page is
            // captured by value.
            if (page == AppPagesEnum::profileSettings)
                route.page = [](const MainWindowPageRequest& r) { return makeProfileSettingsRoute(r.router, r.locator); };
            else
                route.page = [page](const MainWindowPageRequest&) { return mainWindowPlaceholder(page); };
            // Installed directly and not through addMainWindowRoute, which would mark the
            // placeholder as a feature's page.
            installMainWindowRoute(router, locator, std::move(route));
        }
    };
    return module;
}

}  // namespace marvo
