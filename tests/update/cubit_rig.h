/*
 * Puts the desktop update controller on fakes, so that tests can script what it is told and step
 * through its schedule without real waiting. Rig wires it up: a policy text goes through the real
 * policy source and repository, FakeUpdates stands in for the update framework, and VirtualTime
 * and ScriptedRandom decide when the next check is due. The controller's states are collected in
 * `seen` from construction on. Tests set the fakes' public fields before the call they should
 * affect and read the counters afterwards.
 */
#pragma once

#include <deque>

#include "core/async/completer.h"
#include "core/utils/ordered_json.h"
#include "features/desktop_update/data/desktop_update_policy_repository.h"
#include "features/desktop_update/public/desktop_update_cubit.h"
#include "support/fake_random.h"
#include "support/virtual_time.h"
#include "update/update_test_support.h"

namespace marvo::test {

using namespace std::chrono_literals;

// The framework: answers scripted per check, a progress script per download.
class FakeUpdates final : public DesktopUpdateRepository, public StartupDesktopUpdateRepository {
public:
    std::deque<std::function<std::optional<DesktopUpdate>()>> answers;  // empty: no update
    std::optional<Completer<>> gate;                                   // holds a check until completed
    std::vector<int> progress = {0, 50, 100};
    QString installed = QStringLiteral("1.0.0");
    int checks = 0;
    int downloads = 0;
    int restarts = 0;
    std::vector<std::optional<QString>> applied;

    QCoro::Task<std::optional<DesktopUpdate>> check(bool, QString) override {
        // Counted before the gate, so a check that is being held already shows in `checks`.
        ++checks;
        if (gate) {
            auto wait = gate->future();
            co_await wait;
        }
        if (answers.empty()) co_return std::nullopt;
        auto answer = answers.front();
        // The last answer stays in the queue, so a single entry serves every later check. With two
        // entries, the first check takes the first and all that follow take the second.
        if (answers.size() > 1) answers.pop_front();
        // The answer is called only here, so one that throws makes this check fail as a broken
        // feed would.
        co_return answer();
    }
    QCoro::Task<> download(DesktopUpdate, std::function<void(int)> onProgress, CancellationToken) override {
        ++downloads;
        // All steps are reported before the task ends and are passed on unchecked, so a script may
        // stop short of 100, go past it or be empty.
        for (int p : progress) onProgress(p);
        co_return;
    }
    QCoro::Task<> scheduleRestart() override {
        ++restarts;
        co_return;
    }
    QCoro::Task<QString> installedVersion() override {
        QString v = installed;
        co_return v;
    }
    QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> target) override {
        // A call without a target is recorded too, so a test can tell "asked to apply nothing"
        // from "not asked".
        applied.push_back(target);
        co_return static_cast<bool>(target);
    }
};

class FakeShutdown final : public UpdateShutdownCoordinator {
public:
    bool ready = true;
    int terminated = 0;
    QCoro::Task<> prepare() override {
        // Thrown inside the coroutine, so the caller meets the refusal when it awaits the task.
        if (!ready) throw DesktopUpdateError(DesktopUpdateFailure::shutdownNotReady);
        co_return;
    }
    QCoro::Task<> terminate() override {
        ++terminated;
        co_return;
    }
};

class MemoryTrackStore final : public DesktopUpdateTrackStore {
public:
    bool fails = false;
    bool value = false;
    QCoro::Task<bool> read() override { co_return value; }
    QCoro::Task<> write(bool v) override {
        // Throws before the assignment, so a failed write leaves the stored value as it was.
        if (fails) throw std::runtime_error("read-only disk");
        value = v;
        co_return;
    }
};

// Everything but the version is fixed, so two calls with the same version compare equal.
inline DesktopUpdate update(const char* version) { return DesktopUpdate{version, "notes", 1000, std::nullopt}; }

// A policy list with a single entry. Its platform and architecture match the source built in Rig,
// as does the default channel; a test of the internal track passes "internal" instead.
inline QString policy(const char* target, bool autoDownload = false, bool force = false, const char* channel = "pilot") {
    return QString::fromStdString(nlohmann::ordered_json::array({{{"platform", "macos"},
                                                {"channel", channel},
                                                {"architecture", "x64"},
                                                {"updatesEnabled", true},
                                                {"isAutoDownload", autoDownload},
                                                {"isForceUpdate", force},
                                                {"allowDowngrade", false},
                                                {"targetVersion", target},
                                                {"rollout", 100}}})
                                      .dump());
}

// A controller over fakes, in virtual time, with the jitter at the middle of its range.
struct Rig {
    // Inside this body `random` is the parameter, already moved from. The member has to be written
    // as `this->random` when its address goes to the controller.
    explicit Rig(std::vector<double> random = {0.5}) : random(std::move(random)) {
        config->setPolicy(policy("2.0.0"));
        auto source = std::make_shared<FirebaseUpdatePolicySource>(config, DesktopUpdatePlatform::macos,
                                                                   DesktopUpdateArchitecture::x64,
                                                                   DesktopUpdateChannel::pilot, QStringLiteral("id"));
        policies = std::make_shared<DesktopUpdatePolicyRepositoryImpl>(source, store, false);
        // `updates` is passed twice because the one fake plays both the repository and the startup
        // repository. The controller also gets pointers to members and a callback holding `this`,
        // so a Rig must not be moved or copied.
        cubit = std::make_unique<DesktopUpdateCubit>(DesktopUpdateCubit::Dependencies{
            updates, shutdown, policies, updates, [this] { ++disposed; }, &this->random, &time});
        states = cubit->stream().listen([this](const DesktopUpdateState& s) { seen.push_back(s); });
    }
    // Folds runs of the same phase into one entry: downloading at 0, 50 and 100 followed by ready
    // reads as {downloading, ready}.
    [[nodiscard]] std::vector<DesktopUpdatePhase> phases() const {
        std::vector<DesktopUpdatePhase> result;
        for (const auto& s : seen) {
            if (result.empty() || result.back() != s.phase) result.push_back(s.phase);
        }
        return result;
    }
    // Gives -1 ms when nothing is scheduled, which keeps that apart from 0 ms, a check that is due
    // now.
    [[nodiscard]] std::chrono::milliseconds nextCheckIn() const { return time.nextDueIn().value_or(-1ms); }

    // Clock and random source stand before the controller that points to them, so they are
    // destroyed after it.
    VirtualTime time{false};
    ScriptedRandom random;
    std::shared_ptr<FakeRemoteConfig> config = std::make_shared<FakeRemoteConfig>();
    std::shared_ptr<MemoryTrackStore> store = std::make_shared<MemoryTrackStore>();
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
    std::shared_ptr<FakeShutdown> shutdown = std::make_shared<FakeShutdown>();
    std::shared_ptr<DesktopUpdatePolicyRepositoryImpl> policies;
    std::unique_ptr<DesktopUpdateCubit> cubit;
    int disposed = 0;
    std::vector<DesktopUpdateState> seen;
    // Declared last and so destroyed first: the listener is gone before the `seen` list it writes
    // to.
    Subscription states;
};

}  // namespace marvo::test
