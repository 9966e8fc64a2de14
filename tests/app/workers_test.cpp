/*
 * Checks the two ways of moving work off the event loop. ComputeWorker runs functions one after
 * another on another thread and hands results or exceptions back through tasks, while PluginWorker
 * passes messages to a plug-in entry and matches answers to requests by their "id". The tests also
 * look at what becomes of running, queued, pending and later work after terminate(), a crash, an
 * exit or dispose(). Scripted entries, flags and short sleeps force the orders that matter.
 */
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "core/services/workers/compute_worker.h"
#include "core/services/workers/plugin_worker.h"
#include "support/run_sync.h"

using namespace marvo;

namespace {

// Takes the task by value, so that the coroutine owns it while suspended; the vector belongs to
// the caller and must outlive the run.
QCoro::Task<> collect(QCoro::Task<int> job, std::vector<int>* into) { into->push_back(co_await job); }

TEST(ComputeWorker, runsJobsOneAtATimeInArrivalOrderOffTheEventLoop) {
    ComputeWorker worker;
    std::mutex lock;
    std::vector<int> ran;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    std::vector<QCoro::Task<int>> jobs;
    QThread* loop = QThread::currentThread();
    for (int i = 0; i < 8; ++i) {
        jobs.push_back(worker.execute(
            [&, loop](int n) {
                // A second job inside the body at the same time would raise running to 2 and be
                // counted as an overlap.
                if (++running > 1) ++overlap;
                if (QThread::currentThread() == loop) throw std::logic_error("ran on the event loop");
                // Odd jobs take 5 ms and even ones 1 ms, so in a parallel run job 2 would overtake
                // job 1 and the recorded order would differ.
                QThread::msleep(n % 2 ? 5 : 1);
                {
                    std::lock_guard guard(lock);
                    ran.push_back(n);
                }
                --running;
                return n * n;
            },
            i));
    }
    std::vector<int> results;
    // The eight jobs are already handed over by now. Awaiting them in turn fixes the order of
    // results, while ran shows the order in which they were executed.
    for (auto& job : jobs) test::runSync(collect(std::move(job), &results));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49}));
    EXPECT_EQ(overlap, 0);

    // The exception has to cross from the worker to the awaiting caller with its type intact.
    EXPECT_THROW(test::runSync(worker.execute([](int) -> int { throw std::runtime_error("bad json"); }, 1)),
                 std::runtime_error);
}

TEST(ComputeWorker, terminationFailsQueuedAndLaterJobsButLetsTheRunningOneFinish) {
    ComputeWorker worker;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    QCoro::Task<int> running = worker.execute(
        [&](int n) {
            started = true;
            while (!release) QThread::msleep(1);
            return n;
        },
        1);
    QCoro::Task<int> queued = worker.execute([](int n) { return n; }, 2);
    // Without this wait terminate() could come before the first job had begun and fail it as a
    // queued one.
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    worker.terminate();
    // Set after terminate() has returned, so terminate() must not wait for the running job: that
    // job spins until this flag is set, and the test would hang.
    release = true;
    EXPECT_EQ(test::runSync(std::move(running)), 1);
    EXPECT_THROW(test::runSync(std::move(queued)), WorkerTerminatedException);
    EXPECT_THROW(test::runSync(worker.execute([](int n) { return n; }, 3)), WorkerTerminatedException);
}

TEST(ComputeWorker, theSharedWorkerIsMadeOnce) {
    // Clears a shared worker that an earlier test in the same process may have left, which would
    // make the first initialize() throw.
    ComputeWorker::shutdown();
    ComputeWorker::initialize();
    EXPECT_NE(ComputeWorker::instance(), nullptr);
    EXPECT_THROW(ComputeWorker::initialize(), std::logic_error);
    ComputeWorker::shutdown();
    EXPECT_EQ(ComputeWorker::instance(), nullptr);
}

