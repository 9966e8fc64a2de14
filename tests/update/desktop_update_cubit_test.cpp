/*
 * Pins down how the desktop update controller moves between its phases and when it checks again.
 * Each test builds its own Rig, scripts the policy and the feed, then either calls start() and
 * advances virtual time, or runs a single operation to its end with runSync(). What is checked is
 * the state left behind, the phases passed on the way, the calls that reached the fakes and the
 * delay to the next check. Rig's installed version is 1.0.0 and its starting policy targets 2.0.0,
 * which the version cases build on.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/async/completer.h"
#include "core/utils/ordered_json.h"
#include "features/desktop_update/data/desktop_update_policy_repository.h"
#include "features/desktop_update/public/desktop_update_cubit.h"
#include "support/fake_random.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"
#include "update/cubit_rig.h"
#include "update/update_test_support.h"

namespace marvo {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using test::runSync;
using test::Rig;
using test::policy;
using test::update;

TEST(DesktopUpdateCubit, aFreshStartChecksWithinHalfAMinuteThenEveryFourHours) {
    Rig rig;  // the jitter at 0.5: 15 s of 0–29, 30 s of 0–59
    rig.cubit->start();
    EXPECT_TRUE(rig.cubit->state().started);
    // Drops what start() itself emitted, so that the phases compared below are those of the check
    // alone.
    rig.seen.clear();
    // One second short of the 15 s start delay nothing may have run yet; the next second brings
    // the check.
    rig.time.advance(14s);
    EXPECT_EQ(rig.updates->checks, 0);
    rig.time.advance(1s);
    EXPECT_EQ(rig.updates->checks, 1);
    const DesktopUpdateState& s = rig.cubit->state();
    EXPECT_EQ(s.phase, DesktopUpdatePhase::idle);
    EXPECT_TRUE(s.startupChecked);
    EXPECT_FALSE(s.busy);
    EXPECT_EQ(s.failureCount, 0);
    EXPECT_EQ(rig.phases(), (std::vector{DesktopUpdatePhase::checking, DesktopUpdatePhase::idle}));
    // The regular interval of four hours plus the 30 s jitter, counted from the check that has
    // just ended.
    EXPECT_EQ(rig.nextCheckIn(), 240min + 30s);
}

TEST(DesktopUpdateCubit, failedChecksBackOffAndAFeedAnswerResetsTheCount) {
    Rig rig({0.0});  // no jitter: the delays read exactly
    // A lone answer is not used up, so every check from here on throws until the queue is
    // replaced.
    rig.updates->answers = {[]() -> std::optional<DesktopUpdate> { throw std::runtime_error("feed down"); }};
    rig.cubit->start();
    // The delay starts at 5 minutes and doubles with each failure: 5, 10, 20, 40, 80, 160. The
    // seventh would be 320 and is held at the regular 240, as is the eighth.
    const std::chrono::minutes expected[] = {5min, 10min, 20min, 40min, 80min, 160min, 240min, 240min};
    // Runs the startup check, so the loop begins with one failure already counted.
    rig.time.advanceToNext();
    for (const auto minutes : expected) {
        EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::failed);
        EXPECT_EQ(rig.nextCheckIn(), minutes) << "after " << rig.cubit->state().failureCount << " failures";
        rig.time.advanceToNext();
    }
    // One failure from the startup check and one from each of the eight turns of the loop.
    EXPECT_EQ(rig.cubit->state().failureCount, 9);
    EXPECT_EQ(rig.cubit->state().error->kind(), DesktopUpdateFailure::unknown);
    rig.updates->answers = {[] { return std::optional<DesktopUpdate>(); }};
    // The feed now answers that there is no update. That counts as a success: the count goes back
    // to 0 and the delay to the regular interval.
    rig.time.advanceToNext();
    EXPECT_EQ(rig.cubit->state().failureCount, 0);
    EXPECT_EQ(rig.nextCheckIn(), 240min);
}

TEST(DesktopUpdateCubit, anOfferWaitsUntilTheUserDownloadsIt) {
    Rig rig;
    // The policy's automatic download is off here, so the check has to stop at the offer.
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::available);
    EXPECT_EQ(rig.updates->downloads, 0);
    rig.seen.clear();
    runSync(rig.cubit->download());
    // The user's download passes through checking again before the first progress shows.
    EXPECT_EQ(rig.phases(), (std::vector{DesktopUpdatePhase::checking, DesktopUpdatePhase::downloading,
                                         DesktopUpdatePhase::ready}));
    // Collects the progress from the raw states, since phases() folds all downloading states into
    // one.
    std::vector<int> shown;
    for (const auto& s : rig.seen) {
        if (s.phase == DesktopUpdatePhase::downloading) shown.push_back(s.progress);
    }
    EXPECT_EQ(shown, (std::vector{0, 50, 100}));
    EXPECT_EQ(rig.cubit->state().update, update("2.0.0"));
}

TEST(DesktopUpdateCubit, aDownloadThatEndsShortOf100Fails) {
    // The last reported step must be exactly 100. 99 falls short, 101 overshoots, and an empty
    // script reports nothing at all.
    const std::vector<int> scripts[] = {{0, 50, 99}, {0, 101}, {}};
    for (const auto& script : scripts) {
        Rig rig;
        rig.config->setPolicy(policy("2.0.0", /*autoDownload=*/true));
        rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
        rig.updates->progress = script;
        // With automatic download on, the check goes straight on to the download, so its failure
        // is the outcome of check().
        runSync(rig.cubit->check());
        const DesktopUpdateState& s = rig.cubit->state();
        EXPECT_EQ(s.phase, DesktopUpdatePhase::failed);
        ASSERT_TRUE(s.error);
        EXPECT_EQ(s.error->kind(), DesktopUpdateFailure::incompleteDownload);
        EXPECT_EQ(s.failureCount, 1);
        // Progress is kept within 100 for display: the script ending in 101 shows 100 and still
        // fails. The empty script leaves 0.
        EXPECT_EQ(s.progress, script.empty() ? 0 : std::min(script.back(), 100));
    }
}

