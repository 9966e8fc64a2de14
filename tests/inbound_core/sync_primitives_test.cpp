/*
 * Checks the semaphore that limits how many bodies run at once, and the cancellation token. Each
 * held body logs its start, waits on a gate and logs its end, so the test decides who finishes
 * when and reads the order from the shared log. Bodies run as soon as a permit is free, without
 * their task being awaited, so the log can be checked between steps; drain() awaits the tasks at
 * the end.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

#include "core/async/completer.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// log is a pointer to the caller's list, which must outlive the task; name and gate are copies,
// and copies of a gate share one completion.
QCoro::Task<> hold(QStringList* log, QString name, Completer<void> gate) {
    log->append(name + " start");
    co_await gate.future();
    log->append(name + " end");
}

QCoro::Task<int> failAfter(QStringList* log, Completer<void> gate) {
    log->append("F start");
    co_await gate.future();
    throw std::runtime_error("body failed");
}

struct Callers {
    SyncSemaphore semaphore;
    QStringList log;
    std::map<QString, Completer<void>> gates;
    std::vector<QCoro::Task<>> tasks;

    explicit Callers(int permits) : semaphore(permits) {}
    void call(const QString& name) {
        Completer<void> gate;
        gates[name] = gate;
        QStringList* out = &log;
        tasks.push_back(semaphore.withPermit([out, name, gate] { return hold(out, name, gate); }));
    }
    void finish(const QString& name) { gates.at(name).complete(); }
    void drain() {
        // Gates finished earlier are completed a second time here, so a repeated complete() has to
        // be harmless.
        for (auto& [_, gate] : gates) gate.complete();
        for (auto& t : tasks) runSync(std::move(t));
    }
};

}  // namespace

TEST(SyncSemaphoreTest, onePermitRunsCallersOneAtATimeInArrivalOrder) {
    Callers c(1);
    c.call("A");
    c.call("B");
    c.call("C");
    EXPECT_EQ(c.log, QStringList({"A start"}));
    EXPECT_EQ(c.semaphore.waiting(), 2U);
    c.finish("A");
    EXPECT_EQ(c.log, QStringList({"A start", "A end", "B start"}));
    c.call("D");  // arrives after C: queues behind it though a permit just changed hands
    EXPECT_EQ(c.semaphore.freePermits(), 0);
    c.finish("B");
    EXPECT_EQ(c.log, QStringList({"A start", "A end", "B start", "B end", "C start"}));
    c.finish("C");
    c.finish("D");
    EXPECT_EQ(c.log.last(), "D end");
    EXPECT_EQ(c.semaphore.freePermits(), 1);
    c.drain();
}

TEST(SyncSemaphoreTest, fourPermitsLetFourRunAndTheFifthStartsWhenOneEnds) {
    Callers c(4);
    for (const char* name : {"A", "B", "C", "D", "E"}) c.call(name);
    EXPECT_EQ(c.log, QStringList({"A start", "B start", "C start", "D start"}));
    c.finish("C");
    // Skips the four starts already checked; E gets the permit that C gave up.
    EXPECT_EQ(c.log.mid(4), QStringList({"C end", "E start"}));
    c.drain();
    EXPECT_EQ(c.semaphore.freePermits(), 4);
}

TEST(SyncSemaphoreTest, aFailingBodyGivesItsPermitBackAndItsCallerSeesTheError) {
    Callers c(1);
    Completer<void> gate;
    QStringList* out = &c.log;
    auto failing = c.semaphore.withPermit([out, gate] { return failAfter(out, gate); });
    c.call("B");
    gate.complete();
    // B starts before the failing task is awaited: the permit comes back when the body ends, not
    // when the caller picks up the error.
    EXPECT_EQ(c.log, QStringList({"F start", "B start"}));
    EXPECT_THROW(runSync(std::move(failing)), std::runtime_error);
    c.drain();
    EXPECT_EQ(c.semaphore.freePermits(), 1);
}

TEST(SyncCancellationTokenTest, staysCancelledOnceSet) {
    SyncCancellationToken token;
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    token.cancel();
    // A second cancel() must change nothing.
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    try {
        token.throwIfCancelled();
        FAIL() << "no exception";
    } catch (const SyncCancelledException& e) {
        EXPECT_STREQ(e.what(), "SyncCancelledException: the pass was cancelled");
    }
}