// A plug-in that answers "slow" only after the next request arrived, so answers cross.
PluginWorker::Entry crossingPlugin() {
    // Shared, so that copies of the returned function see the same held request.
    auto held = std::make_shared<std::optional<QVariantMap>>();
    return [held](PluginWorkerPort& port, const QVariantMap& request) {
        const QString method = request.value("method").toString();
        const QVariant id = request.value("id");
        if (method == "slow") {
            *held = request;
            // This message has no "id", so it goes to the listeners as an event and answers no
            // request.
            port.post({{"log", "holding " + id.toString()}});
            return;
        }
        if (method == "boom") throw std::runtime_error("driver crashed");
        if (method == "close") {
            port.post({{"id", id}, {"result", "closed"}});
            port.exit();
            return;
        }
        // The new request is answered first and the held one after it: with "slow" as 1 and the
        // next request as 2, the answers leave in the order 2, 1.
        port.post({{"id", id}, {"result", method}});
        if (*held) {
            port.post({{"id", (*held)->value("id")}, {"result", "slow done"}});
            held->reset();
        }
    };
}

TEST(PluginWorker, answersMatchTheirRequestsByIdAndEventsGoToListeners) {
    auto worker = PluginWorker::spawn("MertechScaleReader", crossingPlugin());
    std::vector<QVariantMap> events;
    QObject::connect(worker.get(), &PluginWorker::eventMessage, [&](const QVariantMap& e) { events.push_back(e); });
    QCoro::Task<QVariantMap> slow = worker->request("slow");
    QCoro::Task<QVariantMap> fast = worker->request("readStableWeight");
    const QVariantMap fastAnswer = test::runSync(std::move(fast));
    const QVariantMap slowAnswer = test::runSync(std::move(slow));
    EXPECT_EQ(fastAnswer.value("id").toInt(), 2);
    EXPECT_EQ(fastAnswer.value("result").toString(), "readStableWeight");
    EXPECT_EQ(slowAnswer.value("id").toInt(), 1);
    EXPECT_EQ(slowAnswer.value("result").toString(), "slow done");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("log").toString(), "holding 1");
    EXPECT_EQ(worker->pendingCount(), 0u);
    test::runSync(worker->dispose());
}

TEST(PluginWorker, aCrashFailsEveryPendingAndLaterRequestWithTheSameTermination) {
    auto worker = PluginWorker::spawn("MertechScaleReader", crossingPlugin());
    // The plug-in holds this request back, so it is still pending when "boom" brings the plug-in
    // down.
    QCoro::Task<QVariantMap> pending = worker->request("slow");
    QCoro::Task<QVariantMap> crash = worker->request("boom");
    const std::string expected = "PluginIsolateWorkerTerminatedException: Plugin isolate worker failed: driver crashed\n";
    for (QCoro::Task<QVariantMap>* task : {&pending, &crash}) {
        try {
            test::runSync(std::move(*task));
            ADD_FAILURE() << "a request survived the crash";
        } catch (const PluginWorkerTerminatedException& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    // After a crash a new request fails with the termination; after dispose() it fails with
    // std::logic_error, so a caller can tell a broken plug-in from a closed one.
    EXPECT_THROW(test::runSync(worker->request("start")), PluginWorkerTerminatedException);
    test::runSync(worker->dispose());
    test::runSync(worker->dispose());  // a second dispose does nothing
    EXPECT_THROW(test::runSync(worker->request("start")), std::logic_error);
}

TEST(PluginWorker, anUnaskedExitTerminatesAndALateAnswerAfterDisposeIsIgnored) {
    auto exiting = PluginWorker::spawn("MertechScaleReader", crossingPlugin());
    EXPECT_EQ(test::runSync(exiting->request("close")).value("result").toString(), "closed");
    // The answer is posted before the exit and may arrive first, so the termination is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return exiting->termination().has_value(); }));
    EXPECT_EQ(*exiting->termination(), "Plugin isolate worker exited unexpectedly");
    test::runSync(exiting->dispose());

    // The driver answers after the owner gave up on it.
    auto late = PluginWorker::spawn("MertechScaleReader", [](PluginWorkerPort& port, const QVariantMap& request) {
        // Long enough for dispose() to come before the answer.
        QThread::msleep(100);
        port.post({{"id", request.value("id")}, {"result", "too late"}});
    });
    QCoro::Task<QVariantMap> waiting = late->request("readStableWeight");
    test::runSync(late->dispose());
    try {
        test::runSync(std::move(waiting));
        ADD_FAILURE() << "the pending request survived dispose";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Plugin isolate worker was closed");
    }
    // Sleeps past the driver's 100 ms and then delivers queued events, so that a late answer would
    // have arrived before the checks. Closing by the owner is not recorded as a termination.
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(late->pendingCount(), 0u);
    EXPECT_FALSE(late->termination().has_value());
}

}  // namespace