TEST(DesktopUpdateCubit, aConfigurationChangeDuringACheckLeadsToExactlyOneMoreCheckRightAfter) {
    Rig rig;
    rig.cubit->start();
    // Set before time moves on, so that the startup check is caught in the middle.
    rig.updates->gate = Completer<>();
    rig.time.advanceToNext();  // the first check starts and waits on the feed
    EXPECT_TRUE(rig.cubit->state().busy);
    // Two changes during one check only raise the flag; they must not start a check beside the
    // running one or queue up two.
    rig.config->publish(policy("2.0.0"));
    rig.config->publish(policy("2.0.0"));
    EXPECT_TRUE(rig.cubit->state().policyChanged);
    EXPECT_EQ(rig.updates->checks, 1);
    rig.updates->gate->complete();
    // Removed once the held check has been let go, so the follow-up check runs through without a
    // gate.
    rig.updates->gate.reset();
    // The follow-up is due at once but goes through the timer, so it runs only when time is
    // flushed.
    EXPECT_EQ(rig.nextCheckIn(), 0ms);
    rig.time.flush();
    EXPECT_EQ(rig.updates->checks, 2);
    // After the extra check the regular schedule is back, with no second follow-up.
    EXPECT_EQ(rig.nextCheckIn(), 240min + 30s);
}

TEST(DesktopUpdateCubit, aReadyUpdateUnderTheSamePolicyIsNotCheckedAgain) {
    Rig rig;
    rig.config->setPolicy(policy("2.0.0", true));
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    ASSERT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::ready);
    // The policy still names the version that is ready, so this check must end without reaching
    // the framework; another download would be wasted.
    runSync(rig.cubit->check());
    EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::ready);
    EXPECT_EQ(rig.updates->checks, 1);
    // A new target version is checked.
    rig.config->setPolicy(policy("2.0.1", true));
    // Policy and feed move to 2.0.1 together, so the ready 2.0.0 no longer fits and the framework
    // is asked again.
    rig.updates->answers = {[] { return std::optional(update("2.0.1")); }};
    runSync(rig.cubit->check());
    EXPECT_EQ(rig.updates->checks, 2);
    EXPECT_EQ(rig.cubit->state().update, update("2.0.1"));
}

