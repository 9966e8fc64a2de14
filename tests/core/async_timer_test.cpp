/*
 * Timers, sleeps, debouncing and timeouts run here against a virtual clock that the tests move by
 * hand, so spans of hours need no real wait. Due callbacks and sleeping coroutines run inside
 * advance and store the elapsed time they see, which the test then compares with exact
 * milliseconds. The same clock also drives code that is handed no timer source, such as debounce.
 * In these tests VirtualTime is declared first, so it outlives the timers, tasks and subscriptions
 * made from it. One test uses the real Qt timer source and has to wait on real events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>

#include "core/async/clock.h"
#include "core/async/debounce.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

using namespace std::chrono_literals;
using marvo::CancellationSource;
using marvo::CancelledException;
using marvo::Clock;
using marvo::Stream;
using marvo::TimerSource;
using marvo::test::VirtualTime;

namespace {
// A QCoro task starts at the call, so the timer is already set when this returns. The delay is
// copied into the coroutine frame, but timers, woke and time are not, and must outlive the sleep.
QCoro::Task<> sleepThenRecord(TimerSource& timers, std::chrono::milliseconds delay, std::vector<qint64>* woke,
                              VirtualTime* time) {
    co_await timers.sleepFor(delay);
    woke->push_back(time->elapsedMs());
}
}  // namespace

TEST(VirtualTime, firesTimersInDueOrderAndMovesTheClockToEach) {
    VirtualTime time;
    std::vector<std::pair<std::string, qint64>> fired;
    // Registered first but due last, so creation order cannot pass for due order.
    auto late = time.singleShot(3h, [&] { fired.emplace_back("late", time.elapsedMs()); });
    auto early = time.singleShot(15s, [&] { fired.emplace_back("early", time.elapsedMs()); });
    // Reads the process-wide clock instead of elapsedMs, which proves that both show the same
    // virtual moment while a callback runs.
    auto tieA = time.singleShot(30s, [&] { fired.emplace_back("tieA", Clock::instance().nowMs()); });
    auto tieB = time.singleShot(30s, [&] { fired.emplace_back("tieB", time.elapsedMs()); });
    // 29 s lies past the 15 s timer and just short of the two at 30 s.
    time.advance(29s);
    ASSERT_EQ(fired.size(), 1u);
    time.advance(4h);
    // Now minus elapsed gives the absolute time at which the virtual clock began, needed because
    // tieA stored an absolute time.
    const qint64 start = time.clock().nowMs() - time.elapsedMs();
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, qint64>>{
                         {"early", 15'000}, {"tieA", start + 30'000}, {"tieB", 30'000}, {"late", 3 * 3600'000}}));
    // The clock ends at the full 14,429,000 ms asked for, not at the last timer's due time.
    EXPECT_EQ(time.elapsedMs(), 29'000 + 4 * 3600'000);
}

TEST(VirtualTime, periodicTicksEveryIntervalUntilStoppedAndStoppedTimersStayQuiet) {
    VirtualTime time;
    std::vector<qint64> ticks;
    auto periodic = time.periodic(15s, [&] { ticks.push_back(time.elapsedMs()); });
    bool cancelledFired = false;
    auto cancelled = time.singleShot(10s, [&] { cancelledFired = true; });
    // Destroying the handle is enough to cancel a timer, so handles must be kept for as long as
    // the timer should run.
    cancelled.reset();
    time.advance(50s);
    EXPECT_EQ(ticks, (std::vector<qint64>{15'000, 30'000, 45'000}));
    periodic->stop();
    // This minute runs from 50 s to 110 s and would hold the ticks at 60, 75, 90 and 105 s.
    time.advance(1min);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_FALSE(cancelledFired);
}

TEST(VirtualTime, timersCreatedByCallbacksFireInTheSameAdvanceWhenDue) {
    VirtualTime time;
    std::vector<qint64> fired;
    // Lives outside the callback, since a local handle would cancel the second timer as soon as
    // the callback returned.
    std::unique_ptr<marvo::Timer> second;
    auto first = time.singleShot(1s, [&] {
        fired.push_back(time.elapsedMs());
        // The delay counts from the callback's own moment: 1 s + 2 s = 3 s, still inside the 5 s
        // advance.
        second = time.singleShot(2s, [&] { fired.push_back(time.elapsedMs()); });
    });
    time.advance(5s);
    EXPECT_EQ(fired, (std::vector<qint64>{1'000, 3'000}));
}

TEST(VirtualTime, timerDestroyedInsideItsOwnCallbackIsSafe) {
    VirtualTime time;
    int calls = 0;
    std::unique_ptr<marvo::Timer> self;
    self = time.periodic(1s, [&] {
        ++calls;
        // Comes last, so the lambda touches no capture once its own timer is gone. Four more ticks
        // would otherwise fall due in this advance.
        self.reset();
    });
    time.advance(5s);
    EXPECT_EQ(calls, 1);
}

TEST(TimerSourceSleep, sleepersWakeInVirtualTimeInDueOrder) {
    VirtualTime time;
    std::vector<qint64> woke;
    auto a = sleepThenRecord(time, 900s, &woke, &time);
    auto b = sleepThenRecord(time, 5s, &woke, &time);
    auto c = sleepThenRecord(time, 0s, &woke, &time);
    EXPECT_TRUE(woke.empty()) << "a zero sleep must still yield";
    time.advance(1h);
    EXPECT_EQ(woke, (std::vector<qint64>{0, 5'000, 900'000}));
}

TEST(TimerSourceSleep, cancelledSleepEndsEarlyWithCancelledAndReleasesItsTimer) {
    VirtualTime time;
    CancellationSource source;
    bool cancelled = false;
    // Everything comes in as a parameter, because captures of a coroutine lambda live in the
    // lambda object and not in the coroutine frame.
    auto sleeper = [](TimerSource& timers, marvo::CancellationToken token, bool* out) -> QCoro::Task<> {
        try {
            co_await timers.sleepFor(3h, token);
        } catch (const CancelledException&) {
            *out = true;
        }
    };
    auto task = sleeper(time, source.token(), &cancelled);
    time.advance(10s);
    EXPECT_FALSE(cancelled);
    // Resumes the sleeper before returning, with no further advance, and leaves no timer behind
    // for the remaining time.
    source.cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(time.activeTimers(), 0u);

    bool alreadyCancelled = false;
    // With a token cancelled beforehand, the exception arrives during the call itself.
    auto immediate = sleeper(time, source.token(), &alreadyCancelled);
    EXPECT_TRUE(alreadyCancelled);
}

TEST(TimerSourceSleep, cancelAfterCancelsAtTheDeadline) {
    VirtualTime time;
    CancellationSource source;
    source.cancelAfter(20s, time);
    time.advance(19s);
    EXPECT_FALSE(source.isCancelled());
    time.advance(1s);
    EXPECT_TRUE(source.isCancelled());
}

TEST(QtTimerSource, realTimersFireAndSleepResumes) {
    marvo::QtTimerSource timers;
    int ticks = 0;
    std::unique_ptr<marvo::Timer> periodic = timers.periodic(2ms, [&] {
        if (++ticks == 3) periodic.reset();  // destroyed inside its own callback
    });
    bool single = false;
    auto once = timers.singleShot(1ms, [&] { single = true; });
    ASSERT_TRUE(marvo::test::waitUntil([&] { return ticks == 3 && single; }));
    EXPECT_FALSE(once->isActive());

    QElapsedTimer elapsed;
    elapsed.start();
    marvo::test::runSync(timers.sleepFor(5ms));
    // One millisecond below the sleep, since elapsed() drops fractions: 4.9 ms reads as 4.
    EXPECT_GE(elapsed.elapsed(), 4);
    QCoreApplication::processEvents();  // lets the timer that ended the sleep be deleted
    // Deferred deletes posted outside a running event loop are not handled by processEvents alone,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Debounce, deliversOnlyTheNewestValueAfterAQuietPeriod) {
    VirtualTime time;
    Stream<QString> typed;
    std::vector<std::pair<QString, qint64>> seen;
    auto quiet = marvo::debounce(typed, 300ms);
    auto sub = quiet.listen([&](const QString& v) { seen.emplace_back(v, time.elapsedMs()); });
    typed.add("a");
    time.advance(200ms);
    typed.add("ab");
    time.advance(200ms);
    typed.add("abc");
    // "abc" came at 400 ms, so this stops at 699 ms, one short of its 300 ms of quiet. "x" then
    // comes at 700 and is delivered at 1,000.
    time.advance(299ms);
    EXPECT_TRUE(seen.empty());
    time.advance(1ms);
    typed.add("x");
    time.advance(1s);
    EXPECT_EQ(seen, (std::vector<std::pair<QString, qint64>>{{"abc", 700}, {"x", 1'000}}));
}

TEST(Debounce, listensOnlyWhileListenedAndDropsAPendingValueOnLeave) {
    VirtualTime time;
    Stream<int> source;
    auto quiet = marvo::debounce(source, 100ms);
    EXPECT_FALSE(source.hasListeners());
    std::vector<int> seen;
    {
        auto sub = quiet.listen([&](const int& v) { seen.push_back(v); });
        EXPECT_TRUE(source.hasListeners());
        // Starts a quiet period that leaving the block cuts short, so neither the value nor its
        // timer may remain.
        source.add(1);
    }
    EXPECT_FALSE(source.hasListeners());
    time.advance(1s);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(time.activeTimers(), 0u);
}

namespace {
QCoro::Task<int> answerAfter(TimerSource& timers, std::chrono::milliseconds delay, int value) {
    co_await timers.sleepFor(delay);
    co_return value;
}
// Owns the work by value, while got and failure must outlive the detached run. On a timeout the
// assignment is skipped and got keeps its former state.
QCoro::Task<> awaitBounded(QCoro::Task<int> work, TimerSource& timers, std::optional<int>* got, QString* failure) {
    try {
        *got = co_await marvo::withTimeout(std::move(work), 100ms, timers);
    } catch (const marvo::TimedOut& e) {
        *failure = QString::fromLatin1(e.what());
    }
}
}  // namespace

TEST(WithTimeout, anAnswerInTimePassesAndALateOneIsDropped) {
    VirtualTime time;
    std::optional<int> got;
    QString failure;
    marvo::startDetached(awaitBounded(answerAfter(time, 50ms, 1), time, &got, &failure), QStringLiteral("test"));
    time.advance(60ms);
    EXPECT_EQ(got, 1);
    EXPECT_TRUE(failure.isEmpty());

    got.reset();
    // Starts at 60 ms, so the limit falls at 160 ms and the answer at 560 ms. The two advances
    // reach 160 and then 660.
    marvo::startDetached(awaitBounded(answerAfter(time, 500ms, 2), time, &got, &failure), QStringLiteral("test"));
    time.advance(100ms);
    EXPECT_EQ(failure, QStringLiteral("no answer in time"));
    time.advance(500ms);
    EXPECT_FALSE(got.has_value()) << "the late answer is dropped";
}
