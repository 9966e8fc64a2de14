/*
 * Tests the coroutine building blocks: completers, shared and queued runs, cancellation, ids and
 * random numbers. Most async tests start tasks that stop at a Completer used as a gate, check the
 * state while they wait, then open the gate. Completion resumes the waiting coroutines before the
 * call returns, so results are checked on the next line without an event loop. Each result is
 * captured in an Outcome, which lets a failure be compared like a value.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QRegularExpression>

#include <set>
#include <stdexcept>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/id_generator.h"
#include "core/async/random_source.h"
#include "core/async/serial_queue.h"
#include "core/async/single_flight.h"
#include "support/fake_random.h"
#include "support/virtual_time.h"

using namespace std::chrono_literals;
using marvo::CancellationSource;
using marvo::CancelledException;
using marvo::Completer;
using marvo::SerialQueue;
using marvo::SingleFlight;

namespace {

// Records what a caller got: a value or the text of the exception.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::optional<std::string> error;
    // False while the task is still suspended, which is how the tests tell waiting from finished.
    bool done() const { return value || error; }
};

// Awaits the task and writes its result through the pointer, possibly long after this call has
// returned. The Outcome must therefore outlive the task. Exceptions that do not derive from
// std::exception are not recorded.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>* out) {
    try {
        T value = co_await std::move(task);
        out->value = std::move(value);
    } catch (const std::exception& e) {
        out->error = e.what();
    }
}

}  // namespace

TEST(Completer, everyAwaiterGetsTheValueAndLateAwaitersGetItAtOnce) {
    Completer<int> completer;
    Outcome<int> a, b, late;
    auto ta = capture(completer.future(), &a);
    auto tb = capture(completer.future(), &b);
    EXPECT_FALSE(a.done());
    EXPECT_TRUE(completer.complete(7));
    EXPECT_FALSE(completer.complete(8)) << "a second completion must be ignored";
    // Starts after completion and must get 7 at once, without another call to wake it.
    auto tl = capture(completer.future(), &late);
    EXPECT_EQ(a.value, 7);
    EXPECT_EQ(b.value, 7);
    EXPECT_EQ(late.value, 7);
}

TEST(SingleFlight, concurrentCallersShareOneRunAndItsValueThenANewRunStarts) {
    SingleFlight<int> flight;
    int runs = 0;
    Completer<int> gate;
    // Counts the run before its first suspension, so a second start would be noticed even while
    // the gate is closed.
    auto work = [&]() -> QCoro::Task<int> {
        ++runs;
        co_return co_await gate.future();
    };
    Outcome<int> a, b, c;
    auto ta = capture(flight.run(work), &a);
    auto tb = capture(flight.run(work), &b);
    EXPECT_TRUE(flight.isRunning());
    gate.complete(42);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a.value, 42);
    EXPECT_EQ(b.value, 42);
    EXPECT_FALSE(flight.isRunning());

    // A completer accepts one result, so the second run needs a new gate. The lambda holds the
    // variable by reference and therefore sees the replacement.
    gate = Completer<int>();
    auto tc = capture(flight.run(work), &c);
    EXPECT_EQ(runs, 2) << "a call after the flight ended must start new work";
    gate.complete(43);
    EXPECT_EQ(c.value, 43);
}

TEST(SingleFlight, everyCallerGetsTheSameFailureAndTheNextCallRetries) {
    SingleFlight<int> flight;
    Completer<int> gate;
    auto work = [&]() -> QCoro::Task<int> { co_return co_await gate.future(); };
    Outcome<int> a, b, retry;
    auto ta = capture(flight.run(work), &a);
    auto tb = capture(flight.run(work), &b);
    gate.completeError(std::runtime_error("refresh failed"));
    EXPECT_EQ(a.error, "refresh failed");
    EXPECT_EQ(b.error, "refresh failed");
    // The failure must not stick to the flight: a later call runs its own work and gets 5, not the
    // old error.
    auto five = []() -> QCoro::Task<int> { co_return 5; };
    auto tr = capture(flight.run(five), &retry);
    EXPECT_EQ(retry.value, 5);
}

TEST(SingleFlight, aCallerResumedByTheFlightCanStartTheNextOne) {
    SingleFlight<> flight;
    int runs = 0;
    Completer<> gate;
    auto work = [&]() -> QCoro::Task<> {
        ++runs;
        co_await gate.future();
    };
    // Takes the work by value, which keeps it in the coroutine's own frame across both awaits.
    auto chained = [](SingleFlight<>* f, std::function<QCoro::Task<>()> w) -> QCoro::Task<> {
        co_await f->run(w);
        co_await f->run(w);  // the first flight has ended: this must be a new run
    };
    auto t = chained(&flight, work);
    // Opening the gate ends the first flight and resumes the caller, which calls run again
    // straight away. If the flight still counted as running, that call would join the ended run
    // and the count would stay at 1. The gate is already open, so the second run finishes at once.
    gate.complete();
    EXPECT_EQ(runs, 2);
}

TEST(SerialQueue, runsOneAtATimeInCallOrder) {
    SerialQueue queue;
    std::vector<std::string> log;
    std::vector<Completer<>> gates(3);
    auto op = [&](int i) {
        // Captures the index by value, because the lambda is returned and runs after the parameter
        // is gone.
        return [&log, &gates, i]() -> QCoro::Task<int> {
            log.push_back("start" + std::to_string(i));
            co_await gates[static_cast<std::size_t>(i)].future();
            log.push_back("end" + std::to_string(i));
            co_return i * 10;
        };
    };
    Outcome<int> r0, r1, r2;
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so the
    // operations are kept in named variables for the whole test.
    auto op0 = op(0), op1 = op(1), op2 = op(2);
    auto t0 = capture(queue.run(op0), &r0);
    auto t1 = capture(queue.run(op1), &r1);
    auto t2 = capture(queue.run(op2), &r2);
    // Counts the running operation as well as the two waiting ones.
    EXPECT_EQ(queue.pending(), 3u);
    gates[2].complete();  // finishing out of order changes nothing: 2 has not started
    gates[1].complete();
    EXPECT_EQ(log, (std::vector<std::string>{"start0"}));
    // Gates 1 and 2 are already open, so this one call lets all three operations run to their end,
    // still in call order.
    gates[0].complete();
    EXPECT_EQ(log, (std::vector<std::string>{"start0", "end0", "start1", "end1", "start2", "end2"}));
    EXPECT_EQ(r0.value, 0);
    EXPECT_EQ(r2.value, 20);
    EXPECT_TRUE(queue.isIdle());
}

TEST(SerialQueue, aFailedOperationFailsOnlyItsOwnCaller) {
    SerialQueue queue;
    Completer<> gate;
    Outcome<int> first, failing, after;
    auto slow = [&]() -> QCoro::Task<int> {
        co_await gate.future();
        co_return 1;
    };
    auto failure = []() -> QCoro::Task<int> {
        throw std::runtime_error("write failed");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would be
        // thrown by the call itself instead of arriving through the task.
        co_return 0;
    };
    auto three = []() -> QCoro::Task<int> { co_return 3; };
    auto t0 = capture(queue.run(slow), &first);
    auto t1 = capture(queue.run(failure), &failing);
    auto t2 = capture(queue.run(three), &after);
    gate.complete();
    EXPECT_EQ(first.value, 1);
    EXPECT_EQ(failing.error, "write failed");
    EXPECT_EQ(after.value, 3) << "an operation behind a failed one must still run";
    EXPECT_TRUE(queue.isIdle());
}

// Inside a coroutine, with the operation named before the co_await: its captures (a guard and
// an owned value) must survive the suspension and be released exactly once.
QCoro::Task<int> queuedFromACoroutine(SerialQueue* queue, Completer<int> gate) {
    // Lives in this coroutine's frame while it is suspended, so the guard is still set when the
    // operation resumes.
    auto owner = std::make_shared<QObject>();
    QPointer<QObject> guard(owner.get());
    auto op = [guard, gate, p = std::make_shared<int>(1)]() -> QCoro::Task<int> {
        const int v = co_await gate.future();
        co_return v + *p + (guard ? 1 : 0);
    };
    const int result = co_await queue->run(op);
    co_return result;
}
QCoro::Task<int> sharedFromACoroutine(SingleFlight<int>* flight, Completer<int> gate) {
    auto owner = std::make_shared<QObject>();
    QPointer<QObject> guard(owner.get());
    // The same captures as in the queued version, because a shared run also stays suspended while
    // its caller waits.
    auto work = [guard, gate, p = std::make_shared<int>(1)]() -> QCoro::Task<int> {
        const int v = co_await gate.future();
        co_return v + *p + (guard ? 1 : 0);
    };
    const int result = co_await flight->run(work);
    co_return result;
}

TEST(SerialQueue, operationsStartedFromCoroutinesKeepTheirCaptures) {
    SerialQueue queue;
    SingleFlight<int> flight;
    // Passed by value to both coroutines; copies share one state, so a single completion wakes
    // both.
    Completer<int> gate;
    Outcome<int> queued, shared;
    auto t1 = capture(queuedFromACoroutine(&queue, gate), &queued);
    auto t2 = capture(sharedFromACoroutine(&flight, gate), &shared);
    gate.complete(5);
    // 5 from the gate, 1 from the owned value and 1 for the live guard. A cleared guard would give
    // 6.
    EXPECT_EQ(queued.value, 7);
    EXPECT_EQ(shared.value, 7);
}

TEST(Cancellation, tokenCallbacksRunOnceAndLateSubscribersRunAtOnce) {
    CancellationSource source;
    auto token = source.token();
    int calls = 0;
    auto sub = token.onCancel([&] { ++calls; });
    int withdrawn = 0;
    // Withdrawn before the cancellation, so its counter must stay at 0.
    token.onCancel([&] { ++withdrawn; }).cancel();
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    source.cancel();
    source.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(withdrawn, 0);
    EXPECT_THROW(token.throwIfCancelled(), CancelledException);
    int late = 0;
    // Subscribing after the cancellation runs the callback immediately, so a late subscriber does
    // not wait for an event that has passed.
    auto lateSub = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
    // A token that belongs to no source reports that it is not cancelled.
    EXPECT_FALSE(marvo::CancellationToken().isCancelled());
}

TEST(Cancellation, childSourceFollowsItsParent) {
    CancellationSource engine;
    CancellationSource attempt(engine.token());
    CancellationSource other(engine.token());
    other.cancel();
    EXPECT_FALSE(engine.isCancelled()) << "a child must not cancel its parent";
    engine.cancel();
    EXPECT_TRUE(attempt.isCancelled());
    // A child made from an already cancelled parent starts out cancelled; it does not depend on
    // seeing the moment of cancelling.
    EXPECT_TRUE(CancellationSource(engine.token()).isCancelled());
}

TEST(Cancellation, withCancellationReturnsTheWorkOrStopsWaitingOnCancel) {
    Completer<int> slow;
    CancellationSource source;
    Outcome<int> abandoned;
    auto t = capture(marvo::withCancellation(slow.future(), source.token()), &abandoned);
    // The work is still pending here. Only the waiting ends, with the text of CancelledException,
    // and the completer can still be completed afterwards.
    source.cancel();
    EXPECT_EQ(abandoned.error, std::string(CancelledException().what()));
    slow.complete(1);  // the late result goes nowhere

    Completer<int> fast;
    CancellationSource unused;
    Outcome<int> finished;
    auto t2 = capture(marvo::withCancellation(fast.future(), unused.token()), &finished);
    fast.complete(9);
    EXPECT_EQ(finished.value, 9);
    // Cancelling after the work has finished must not turn the delivered 9 into an error.
    unused.cancel();
    EXPECT_EQ(finished.value, 9);
}

TEST(IdGenerator, producesVersion4UuidTextReproduciblyFromASeed) {
    // The fixed 4 is the UUID version, and the 8, 9, a or b that opens the fourth group is the
    // variant. Only lower-case digits match.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // Two sources with the same seed advance in step, so the ids must be equal pair by pair, while
    // the 200 ids of one generator must all differ.
    marvo::SeededRandomSource seedA(7), seedB(7);
    marvo::UuidV4Generator a(seedA), b(seedB);
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = a.newId();
        EXPECT_TRUE(v4.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id, b.newId());
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(v4.match(marvo::IdGenerator::instance().newId()).hasMatch());
}

TEST(RandomSource, rangesStayInBoundsAndScriptedValuesPinJitter) {
    marvo::SeededRandomSource random(1);
    for (int i = 0; i < 1000; ++i) {
        const double d = random.nextDouble();
        ASSERT_TRUE(d >= 0.0 && d < 1.0);
        const qint64 n = random.nextInRange(-3, 4);
        ASSERT_TRUE(n >= -3 && n < 4);
    }
    // The upper bound is exclusive, so 5 to 5 is an empty range; it gives back the bound itself.
    EXPECT_EQ(random.nextInRange(5, 5), 5);
    marvo::test::ScriptedRandom scripted({0.0, 0.5});
    EXPECT_EQ(scripted.nextDouble(), 0.0);
    EXPECT_EQ(scripted.nextDouble(), 0.5);
    // With both scripted values taken, a range call gives 0, the low end of the range.
    EXPECT_EQ(scripted.nextInRange(0, 100), 0);
}
