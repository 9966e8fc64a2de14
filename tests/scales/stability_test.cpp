// When a weight counts as stable, on an injected clock (microseconds).
#include <gtest/gtest.h>

#include <cstdint>

#include "packages/mertech_weight_sdk/mertech_stable_weight_tracker.h"
#include "packages/weight_sdk/scale_exceptions.h"
#include "packages/weight_sdk/weight_frame.h"

using marvo::mertech_weight_sdk::MertechStableWeightTracker;
using marvo::mertech_weight_sdk::MertechWeightSample;
using Verdict = MertechStableWeightTracker::Verdict;

namespace {
// Lets the tests speak in milliseconds while the trackers count microseconds.
constexpr std::int64_t ms(std::int64_t v) { return v * 1000; }

// Records a stable `weight` every 100 ms over [from, to] (ms).
void stableRun(MertechStableWeightTracker& t, double weight, int from, int to) {
    // Both ends are included: 0 to 600 records seven samples.
    for (int at = from; at <= to; at += 100) t.record({weight, true}, ms(at));
}
}  // namespace

TEST(MertechStability, aSettledScaleAnswersAfterTwoFreshStableSamples) {
    MertechStableWeightTracker t;
    stableRun(t, 1.25, 0, 600);
    // The count so far serves as a mark. Only samples recorded after it count as fresh for this
    // read, however long the weight has been steady.
    const int start = t.stableCount();  // a read begins at 650
    EXPECT_EQ(t.check(ms(650), start), Verdict::waiting);
    t.record({1.25, true}, ms(700));
    EXPECT_EQ(t.check(ms(750), start), Verdict::waiting) << "one fresh sample is not enough";
    t.record({1.25, true}, ms(800));
    EXPECT_EQ(t.check(ms(800), start), Verdict::stable);
    EXPECT_DOUBLE_EQ(t.lastStableWeight(), 1.25);
}

TEST(MertechStability, aStepChangeRestartsTheHold) {
    MertechStableWeightTracker t;
    stableRun(t, 1.0, 0, 600);
    // Even this small difference is a new weight, so the hold starts again at 700: 400 ms have
    // passed at 1100 and the required 500 at 1200.
    t.record({1.005, true}, ms(700));  // one scale step
    stableRun(t, 1.005, 800, 1100);
    EXPECT_EQ(t.check(ms(1100), 0), Verdict::waiting) << "only 400 ms since the new weight";
    t.record({1.005, true}, ms(1200));
    EXPECT_EQ(t.check(ms(1200), 0), Verdict::stable);
    EXPECT_DOUBLE_EQ(t.lastStableWeight(), 1.005);
}

TEST(MertechStability, anUnstableSampleEndsTheRun) {
    MertechStableWeightTracker t;
    stableRun(t, 2.0, 0, 600);
    t.record({2.3, false}, ms(700));
    EXPECT_EQ(t.runLength(), 0);
    // Taken after the unstable sample, so the samples at 800 and 900 are fresh enough and only the
    // hold is still short. It is complete at 1300.
    const int start = t.stableCount();
    stableRun(t, 2.0, 800, 900);
    EXPECT_EQ(t.check(ms(900), start), Verdict::waiting) << "two new samples but the hold restarted at 800";
    stableRun(t, 2.0, 1000, 1300);
    EXPECT_EQ(t.check(ms(1300), start), Verdict::stable);
}

TEST(MertechStability, oneSecondWithoutASampleIsADisconnectedScale) {
    MertechStableWeightTracker t;
    EXPECT_EQ(t.check(0, 0), Verdict::disconnected) << "no sample ever";
    stableRun(t, 1.0, 0, 600);
    // The last sample came at 600. A gap of exactly 1000 ms still counts as connected; one
    // millisecond more does not.
    EXPECT_EQ(t.check(ms(1600), 0), Verdict::stable);
    EXPECT_EQ(t.check(ms(1601), 0), Verdict::disconnected);
}

TEST(WeightSdkStability, aWeightSteadyFor500msIsStable) {
    std::int64_t now = 0;
    // The store reads the time through this lambda, so changing now moves its clock.
    marvo::weight_sdk::WeightStore store([&] { return now; });
    auto get = [&]() -> QString {
        try {
            return QString::number(store.get());
        } catch (const marvo::weight_sdk::ScaleException& e) {
            return e.message();
        }
    };
    EXPECT_EQ(get(), "scale disconnected");
    store.set(1.5);
    now = ms(400);
    // The same value again does not restart the hold, which still counts from 0 and is complete at
    // 500.
    store.set(1.5);
    EXPECT_EQ(get(), "weight is not stable");
    now = ms(500);
    EXPECT_EQ(get(), "1.5");
    store.set(1.6);  // a different value restarts the hold
    now = ms(900);
    EXPECT_EQ(get(), "weight is not stable");
    now = ms(1000);
    EXPECT_EQ(get(), "1.6");
    // Forces a new hold at 1000 although the next weight is equal, so 1400 is too early. At 2001
    // the last weight is 1001 ms old and the scale counts as disconnected.
    store.markUnstable();  // the STX-led frame
    store.set(1.6);
    now = ms(1400);
    EXPECT_EQ(get(), "weight is not stable") << "the equal weight after an unstable frame starts a new hold";
    now = ms(2001);
    EXPECT_EQ(get(), "scale disconnected");
}