TEST(DesktopUpdateCubit, restartRunsOnlyWhenReadyAndKeepsReadyWhenTheHostRefuses) {
    Rig rig;
    // Nothing is ready yet, so the call must emit no state at all, not even a busy one.
    runSync(rig.cubit->restart());
    EXPECT_TRUE(rig.seen.empty());

    rig.config->setPolicy(policy("2.0.0", true));
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    // prepare() now throws. The update stays ready with the error beside it and busy is cleared,
    // which is what lets the user try again.
    rig.shutdown->ready = false;
    runSync(rig.cubit->restart());
    EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::ready);
    ASSERT_TRUE(rig.cubit->state().error);
    EXPECT_EQ(rig.cubit->state().error->kind(), DesktopUpdateFailure::shutdownNotReady);
    EXPECT_FALSE(rig.cubit->state().busy);
    EXPECT_EQ(rig.updates->restarts, 0);

    rig.shutdown->ready = true;
    // The second try needs no new check or download: the ready update from before the refusal is
    // used.
    runSync(rig.cubit->restart());
    EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::applying);
    EXPECT_EQ(rig.updates->restarts, 1);
    EXPECT_EQ(rig.shutdown->terminated, 1);

    // A withdrawn policy stops the restart before the host is asked.
    Rig withdrawn;
    withdrawn.config->setPolicy(policy("2.0.0", true));
    withdrawn.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(withdrawn.cubit->check());
    // An empty policy list allows no version, so the update that was ready is dropped and the
    // phase falls back to idle.
    withdrawn.config->setPolicy("[]");
    runSync(withdrawn.cubit->restart());
    EXPECT_EQ(withdrawn.cubit->state().phase, DesktopUpdatePhase::idle);
    EXPECT_EQ(withdrawn.updates->restarts, 0);
}

TEST(DesktopUpdateCubit, theTrackSwitchSavesThenChecksOrRestoresTheOldStateOnFailure) {
    Rig rig;
    rig.cubit->start();
    const std::size_t before = rig.seen.size();
    // False here means "nothing to change", and no state may be emitted for it.
    EXPECT_FALSE(runSync(rig.cubit->setInternalUpdates(false)));  // already in force
    EXPECT_EQ(rig.seen.size(), before);

    rig.store->fails = true;
    // The write fails, so the switch has to stay on the old track, in line with what the store
    // still holds.
    EXPECT_FALSE(runSync(rig.cubit->setInternalUpdates(true)));
    EXPECT_FALSE(rig.cubit->state().internalUpdates);
    ASSERT_TRUE(rig.cubit->state().error);
    EXPECT_EQ(rig.cubit->state().error->kind(), DesktopUpdateFailure::trackStorage);
    // Five minutes flat: the pending start delay of 15 s is replaced, and the 30 s jitter of a
    // regular check is not added.
    EXPECT_EQ(rig.nextCheckIn(), 300s);

    rig.store->fails = false;
    // This policy is on the internal channel, so it can be selected only once the track has
    // switched.
    rig.config->setPolicy(policy("3.0.0-internal.1", false, false, "internal"));
    rig.updates->answers = {[] { return std::optional(update("3.0.0-internal.1")); }};
    // True comes back only after the choice is stored and a check on the new track has run, so the
    // offer is already in the state.
    EXPECT_TRUE(runSync(rig.cubit->setInternalUpdates(true)));
    EXPECT_TRUE(rig.store->value);
    EXPECT_TRUE(rig.cubit->state().internalUpdates);
    EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::available);
    EXPECT_EQ(rig.cubit->state().selectedPolicy->targetVersion, QStringLiteral("3.0.0-internal.1"));
}

