/*
 * Drives the checkout scale reader with a scale and a clock that move only when a test says so. A
 * read begun through ReaderWorld waits in HeldScale until answer() or fail() settles it, and the
 * outcome then shows in the reader's state. A success is held for 800 ms of virtual time before
 * the status returns to initial, while a failure can be retried at once. Closing the reader ends
 * the hold and keeps late answers out of the state.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/async/completer.h"
#include "features/quick_sale/presentation/weight_scale_cubit.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

namespace marvo::test {
namespace {

// A checkout scale whose every read waits until the test answers it.
class HeldScale final : public ScaleWeightRepository {
public:
    // Reads not yet answered, oldest first. Its size tells the tests whether a request got through
    // to the scale: an ignored press leaves it unchanged.
    std::deque<Completer<double>> reads;
    int started = 0;
    int closed = 0;
    QCoro::Task<> start() override {
        ++started;
        co_return;
    }
    // Unlike start() and close() this is no coroutine: it records the read during the call and
    // hands out the completer's own task, which stays pending until the test settles it.
    QCoro::Task<double> readStableWeight() override {
        reads.emplace_back();
        return reads.back().future();
    }
    QCoro::Task<> close() override {
        ++closed;
        co_return;
    }
    // Needs a waiting read, since front() on an empty deque is undefined. The entry is taken out
    // before it completes, because completing can resume the reader, and whatever runs then should
    // find this read already gone.
    void answer(double kg) {
        auto next = reads.front();
        reads.pop_front();
        next.complete(kg);
    }
    void fail(std::exception_ptr error) {
        auto next = reads.front();
        reads.pop_front();
        next.completeError(std::move(error));
    }
};

// Order and sale type are fixed, so two targets differ only by line id and mode.
WeightScaleReadTarget line(const char* id, WeightScaleReadMode mode = WeightScaleReadMode::immediate) {
    return {QString::fromLatin1(id), QStringLiteral("order-1"), ChequeSaleType::sale, mode};
}

// Members are built in this order, and the reader is given the scale and the clock, so it must
// stay last; it is also destroyed first.
struct ReaderWorld {
    VirtualTime time;
    HeldScale scale;
    WeightScaleCubit reader{scale, time};
    // Detached, because the read cannot finish before the test answers it; waiting here would
    // never end.
    void read(const WeightScaleReadTarget& target) { startDetached(reader.readWeight(target), QStringLiteral("read")); }
};

TEST(WeightReader, oneReadAtATimeAndASuccessHeldFor800ms) {
    ReaderWorld w;
    // The scale is started when the reader is built, before any read is asked for.
    EXPECT_EQ(w.scale.started, 1);
    w.read(line("milk"));
    w.read(line("tea"));  // while milk is loading: dropped
    EXPECT_EQ(w.scale.reads.size(), 1U);
    EXPECT_TRUE(w.reader.state().isLoadingFor(line("milk")));
    EXPECT_EQ(w.reader.state().weight, std::nullopt);
    w.scale.answer(1.25);
    EXPECT_TRUE(w.reader.state().isSuccessFor(line("milk")));
    EXPECT_EQ(w.reader.state().weight, 1.25);

    w.time.advance(std::chrono::milliseconds(300));
    w.read(line("milk"));  // a second press in the hold: ignored
    EXPECT_TRUE(w.scale.reads.empty());
    // The sheet's request for the same line is another target.
    w.read(line("milk", WeightScaleReadMode::draft));
    ASSERT_EQ(w.scale.reads.size(), 1U);
    w.scale.answer(1.3);
    // The draft read succeeded at 300 ms, so its hold ends at 1100. This step reaches 1099 and
    // passes 800, where the first hold would have ended without touching the newer success.
    w.time.advance(std::chrono::milliseconds(799));
    EXPECT_EQ(w.reader.state().status, WeightScaleReadStatus::success);
    w.time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(w.reader.state().status, WeightScaleReadStatus::initial);
    EXPECT_EQ(w.reader.state().weight, 1.3) << "the weight stays with the reset";
    w.read(line("milk", WeightScaleReadMode::draft));
    EXPECT_EQ(w.scale.reads.size(), 1U) << "after the hold the same line is read again";
    w.scale.answer(1);
}

// Milk succeeds at 0 and would reset at 800; tea succeeds at 500 and resets at 1300. The checks
// fall at 900, where tea must still be a success, and at 1300.
TEST(WeightReader, aResetForAnotherLineNeverOverwritesANewerRead) {
    ReaderWorld w;
    w.read(line("milk"));
    w.scale.answer(1);
    w.time.advance(std::chrono::milliseconds(500));
    w.read(line("tea"));
    w.scale.answer(2);
    w.time.advance(std::chrono::milliseconds(400));  // milk's hold would end here
    EXPECT_TRUE(w.reader.state().isSuccessFor(line("tea")));
    w.time.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(w.reader.state().status, WeightScaleReadStatus::initial);
    EXPECT_EQ(w.reader.state().target, line("tea"));
}

TEST(WeightReader, failuresByKind) {
    struct Case {
        const char* what;
        std::function<void(HeldScale&)> outcome;
        const char* key;
        // Empty when the scale did answer but the weight is unusable, zero or negative; set when
        // the read itself threw.
        std::optional<ScaleWeightReadFailureType> type;
    };
    auto failing = [](ScaleWeightReadFailureType t) {
        // The kind is captured by value, as the returned function outlives the call that made it.
        return [t](HeldScale& s) { s.fail(std::make_exception_ptr(ScaleWeightReadException(t, QStringLiteral("scale")))); };
    };
    const std::vector<Case> cases{
        {"zero", [](HeldScale& s) { s.answer(0); }, "SCALES_ERROR_READ_WEIGHT_EMPTY", std::nullopt},
        {"negative", [](HeldScale& s) { s.answer(-0.005); }, "SCALES_ERROR_READ_WEIGHT_NEGATIVE", std::nullopt},
        {"unstable", failing(ScaleWeightReadFailureType::unstable), "SCALES_ERROR_READ_WEIGHT_UNSTABLE",
         ScaleWeightReadFailureType::unstable},
        {"disconnected", failing(ScaleWeightReadFailureType::disconnected), "SCALES_ERROR_READ_WEIGHT_DISCONNECTED",
         ScaleWeightReadFailureType::disconnected},
        {"unreadable frame", failing(ScaleWeightReadFailureType::parseFailed), "SCALES_ERROR_READ_WEIGHT_DISCONNECTED",
         ScaleWeightReadFailureType::parseFailed},
        {"anything else", [](HeldScale& s) { s.fail(std::make_exception_ptr(std::runtime_error("port busy"))); },
         "UNEXPECTED_ERROR_OCCURRED", ScaleWeightReadFailureType::unknown},
    };
    for (const auto& c : cases) {
        ReaderWorld w;
        w.read(line("milk"));
        c.outcome(w.scale);
        EXPECT_EQ(w.reader.state().status, WeightScaleReadStatus::failure) << c.what;
        EXPECT_EQ(w.reader.state().error, QString::fromLatin1(c.key)) << c.what;
        EXPECT_EQ(w.reader.state().failureType, c.type) << c.what;
        EXPECT_EQ(w.reader.state().weight, std::nullopt) << c.what;
        // A failure takes the next request at once.
        w.read(line("milk"));
        // No time has passed since the failure. The outcome took the first read off the deque, so
        // a size of 1 is the new request.
        EXPECT_EQ(w.scale.reads.size(), 1U) << c.what;
        w.scale.answer(1);
    }
}

TEST(WeightReader, aClosedReaderDoesNothing) {
    ReaderWorld w;
    w.read(line("milk"));
    w.scale.answer(1.5);
    runSync(w.reader.closeReader());
    EXPECT_EQ(w.scale.closed, 1);
    EXPECT_EQ(w.time.activeTimers(), 0U) << "closing ends the success hold";
    const auto closedAt = w.reader.state();
    w.time.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(w.reader.state(), closedAt) << "the hold does not fire after close";
    w.read(line("tea"));
    EXPECT_TRUE(w.scale.reads.empty());

    // A read still waiting when the reader closes ends quietly.
    ReaderWorld v;
    v.read(line("milk"));
    // Closing does not wait for the pending read. The answer that comes afterwards is not
    // published, so the status stays at loading.
    runSync(v.reader.closeReader());
    v.scale.answer(2);
    EXPECT_EQ(v.reader.state().status, WeightScaleReadStatus::loading);
}

}  // namespace
}  // namespace marvo::test
