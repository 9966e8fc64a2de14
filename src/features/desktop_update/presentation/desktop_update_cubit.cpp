/*
 * Drives desktop updates as a state machine: a timer, a policy change or a caller starts a check,
 * which may go on to download a release, and a ready release is then applied by a restart. check,
 * restart and setInternalUpdates share the busy flag in the state and return at once when it is
 * set, so their work does not overlap. After a wait the coroutines ask emit.isDone() before they
 * touch the state again. The policy is read again after slow steps, and an update found under a
 * policy that has changed is dropped. Failures are logged and mostly kept in the state instead of
 * being thrown to the caller.
 */
#include "features/desktop_update/public/desktop_update_cubit.h"

#include <algorithm>

#include "core/async/detached.h"
#include "core/async/random_source.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "core/utils/semantic_version.h"
#include "features/desktop_update/data/desktop_update_policy_repository.h"

namespace marvo {

using namespace std::chrono_literals;

namespace {
// A whole number of seconds from 0 to `below` − 1.
std::chrono::seconds randomSeconds(RandomSource& random, int below) {
    // A draw of 0.5 with `below` 60 gives 30. The min keeps the result below the limit even if the
    // product reaches it: 60 would become 59.
    return std::chrono::seconds(std::min(below - 1, static_cast<int>(random.nextDouble() * below)));
}
}  // namespace

// The base class is built before _deps, so the first state is read from the parameter, which must
// hold a policy repository. The members after it read _deps, because the parameter has been moved
// from by then.
DesktopUpdateCubit::DesktopUpdateCubit(Dependencies dependencies)
    : Cubit<DesktopUpdateState>([&dependencies] {
          DesktopUpdateState initial;
          initial.internalUpdates = dependencies.policy->internalUpdates();
          return initial;
      }()),
      _deps(std::move(dependencies)),
      _random(_deps.random ? *_deps.random : RandomSource::instance()),
      _timers(_deps.timers ? *_deps.timers : TimerSource::instance()) {}

DesktopUpdateCubit::~DesktopUpdateCubit() { DesktopUpdateCubit::close(); }

// Leaves the state alone; callers that want the failure shown put it into the state themselves.
void DesktopUpdateCubit::addError(const std::exception_ptr& error) {
    Log::e(QStringLiteral("DesktopUpdateCubit: error"), error);
    _errors.add(error);
}

// Reads the policy afresh and compares it with the one the last check selected. No selection and a
// failing read both count as not valid, and the failure is logged here, so callers need no catch
// around it.
bool DesktopUpdateCubit::policyStillValid() {
    if (!state().selectedPolicy) return false;
    try {
        return _deps.policy->read() == state().selectedPolicy;
    } catch (...) {
        addError(std::current_exception());
        return false;
    }
}

// Replaces a waiting timer, so at most one automatic check is pending.
void DesktopUpdateCubit::armCheck(std::chrono::milliseconds delay) {
    _checkTimer.reset();
    _checkTimer = _timers.singleShot(delay, [this] {
        auto task = check(false);
        startDetached(std::move(task), QStringLiteral("DesktopUpdateCubit"));
    });
}

// Without failures the next check comes after 240 minutes. Failures start at 5 minutes and double:
// 5, 10, 20, 40, 80, 160, and from the seventh on 5 << 6 = 320 is cut to 240. The inner min also
// bounds the shift for a large count. Up to 59 seconds are added at random.
void DesktopUpdateCubit::armAfterCheck() {
    const int failures = state().failureCount;
    std::chrono::minutes minutes{240};
    if (failures > 0) minutes = std::min(std::chrono::minutes(5 << std::min(failures - 1, 6)), std::chrono::minutes(240));
    // A policy change that came during the check only set this flag, so the new policy is checked
    // without delay.
    if (state().policyChanged) {
        armCheck(0ms);
    } else {
        armCheck(minutes + randomSeconds(_random, 60));
    }
}

void DesktopUpdateCubit::start() {
    if (state().started || isClosed()) return;
    DesktopUpdateState next = state();
    next.started = true;
    emit(next);
    _policyChanges = _deps.policy->changes().listen(
        [this](const bool&) {
            if (isClosed()) return;
            DesktopUpdateState changed = state();
            changed.policyChanged = true;
            emit(changed);
            // While something is running only the flag is set. If that is a check, armAfterCheck
            // sees the flag at its end and starts another.
            if (!state().busy) {
                auto task = check(false);
                startDetached(std::move(task), QStringLiteral("DesktopUpdateCubit"));
            }
        },
        [this](std::exception_ptr error) { addError(error); });
    // The first check comes 0 to 29 seconds after the start, which spreads the requests of
    // applications started together.
    armCheck(randomSeconds(_random, 30));
}

// With `download` true a found update is downloaded even when the policy does not ask for it. The
// timer is armed again at the end only after start() has run; before that a check stands alone.
QCoro::Task<> DesktopUpdateCubit::check(bool download) {
    if (state().busy || isClosed()) co_return;
    _checkTimer.reset();
    const auto emit = emitter();
    // Taken before the phase changes to checking, because checkSteps has to know whether a release
    // was ready and which error was shown.
    const DesktopUpdateState previous = state();
    DesktopUpdateState next = previous;
    next.phase = DesktopUpdatePhase::checking;
    next.busy = true;
    next.error.reset();
    next.policyChanged = false;
    emit(next);
    auto steps = checkSteps(download, previous);
    co_await steps;
    if (emit.isDone()) co_return;
    // Final steps, after every outcome.
    next = state();
    next.busy = false;
    emit(next);
    if (state().started) armAfterCheck();
}

// Failures end in the state and do not leave this coroutine, so check() gets to clear busy after
// them.
QCoro::Task<> DesktopUpdateCubit::checkSteps(bool download, DesktopUpdateState previous) {
    const auto emit = emitter();
    try {
        const std::optional<DesktopUpdatePolicy> policy = _deps.policy->read();
        if (!policy) {
            DesktopUpdateState next = state().empty();
            next.selectedPolicy.reset();
            // Marks the startup check as done, so a policy that appears later in the run no longer
            // sets startupRequiredVersion.
            next.startupChecked = true;
            emit(next);
            co_return;
        }
        // A release already downloaded under the same policy stays ready and is not fetched again.
        // check() has cleared the error by now, so the earlier one is put back.
        if (previous.phase == DesktopUpdatePhase::ready && state().selectedPolicy == policy) {
            DesktopUpdateState next = state();
            next.phase = DesktopUpdatePhase::ready;
            next.error = previous.error;
            emit(next);
            co_return;
        }
        DesktopUpdateState next = state();
        // Must be set before the first wait, since policyStillValid() compares against it.
        next.selectedPolicy = policy;
        emit(next);

        auto checking = _deps.updates->check(policy->allowDowngrade, policy->targetVersion);
        const std::optional<DesktopUpdate> found = co_await checking;
        if (emit.isDone()) co_return;
        if (!policyStillValid()) {
            emit(state().empty());
            co_return;
        }
        // The first check that gets an answer decides for the rest of the run whether a startup
        // update is required. If the query throws, the flag stays false and the next check
        // decides.
        if (!state().startupChecked) {
            next = state();
            next.startupChecked = true;
            next.startupRequiredVersion.reset();
            if (policy->isForceUpdate && found) next.startupRequiredVersion = found->version;
            emit(next);
        }
        if (!found) {
            emit(state().empty());
        } else if (policy->isAutoDownload || download) {
            auto downloading = downloadFound(*found);
            co_await downloading;
            if (emit.isDone()) co_return;
        } else {
            next = state();
            next.phase = DesktopUpdatePhase::available;
            next.update = found;
            next.progress = 0;
            emit(next);
            co_return;  // the failure count stays
        }
        next = state();
        // Reached when nothing was found or the download came to its end; it takes the retry delay
        // back to 240 minutes.
        next.failureCount = 0;
        emit(next);
    } catch (const DesktopUpdatePolicyPending&) {
        if (emit.isDone()) co_return;
        // A pending policy is logged but not counted: failureCount stays, so the delay before the
        // next check does not grow.
        addError(std::current_exception());
        emit(state().empty());
    } catch (...) {
        if (emit.isDone()) co_return;
        addError(std::current_exception());
        DesktopUpdateState failed = state();
        // The rest of the state is kept, so an update whose download failed is still there to be
        // shown and retried.
        failed.phase = DesktopUpdatePhase::failed;
        failed.error = DesktopUpdateError::from(std::current_exception());
        failed.failureCount += 1;
        emit(failed);
    }
}

// Runs inside checkSteps, whose catch handles what is thrown here. `found` is taken by value so
// that it lives in the coroutine across the wait.
QCoro::Task<> DesktopUpdateCubit::downloadFound(DesktopUpdate found) {
    const auto emit = emitter();
    DesktopUpdateState next = state();
    next.phase = DesktopUpdatePhase::downloading;
    next.update = found;
    next.progress = 0;
    emit(next);
    // Shared with the progress callback, which can then be called without depending on this
    // coroutine's frame.
    auto complete = std::make_shared<bool>(false);
    std::function<void(int)> onProgress = [emit, complete](int value) {
        if (emit.isDone()) return;
        DesktopUpdateState progressed = emit.state();
        // Only the displayed value is clamped; completion looks at the raw one. A report of 130
        // shows as 100 but does not count as complete, and a later value other than 100 clears the
        // flag again.
        progressed.progress = std::clamp(value, 0, 100);
        *complete = value == 100;
        emit(progressed);
    };
    auto downloading = _deps.updates->download(found, std::move(onProgress), emit.token());
    co_await downloading;
    if (emit.isDone()) co_return;
    // A download that returns without a last report of 100 is a failure, even though nothing was
    // thrown.
    if (!*complete) throw DesktopUpdateError(DesktopUpdateFailure::incompleteDownload);
    if (policyStillValid()) {
        next = state();
        next.phase = DesktopUpdatePhase::ready;
        emit(next);
    } else {
        emit(state().empty());
    }
}

QCoro::Task<> DesktopUpdateCubit::restart() {
    if (state().busy || isClosed() || state().phase != DesktopUpdatePhase::ready) co_return;
    const auto emit = emitter();
    DesktopUpdateState next = state();
    next.phase = DesktopUpdatePhase::applying;
    next.busy = true;
    next.error.reset();
    emit(next);
    try {
        // Checked before the shutdown is prepared and again after it, since the policy can change
        // while prepare() runs.
        if (!policyStillValid()) {
            emit(state().empty());
        } else {
            // The order matters: a failing prepare() means no restart is scheduled, and the
            // restart must be scheduled before terminate() ends the application.
            auto prepare = _deps.shutdown->prepare();
            co_await prepare;
            if (emit.isDone()) co_return;
            if (!policyStillValid()) {
                emit(state().empty());
            } else {
                auto schedule = _deps.updates->scheduleRestart();
                co_await schedule;
                if (emit.isDone()) co_return;
                auto terminate = _deps.shutdown->terminate();
                co_await terminate;
                if (emit.isDone()) co_return;
            }
        }
    } catch (...) {
        if (emit.isDone()) co_return;
        addError(std::current_exception());
        next = state();
        // Back to ready, so the restart can be tried again without another download.
        next.phase = DesktopUpdatePhase::ready;
        next.error = DesktopUpdateError::from(std::current_exception());
        emit(next);
    }
    next = state();
    next.busy = false;
    emit(next);
}

// Returns true only when the choice was saved, and then only after a check on the new track has
// been awaited. A busy or closed cubit, an unchanged value and a failed save give false.
QCoro::Task<bool> DesktopUpdateCubit::setInternalUpdates(bool internalUpdates) {
    if (state().busy || isClosed() || internalUpdates == state().internalUpdates) co_return false;
    const auto emit = emitter();
    const DesktopUpdateState previous = state();
    DesktopUpdateState next = previous;
    next.phase = DesktopUpdatePhase::checking;
    next.busy = true;
    next.error.reset();
    emit(next);
    bool saved = false;
    try {
        auto switching = _deps.policy->setInternalUpdates(internalUpdates);
        co_await switching;
        if (emit.isDone()) co_return false;
        // Update, policy and required version belong to the old track and are dropped.
        // startupChecked is set so that the following check cannot require a startup update in the
        // middle of a run.
        next = state().empty();
        next.internalUpdates = internalUpdates;
        next.selectedPolicy.reset();
        next.startupChecked = true;
        next.startupRequiredVersion.reset();
        emit(next);
        saved = true;
    } catch (...) {
        if (emit.isDone()) co_return false;
        addError(std::current_exception());
        // Puts back what was there before, such as a ready release. busy stays set until the
        // common end below.
        next = previous;
        next.busy = true;
        next.error = DesktopUpdateError::from(std::current_exception());
        emit(next);
    }
    next = state();
    next.busy = false;
    emit(next);
    // A check timer that fired while busy was set returned without arming a new one, so the next
    // check is armed here, in five minutes.
    if (!saved && state().started) armCheck(300s);
    // busy has to be cleared before this, or check() would return at once.
    if (saved) {
        auto checking = check(false);
        co_await checking;
    }
    co_return saved;
}

// Does nothing without a startup object. Otherwise that object is called in each case, with an
// empty target when there is no policy, the policy does not accept the version, or reading it
// fails.
QCoro::Task<> DesktopUpdateCubit::applyCompletedAtStartup(bool fetchSucceeded) {
    if (isClosed() || !_deps.startup) co_return;
    const auto emit = emitter();
    std::optional<QString> target;
    // Without this run's fetch the configuration kept from the last one decides: a staged
    // release is applied only when the last known policy still allows its version.
    (void)fetchSucceeded;
    try {
        const std::optional<DesktopUpdatePolicy> policy = _deps.policy->read();
        if (policy) {
            auto installing = _deps.updates->installedVersion();
            const QString installed = co_await installing;
            if (emit.isDone()) co_return;
            // With target 1.2.0 and 1.3.0 installed the target is accepted only if downgrades are
            // allowed; an equal version is accepted. When downgrades are allowed neither version
            // is parsed.
            const bool accepted = policy->allowDowngrade ||
                                  SemanticVersion::parse(policy->targetVersion) >= SemanticVersion::parse(installed);
            // The policy is read again because it may have changed during the wait for the
            // installed version.
            if (accepted && _deps.policy->read() == policy) target = policy->targetVersion;
        }
    } catch (...) {
        if (emit.isDone()) co_return;
        addError(std::current_exception());
        target.reset();
    }
    try {
        auto applying = _deps.startup->applyCompletedAtStartup(target);
        (void)co_await applying;
    } catch (...) {
        // Logged only, so a failure here does not reach the caller.
        if (!emit.isDone()) addError(std::current_exception());
    }
}

void DesktopUpdateCubit::close() {
    // The timer and the listener call back into this object, so both are stopped before the
    // dependencies are disposed.
    _checkTimer.reset();
    _policyChanges.cancel();
    // close() can be called by the owner and runs again from the destructor; the flag keeps
    // dispose to one call.
    if (!_disposed) {
        _disposed = true;
        if (_deps.dispose) _deps.dispose();
    }
    Cubit<DesktopUpdateState>::close();
}

// The found version must be exactly the policy's target. The fresh policy read comes last, so it
// happens only when the state already says the update is forced.
bool DesktopUpdateCubit::isForceUpdate() {
    const DesktopUpdateState& s = state();
    if (!s.selectedPolicy || !s.selectedPolicy->isForceUpdate || !s.update) return false;
    if (s.update->version != s.selectedPolicy->targetVersion) return false;
    return policyStillValid();
}

// True only for the version recorded by the startup check. An update that becomes forced later in
// the run gives false here.
bool DesktopUpdateCubit::showStartupForceUpdate() {
    return isForceUpdate() && state().update && state().startupRequiredVersion == state().update->version;
}

}  // namespace marvo