TEST(DesktopUpdateCubit, onlyTheForcedVersionOfTheFirstCheckBlocksTheProgram) {
    Rig rig;
    rig.config->setPolicy(policy("2.0.0", false, true));
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    // The first check records the version it was forced to. Only that version may block the
    // program at startup.
    EXPECT_EQ(rig.cubit->state().startupRequiredVersion, QStringLiteral("2.0.0"));
    EXPECT_TRUE(rig.cubit->isForceUpdate());
    EXPECT_TRUE(rig.cubit->showStartupForceUpdate());

    rig.config->setPolicy(policy("2.1.0", false, true));
    rig.updates->answers = {[] { return std::optional(update("2.1.0")); }};
    runSync(rig.cubit->check());
    // 2.1.0 is forced as well, but it came with a later check and differs from the recorded 2.0.0,
    // so the user is not shut out in mid-work.
    EXPECT_TRUE(rig.cubit->isForceUpdate());
    EXPECT_FALSE(rig.cubit->showStartupForceUpdate());
}

TEST(DesktopUpdateCubit, aPendingPolicyShowsNothingAndKeepsTheFailureCount) {
    Rig rig;
    // No policy text and no successful fetch: the controller can't know yet whether updates are
    // allowed.
    rig.config->setPolicy(QString());
    rig.config->fetched = false;
    int errors = 0;
    auto counting = rig.cubit->errors().listen([&errors](const std::exception_ptr&) { ++errors; });
    runSync(rig.cubit->check());
    EXPECT_EQ(rig.cubit->state().phase, DesktopUpdatePhase::idle);
    EXPECT_EQ(rig.cubit->state().failureCount, 0);
    // The startup check still counts as open, so a later check with a real policy can take its
    // place. The error goes to the error stream without raising the failure count.
    EXPECT_FALSE(rig.cubit->state().startupChecked);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(rig.updates->checks, 0);
}

TEST(DesktopUpdateCubit, aStagedReleaseIsAppliedAtStartOnlyForAVersionThePolicyAllows) {
    struct Case {
        const char* name;
        QString policyText;
        bool fetched;
        std::optional<QString> target;
    };
    // With 1.0.0 installed, 0.9.0 would be a downgrade, which policy() forbids. A failed fetch
    // does not matter as long as an earlier policy text is kept; without any text nothing may be
    // applied.
    const Case cases[] = {
        {"newer target", policy("2.0.0"), true, QStringLiteral("2.0.0")},
        {"older target without downgrade", policy("0.9.0"), true, std::nullopt},
        {"no policy yet", QString(), false, std::nullopt},
        {"kept policy after a failed fetch", policy("2.0.0"), false, QStringLiteral("2.0.0")},
        {"policy withdrawn", "[]", true, std::nullopt},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.config->setPolicy(c.policyText);
        rig.config->fetched = c.fetched;
        runSync(rig.cubit->applyCompletedAtStartup(c.fetched));
        // The framework is called in every case, with an empty target when no version is allowed.
        ASSERT_EQ(rig.updates->applied.size(), 1u) << c.name;
        EXPECT_EQ(rig.updates->applied.front(), c.target) << c.name;
    }
}

TEST(DesktopUpdateCubit, closeStopsTheTimerAndDisposesOnce) {
    Rig rig;
    rig.cubit->start();
    EXPECT_EQ(rig.time.activeTimers(), 1u);
    rig.cubit->close();
    // A second close must change nothing; the dispose callback still counts one call.
    rig.cubit->close();
    EXPECT_EQ(rig.time.activeTimers(), 0u);
    EXPECT_EQ(rig.disposed, 1);
    // A check after closing has to end by itself without asking the feed, or runSync() would have
    // nothing to return from.
    runSync(rig.cubit->check());
    EXPECT_EQ(rig.updates->checks, 0);
}

}  // namespace
}  // namespace marvo
