/*
 * Builds the root view, a stack of pages driven by one router, together with the simple pages it
 * can show without any feature. The constructor registers placeholder routes, lets the installer
 * put its own over them and only then navigates for the first time. The debug menu's handler is
 * attached later, through setDebugMenu, and listens at the application rather than at a page.
 */
#include "app/marvo_app.h"

#include <QApplication>
#include <QProgressBar>
#include <QPointer>
#include <QStackedWidget>

#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "core/shared_ui/placeholder_page.h"
#include "core/services/localization/localization.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/debugging/debug_menu.h"

namespace marvo {

QWidget* makeCatalogPlaceholderPage(const QVariant& argument) {
    // An argument of another type, or none, gives a default-built CatalogPageArgument, so the
    // property below is set in either case.
    const CatalogPageArgument catalog =
        argument.canConvert<CatalogPageArgument>() ? argument.value<CatalogPageArgument>() : CatalogPageArgument();
    QWidget* page = makePlaceholderPage(QStringLiteral("/catalog"), QStringLiteral("MENU_CATALOG"),
                                        QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    page->setProperty("catalogPageArgument", QVariant::fromValue(catalog));
    return page;
}

QWidget* makeSigningOutPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SigningOutPage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    auto* busy = new QProgressBar;
    // With both ends at 0 Qt draws a moving busy bar instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(240);
    layout::Column{layout::stretch, layout::Cell{busy, 0, Qt::AlignHCenter}, layout::stretch}.styleMargins().attachTo(page);
    return page;
}

MarvoApp::MarvoApp(std::shared_ptr<SessionScopeController> session, RouteInstaller installRoutes, QWidget* parent)
    : QWidget(parent), _session(std::move(session)) {
    setObjectName(QStringLiteral("MarvoApp"));
    auto* stack = new QStackedWidget;
    layout::Column{stack}.spacing(Space::none).attachTo(this);
    _router = new AppRouter(*stack, _session.get(), this);
    // The returned handler keeps bare `const char*` pointers for as long as the route stands, so
    // pass only texts that live for the whole program, such as literals.
    const auto placeholder = [](const char* route, const char* title, const char* text) {
        return [route, title, text](const QVariant&) {
            return makePlaceholderPage(QString::fromLatin1(route), QString::fromLatin1(title), QString::fromLatin1(text));
        };
    };
    _router->addRoute(QString::fromLatin1(AppRouter::authDomain),
                      placeholder(AppRouter::authDomain, "PLACEHOLDER_LOGIN_TITLE", "PLACEHOLDER_LOGIN_TEXT"));
    _router->addRoute(QString::fromLatin1(AppRouter::signingOut), [](const QVariant&) { return makeSigningOutPage(); });
    _router->addRoute(QString::fromLatin1(AppRouter::authPassword),
                      placeholder(AppRouter::authPassword, "PLACEHOLDER_LOGIN_TITLE", "PLACEHOLDER_LOGIN_TEXT"));
    _router->addRoute(QStringLiteral("/emptyPage"), [](const QVariant&) { return new QWidget; });
    _router->addRoute(QString::fromLatin1(AppRouter::dashboard),
                      placeholder(AppRouter::dashboard, "PLACEHOLDER_DASHBOARD_TITLE", "PLACEHOLDER_DASHBOARD_TEXT"));
    // Its button leads to the dashboard route, which is registered above and so exists even
    // without an installer.
    _router->setNotFoundPage([router = _router](const QVariant&) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("ErrorPage"));
        auto* text = styledText(Localization::text(QStringLiteral("ERROR_PAGE_NOT_FOUND")), TextStyle::body, Tone::strong);
        // The button's handler may outlive the router while the view is taken down; the QPointer
        // turns null then and the click does nothing.
        QPointer<AppRouter> to(router);
        auto* home = button(Localization::text(QStringLiteral("ERROR_GO_HOME")), ButtonKind::primary, [to] {
            if (to) to->go(QString::fromLatin1(AppRouter::dashboard));
        });
        layout::Column{layout::stretch, layout::Cell{text, 0, Qt::AlignHCenter}, layout::Cell{home, 0, Qt::AlignHCenter},
                       layout::stretch}
            .styleMargins()
            .attachTo(page);
        return page;
    });
    // Comes after the placeholders so that the installer's routes are the later ones; an empty
    // installer leaves the placeholders in use.
    if (installRoutes) installRoutes(*_router);
    // Must stay last: a page opened before the installer ran would still be the placeholder.
    _router->go(QString::fromLatin1(AppRouter::authDomain));
}

MarvoApp::~MarvoApp() = default;

void MarvoApp::setDebugMenu(DebugMenuShortcutHandler* handler) {
    // Deleting the earlier handler also ends its event filter, as Qt drops a filter whose object
    // is gone. A null handler just removes the menu.
    delete _debugMenu;
    _debugMenu = handler;
    if (!handler) return;
    handler->setParent(this);
    handler->setContext(this);
    // Every key event of the application passes the handler first, whatever has the focus.
    QApplication::instance()->installEventFilter(handler);
}

}  // namespace marvo
