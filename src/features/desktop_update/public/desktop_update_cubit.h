#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/presentation/cubit.h"
#include "features/desktop_update/public/desktop_update_model.h"

namespace marvo {

class DesktopUpdatePolicyRepository;
class RandomSource;
class Timer;
class TimerSource;

// The state machine of the desktop self-update: reads the policy, asks the framework for the
// policy's release, downloads it when the policy or the user asks, checks on a schedule (every
// 240 minutes, backing off 5·2^(n−1) minutes after n failures, at most 240), reacts at once to a
// changed configuration, switches the update track and restarts into a ready release.
// `busy` serialises check, restart and the track switch.
class DesktopUpdateCubit final : public Cubit<DesktopUpdateState> {
public:
    struct Dependencies {
        std::shared_ptr<DesktopUpdateRepository> updates;
        std::shared_ptr<UpdateShutdownCoordinator> shutdown;
        std::shared_ptr<DesktopUpdatePolicyRepository> policy;
        std::shared_ptr<StartupDesktopUpdateRepository> startup;  // may be absent
        std::function<void()> dispose;                           // run when the controller closes
        RandomSource* random = nullptr;                          // none: the process's
        TimerSource* timers = nullptr;                           // none: the process's
    };

    explicit DesktopUpdateCubit(Dependencies dependencies);
    ~DesktopUpdateCubit() override;

    // Begins periodic checking (once): the first check 0–29 s from now.
    void start();
    // One check; downloads a found update when the policy or `download` asks.
    QCoro::Task<> check(bool download = false);
    QCoro::Task<> download() { return check(true); }
    // Restarts the program into a ready update.
    QCoro::Task<> restart();
    // Switches the update track; true when the switch was saved.
    QCoro::Task<bool> setInternalUpdates(bool internalUpdates);
    // Lets the framework apply a download of an earlier run, for the version a policy allows.
    QCoro::Task<> applyCompletedAtStartup(bool fetchSucceeded);
    // Stops the timer and the policy subscription and runs the dispose action.
    void close() override;

    // The current update is forced by a policy that still holds.
    [[nodiscard]] bool isForceUpdate();
    // ... and it is the one the first check after start-up found.
    [[nodiscard]] bool showStartupForceUpdate();
    [[nodiscard]] bool canSelectUpdateTrack() const { return !state().busy; }

    // The controller's error channel: every failure it handles, as it happens (also logged).
    [[nodiscard]] Stream<std::exception_ptr> errors() const { return _errors; }

private:
    void addError(const std::exception_ptr& error);
    [[nodiscard]] bool policyStillValid();
    void armCheck(std::chrono::milliseconds delay);
    void armAfterCheck();
    QCoro::Task<> checkSteps(bool download, DesktopUpdateState previous);
    // Downloads `found`, its progress in the state; ready when it came whole and the policy holds.
    QCoro::Task<> downloadFound(DesktopUpdate found);

    Dependencies _deps;
    RandomSource& _random;
    TimerSource& _timers;
    Subscription _policyChanges;
    std::unique_ptr<Timer> _checkTimer;
    Stream<std::exception_ptr> _errors;
    bool _disposed = false;
};

}  // namespace marvo
