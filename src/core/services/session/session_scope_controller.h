#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/single_flight.h"
#include "core/services/session/local_data_wiper.h"

namespace marvo {

class ServiceLocator;

// The login session as the router, the debug menu and the main window follow it.
enum class SessionState { inactive, active, ending };

// What a logout that discards the account's data is allowed to lose. Unsent work (sales, debt
// payments, new customers and products, goods-receipt acceptances, log uploads) goes only when
// the user confirmed it in the main window's dialog.
enum class UnsentWorkConsent { notGiven, discardConfirmed };

enum class SessionEndResult {
    ended,             // torn down and wiped (or the failed begin left nothing to tear down)
    nothingToEnd,      // another generation, or no session
    refusedUnsentWork  // a logout would lose unsent work; nothing changed
};

// Begins and ends login sessions: pushes the "session" scope, starts its engines, and at the end
// tears the scope down and hands over to the wiper. Begin and end are single-flight; every end
// names the session generation it belongs to, so a late request never ends a later session.
class SessionScopeController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual QCoro::Task<> begin() = 0;
    // keepUnresolved: an expired refresh token keeps what unsent work needs; a logout (false)
    // discards the account's data, but never unsent work without `consent`.
    [[nodiscard]] virtual QCoro::Task<SessionEndResult> end(qint64 generation, bool keepUnresolved,
                                                            UnsentWorkConsent consent = UnsentWorkConsent::notGiven) = 0;
    [[nodiscard]] SessionState state() const { return _state; }
    [[nodiscard]] qint64 generation() const { return _generation; }
    // The last session ended without the user asking (the back office refused its sign-in any
    // longer) and kept its unsent work; until the next session begins.
    [[nodiscard]] bool endedUnasked() const { return _endedUnasked; }

Q_SIGNALS:
    void stateChanged(marvo::SessionState state);

protected:
    void setState(SessionState state);
    SessionState _state = SessionState::inactive;
    qint64 _generation = 0;
    bool _endedUnasked = false;
};

// The seams of a session's life. The session composition fills them; tests give recorders.
struct SessionHooks {
    // Registers the session services in the freshly pushed scope (nothing is built yet).
    std::function<void(ServiceLocator&)> initScope;
    // Builds the session's core services and connects the websocket.
    std::function<QCoro::Task<>(ServiceLocator&)> open;
    // Background starts launched after open, not awaited by the begin (inbound, outbound engine).
    struct Start {
        QString stepName;
        std::function<QCoro::Task<>(ServiceLocator&)> run;
        // For a stop: how long the end waits for it before tearing down anyway; zero waits until
        // it has finished (an engine that bounds its own disposal).
        std::chrono::milliseconds bound{0};
    };
    std::vector<Start> starts;
    // Last begin step (the feature flags' start), returns at once.
    std::function<void(ServiceLocator&)> started;

    // Teardown, in this order, each guarded.
    std::function<QCoro::Task<>()> waitForNextFrames;
    std::function<void()> resetDiagnosticsSession;
    std::function<void(ServiceLocator&)> abandonPendingAnswers;
    std::function<void(ServiceLocator&)> closeSessionRequests;
    // Awaited in order after the starts and before the scope goes and the wipe: the engines'
    // disposal, so that none of their writes (lease releases, results) lands after the scope has
    // gone and the wipe has run. Each is bounded by its own `bound`.
    std::vector<Start> stops;

    // The unsent work a discarding logout would lose, every kind the logout dialog counts; none
    // means unknown.
    std::function<QCoro::Task<std::optional<int>>(ServiceLocator&)> unsentWork;

    // How long the end waits for background starts still in flight before it tears down.
    std::chrono::milliseconds startsBound{std::chrono::seconds(10)};
};

class SessionScopeControllerImpl final : public SessionScopeController {
    Q_OBJECT
public:
    static constexpr const char* scopeName = "session";

    SessionScopeControllerImpl(ServiceLocator& locator, std::shared_ptr<LocalDataWiper> wiper, SessionHooks hooks,
                               QObject* parent = nullptr);
    ~SessionScopeControllerImpl() override;

    [[nodiscard]] QCoro::Task<> begin() override;
    [[nodiscard]] QCoro::Task<SessionEndResult> end(qint64 generation, bool keepUnresolved,
                                                    UnsentWorkConsent consent = UnsentWorkConsent::notGiven) override;

private:
    QCoro::Task<> runBegin();
    QCoro::Task<SessionEndResult> runEnd(bool keepUnresolved, UnsentWorkConsent consent);
    QCoro::Task<> waitForStarts();
    QCoro::Task<> runStop(SessionHooks::Start stop);
    QCoro::Task<> dropScope();
    void launchStart(const SessionHooks::Start& start);

    ServiceLocator& _locator;
    std::shared_ptr<LocalDataWiper> _wiper;
    SessionHooks _hooks;
    SingleFlight<void> _begin;
    SingleFlight<SessionEndResult> _end;
    // Background starts of the current session; each completes when its start has ended.
    std::vector<Completer<>> _starts;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace marvo
