#include "core/presentation/app_router.h"

#include <QStackedWidget>
#include <QWidget>

#include "core/services/logging/log.h"
#include "core/services/session/session_scope_controller.h"

namespace marvo {
namespace {
bool isAuthRoute(const QString& location) {
    return location == QLatin1String(AppRouter::authDomain) || location == QLatin1String(AppRouter::authPassword);
}
}  // namespace

AppRouter::AppRouter(QStackedWidget& stack, SessionScopeController* session, QObject* parent)
    : QObject(parent), _stack(stack), _session(session) {
    if (_session) {
        QObject::connect(_session, &SessionScopeController::stateChanged, this, [this] {
            // Re-evaluated where the user is; the argument stays with the route it belongs to.
            go(_current.isEmpty() ? QString::fromLatin1(authDomain) : _current, _argument);
        });
    }
}

void AppRouter::addRoute(const QString& path, PageFactory page) { _routes[path] = std::move(page); }

SessionState AppRouter::sessionState() const { return _session ? _session->state() : SessionState::inactive; }

QString AppRouter::redirectOf(SessionState state, const QString& location) {
    switch (state) {
        case SessionState::inactive:
            return isAuthRoute(location) ? location : QString::fromLatin1(authDomain);
        case SessionState::active:
            if (isAuthRoute(location) || location == QLatin1String(signingOut)) return QString::fromLatin1(dashboard);
            return location;
        case SessionState::ending:
            return QString::fromLatin1(signingOut);
    }
    return location;
}

void AppRouter::go(const QString& path, const QVariant& argument) { navigate(path, argument, false); }

void AppRouter::reload(const QString& path, const QVariant& argument) { navigate(path, argument, true); }

void AppRouter::navigate(const QString& path, const QVariant& argument, bool rebuild) {
    QString location = path;
    QVariant carried = argument;
    for (int redirects = 0;; ++redirects) {
        const QString next = redirectOf(sessionState(), location);
        if (next == location) break;
        if (redirects >= maxRedirects) {
            Log::e(QStringLiteral("AppRouter: too many redirects from ") + path);
            return;
        }
        location = next;
        carried = QVariant();  // a redirected page gets none of the original's argument
    }
    if (!rebuild && location == _current && _page && carried == _argument) return;
    show(location, carried);
}

void AppRouter::show(const QString& path, const QVariant& argument) {
    auto route = _routes.find(path);
    QWidget* page = nullptr;
    if (route != _routes.end()) {
        page = route->second(argument);
    } else if (_notFound) {
        page = _notFound(argument);
    }
    if (!page) page = new QWidget;
    page->setProperty("route", path);
    _stack.addWidget(page);
    _stack.setCurrentWidget(page);
    if (_page) {
        _stack.removeWidget(_page);
        _page->deleteLater();
    }
    _page = page;
    _current = path;
    _argument = argument;
    Q_EMIT routeChanged(path);
}

}  // namespace marvo
