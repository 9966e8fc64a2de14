/*
 * Drives PrintJobGuard with jobs that stop at gates the test opens by hand, so a test decides when
 * and how a job ends. capture() starts a guarded run and writes how it ended into an Outcome,
 * while GatedJobs supplies the jobs and logs their starts and ends. No test here spins an event
 * loop: opening a gate resumes the waiting job, and whatever the guard starts next, before the
 * call returns. The expectations placed right after complete() depend on that.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/utils/printer/print_job_guard.h"

using namespace marvo;

namespace {

// What a caller of run() got: its answer or the text of its error.
struct Outcome {
    // Needed beside the answer, because an empty answer alone could mean either a dropped request
    // or a run still waiting.
    bool finished = false;
    std::optional<bool> answer;
    std::optional<std::string> error;
};

// The task is taken by value, so this coroutine's frame owns it across the wait. The Outcome is
// only pointed to and must outlive the task.
QCoro::Task<> capture(QCoro::Task<std::optional<bool>> task, Outcome* out) {
    try {
        out->answer = co_await std::move(task);
    } catch (const std::exception& e) {
        out->error = e.what();
    }
    out->finished = true;
}

// A job that logs its start and end and finishes when its gate opens: with true, false, or
// the error "printer jammed" when the gate fails.
struct GatedJobs {
    std::vector<std::string> log;
    std::vector<Completer<bool>> gates{4};

    PrintJobGuard::Job job(int i) {
        // A plain lambda that calls a member coroutine: run() keeps `this` and its own copy of i,
        // so the job does not depend on the closure living on.
        return [this, i]() -> QCoro::Task<bool> { return run(i); };
    }
    QCoro::Task<bool> run(int i) {
        log.push_back("start" + std::to_string(i));
        // The wait is on a copy, while the tests complete the element in `gates`; both must share
        // one state for the job to resume.
        const Completer<bool> gate = gates[static_cast<std::size_t>(i)];
        bool result = false;
        try {
            result = co_await gate.future();
        } catch (...) {
            log.push_back("fail" + std::to_string(i));
            // Rethrown after logging, so that the guard and then the caller still see the failure.
            throw;
        }
        log.push_back("end" + std::to_string(i));
        co_return result;
    }
};

}  // namespace

TEST(PrintJobGuard, aSecondRequestForABusyKeyIsDroppedAtOnce) {
    PrintJobGuard guard;
    GatedJobs jobs;
    Outcome first, second;
    auto t1 = capture(guard.run("receipt:1", jobs.job(0)), &first);
    auto t2 = capture(guard.run("receipt:1", jobs.job(1)), &second);
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.answer, std::nullopt) << "a busy key answers none without running the job";
    // False on purpose: it shows that a job's false reaches the caller as an answer, distinct from
    // the empty one of a dropped request.
    jobs.gates[0].complete(false);
    EXPECT_EQ(first.answer, std::optional<bool>(false));
    EXPECT_EQ(jobs.log, (std::vector<std::string>{"start0", "end0"}));
}

TEST(PrintJobGuard, aKeyWaitingInTheQueueCountsAsBusy) {
    PrintJobGuard guard;
    GatedJobs jobs;
    Outcome a, b, bAgain;
    auto t1 = capture(guard.run("receipt:1", jobs.job(0)), &a);
    auto t2 = capture(guard.run("receipt:2", jobs.job(1)), &b);
    // Job 1 has not started yet, so the key must be taken when the request is made and not when
    // its job begins.
    auto t3 = capture(guard.run("receipt:2", jobs.job(2)), &bAgain);
    EXPECT_TRUE(bAgain.finished);
    EXPECT_EQ(bAgain.answer, std::nullopt);
    jobs.gates[0].complete(true);
    jobs.gates[1].complete(true);
    EXPECT_EQ(jobs.log, (std::vector<std::string>{"start0", "end0", "start1", "end1"}));
}

TEST(PrintJobGuard, jobsRunOneAfterAnotherInCallOrderAlsoAfterAFailure) {
    PrintJobGuard guard;
    GatedJobs jobs;
    Outcome a, b, c;
    auto t1 = capture(guard.run("receipt:1", jobs.job(0)), &a);
    auto t2 = capture(guard.run("receipt:2", jobs.job(1)), &b);
    auto t3 = capture(guard.run("receipt:3", jobs.job(2)), &c);
    jobs.gates[2].complete(true);  // finishing out of turn starts nothing
    jobs.gates[1].complete(true);
    EXPECT_EQ(jobs.log, (std::vector<std::string>{"start0"}));
    // Gates 1 and 2 are open already, so this one failure lets the whole queue run through: fail0,
    // then start1 to end1, then start2 to end2.
    jobs.gates[0].completeError(std::runtime_error("printer jammed"));
    EXPECT_EQ(jobs.log, (std::vector<std::string>{"start0", "fail0", "start1", "end1", "start2", "end2"}));
    EXPECT_EQ(a.error, "printer jammed") << "the failing job's caller sees its error";
    EXPECT_EQ(b.answer, std::optional<bool>(true));
    EXPECT_EQ(c.answer, std::optional<bool>(true));
}

TEST(PrintJobGuard, aFailedJobFreesItsKey) {
    PrintJobGuard guard;
    GatedJobs jobs;
    Outcome failed, again;
    jobs.gates[0].completeError(std::runtime_error("printer jammed"));
    auto t1 = capture(guard.run("receipt:1", jobs.job(0)), &failed);
    EXPECT_EQ(failed.error, "printer jammed");
    jobs.gates[1].complete(true);
    auto t2 = capture(guard.run("receipt:1", jobs.job(1)), &again);
    EXPECT_EQ(again.answer, std::optional<bool>(true)) << "the same key must run again after a failure";
}

TEST(PrintJobGuard, theKeyIsFreeWhenTheNextJobStarts) {
    PrintJobGuard guard;
    GatedJobs jobs;
    Outcome a, b, retry;
    auto t1 = capture(guard.run("receipt:1", jobs.job(0)), &a);
    // The second job asks for the first key again as soon as it starts.
    PrintJobGuard::Job second = [&]() -> QCoro::Task<bool> {
        // The local task handle goes away when this lambda returns, yet the queued retry has to
        // run on, as its answer is checked at the end.
        auto t = capture(guard.run("receipt:1", jobs.job(2)), &retry);
        return jobs.run(1);
    };
    auto t2 = capture(guard.run("receipt:2", second), &b);
    jobs.gates[0].complete(true);
    // Had receipt:1 still been busy, the retry would have been dropped at once and already be
    // finished with no answer.
    EXPECT_FALSE(retry.finished) << "receipt:1 was free again, so its retry waits its turn";
    jobs.gates[1].complete(true);
    jobs.gates[2].complete(true);
    EXPECT_EQ(retry.answer, std::optional<bool>(true));
}
