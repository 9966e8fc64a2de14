#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace marvo {

class AppRouter;
class DebugMenuShortcutHandler;
class SessionScopeController;

// The root view: the router's pages over the whole window. The routes start as titled
// placeholder pages; `installRoutes` replaces them with the features' pages before the first
// navigation.
class MarvoApp : public QWidget {
    Q_OBJECT
public:
    using RouteInstaller = std::function<void(AppRouter&)>;
    explicit MarvoApp(std::shared_ptr<SessionScopeController> session, RouteInstaller installRoutes = {},
                      QWidget* parent = nullptr);
    ~MarvoApp() override;

    [[nodiscard]] AppRouter& router() const { return *_router; }
    // The debug menu's shortcut, watched over the whole application for as long as the view lives.
    void setDebugMenu(DebugMenuShortcutHandler* handler);
    [[nodiscard]] DebugMenuShortcutHandler* debugMenu() const { return _debugMenu; }

private:
    std::shared_ptr<SessionScopeController> _session;
    AppRouter* _router = nullptr;
    DebugMenuShortcutHandler* _debugMenu = nullptr;
};

// The catalogue's place until the catalogue is built: takes the route's `CatalogPageArgument`
// (none: every product) and keeps it as its property "catalogPageArgument".
QWidget* makeCatalogPlaceholderPage(const QVariant& argument);
// The white page with a busy indicator shown while a session ends.
QWidget* makeSigningOutPage();

}  // namespace marvo
