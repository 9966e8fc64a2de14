#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

class QStackedWidget;
class QWidget;

namespace marvo {

class SessionScopeController;
enum class SessionState;

// The root view's routes: a path names a page factory; the current page lives on a stacked
// widget. Every navigation passes the redirect of the session state, and the router re-runs it
// whenever that state changes, so no page has to follow the login itself.
class AppRouter : public QObject {
    Q_OBJECT
public:
    // Builds the page of a route from its argument (an invalid QVariant when none was passed).
    using PageFactory = std::function<QWidget*(const QVariant& argument)>;

    static constexpr const char* authDomain = "/authDomain";
    static constexpr const char* authPassword = "/authPassword";
    static constexpr const char* signingOut = "/signingOut";
    static constexpr const char* dashboard = "/dashboardPage";
    static constexpr int maxRedirects = 5;

    // `session` may be null: the router then behaves as without a session (state inactive).
    AppRouter(QStackedWidget& stack, SessionScopeController* session, QObject* parent = nullptr);

    void addRoute(const QString& path, PageFactory page);
    // The page shown for a path no route knows.
    void setNotFoundPage(PageFactory page) { _notFound = std::move(page); }

    // Navigates to `path` (after the redirect), replacing the current page.
    void go(const QString& path, const QVariant& argument = {});
    // The same, but the page is built anew even when it is the one shown with this argument.
    void reload(const QString& path, const QVariant& argument = {});
    [[nodiscard]] const QString& currentRoute() const { return _current; }
    [[nodiscard]] const QVariant& currentArgument() const { return _argument; }
    [[nodiscard]] QWidget* currentPage() const { return _page; }

    // Where a navigation to `location` lands in `state`: `location` itself, or the redirect.
    [[nodiscard]] static QString redirectOf(SessionState state, const QString& location);

Q_SIGNALS:
    void routeChanged(const QString& path);

private:
    void navigate(const QString& path, const QVariant& argument, bool rebuild);
    void show(const QString& path, const QVariant& argument);
    [[nodiscard]] SessionState sessionState() const;

    QStackedWidget& _stack;
    QPointer<SessionScopeController> _session;
    std::map<QString, PageFactory> _routes;
    PageFactory _notFound;
    QString _current;
    QVariant _argument;
    QPointer<QWidget> _page;
};

}  // namespace marvo
