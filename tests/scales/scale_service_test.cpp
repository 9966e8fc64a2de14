// The checkout-scale service over fake drivers: order, fallback, one re-detect, shared selection.
#include <gtest/gtest.h>

#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;
using Type = ScaleWeightReadFailureType;

namespace {

// A driver whose starts and reads follow a script; every call is written to the shared journal.
class FakeDriver final : public ScaleDeviceDriver {
public:
    FakeDriver(QString name, QStringList& journal) : _name(std::move(name)), _journal(journal) {}

    std::deque<std::optional<ScaleWeightReadException>> starts;  // empty: start succeeds
    // Each read takes the front entry without checking for an empty queue, so a test queues one
    // entry for each read it expects.
    std::deque<std::variant<double, ScaleWeightReadException>> reads;
    // While a gate is set, start() writes its journal entry and then waits, which lets a test act
    // in the middle of a selection.
    std::optional<Completer<void>> startGate;
    bool closeFails = false;

    QCoro::Task<> start() override {
        _journal << _name + ".start";
        if (startGate) {
            auto gate = startGate->future();
            co_await gate;
        }
        if (!starts.empty()) {
            auto outcome = starts.front();
            // The entry is removed before the throw, so the next start meets the next outcome. A
            // nullopt entry is a start that succeeds, which lets a test script "fail, then work".
            starts.pop_front();
            if (outcome) throw *outcome;
        }
    }
    QCoro::Task<double> readStableWeight() override {
        _journal << _name + ".read";
        auto next = reads.front();
        reads.pop_front();
        if (auto* e = std::get_if<ScaleWeightReadException>(&next)) throw *e;
        co_return std::get<double>(next);
    }
    QCoro::Task<> close() override {
        _journal << _name + ".close";
        // The attempt is already in the journal when this throws, so tests see a close that failed
        // as well as one that worked.
        if (closeFails) throw std::runtime_error("close broke");
        co_return;
    }
    [[nodiscard]] QString id() const override { return _name; }

private:
    QString _name;
    QStringList& _journal;
};

ScaleWeightReadException failure(Type type, const char* message = "x") { return {type, message}; }

// Wires the service to two fake drivers in a fixed order, mertech before weight_sdk. The order of
// the members matters: the journal comes before the drivers that hold a reference to it, and the
// repository is last, so it is destroyed first. The log callbacks capture this, so a harness has
// to stay where it was built.
struct Harness {
    QStringList journal;
    QStringList errors;
    QStringList infos;
    std::shared_ptr<FakeDriver> mertech = std::make_shared<FakeDriver>("mertech", journal);
    std::shared_ptr<FakeDriver> sdk = std::make_shared<FakeDriver>("weight_sdk", journal);
    std::unique_ptr<AutoDetectScaleWeightRepository> repo;

    explicit Harness(bool probeAllowed = true) {
        repo = std::make_unique<AutoDetectScaleWeightRepository>(
            std::vector<std::shared_ptr<ScaleDeviceDriver>>{mertech, sdk},
            [probeAllowed]() -> QCoro::Task<bool> { co_return probeAllowed; },
            [this](const QString& m, const QString& e) { errors << m + " | " + e; },
            [this](const QString& m, const QString&) { infos << m; });
    }
    // The read's weight, or the failure's text form.
    QString read() {
        try {
            return QString::number(runSync(repo->readStableWeight()));
        } catch (const ScaleWeightReadException& e) {
            return QString::fromUtf8(e.what());
        }
    }
};

}  // namespace

TEST(ScaleService, theFirstDriverThatStartsIsKeptAndTheRestStayIdle) {
    Harness h;
    h.mertech->reads = {1.5};
    runSync(h.repo->start());
    // The journal below holds a single start, so this read uses the driver that start() selected
    // and does not probe again.
    EXPECT_EQ(h.read(), "1.5");
    EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.read"}));
    EXPECT_EQ(h.infos, QStringList{"Checkout scale connected with driver=mertech"});
}

TEST(ScaleService, aFailedProbeIsClosedAndTheNextDriverTried) {
    Harness h;
    h.mertech->starts = {failure(Type::disconnected, "no Mertech scale port detected")};
    h.sdk->reads = {0.25};
    // Nobody called start() here: the first read makes the selection itself.
    EXPECT_EQ(h.read(), "0.25");
    EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.close", "weight_sdk.start", "weight_sdk.read"}));
    // The failed probe is logged even though the read as a whole succeeded.
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith("Checkout scale driver=mertech probe failed"));
}

TEST(ScaleService, withNoScaleTheLastDriversFailureWins) {
    Harness h;
    h.mertech->starts = {failure(Type::disconnected, "no Mertech scale port detected")};
    h.mertech->closeFails = true;
    h.sdk->starts = {failure(Type::parseFailed, "no serial ports detected")};
    // The first driver failed as disconnected, but the last failure, parseFailed, decides what is
    // reported. As it is not a disconnection, the selection is not repeated and each driver starts
    // once.
    EXPECT_EQ(h.read(), "ScaleWeightReadException(parseFailed): no serial ports detected");
    EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.close", "weight_sdk.start", "weight_sdk.close"}));
    // A cleanup that throws is only logged and does not stop the next driver from being tried. Its
    // entry comes between the two probe failures, at index 1.
    EXPECT_EQ(h.errors.size(), 3) << h.errors.join('\n').toStdString();  // two probes and one cleanup
    EXPECT_TRUE(h.errors[1].startsWith("Checkout scale driver=mertech cleanup failed"));
}

TEST(ScaleService, aDisconnectedReadReselectsOnceAndNoMore) {
    Harness h;
    // Two failures are queued: the first leads to close, start and a second read, and the second
    // goes back to the caller. A further round would add entries to the journal.
    h.mertech->reads = {failure(Type::disconnected, "scale disconnected"), failure(Type::disconnected, "again")};
    EXPECT_EQ(h.read(), "ScaleWeightReadException(disconnected): again");
    EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.read", "mertech.close", "mertech.start", "mertech.read"}));
    // After the failed second read the service still holds the driver it selected.
    h.journal.clear();
    h.mertech->reads = {2.0};
    EXPECT_EQ(h.read(), "2");
    EXPECT_EQ(h.journal, QStringList{"mertech.read"});
}

TEST(ScaleService, aSelectionFailingDisconnectedIsRetriedOnce) {
    Harness h;
    // In the first round both drivers fail, and the last failure is a disconnection, so the whole
    // selection runs once more from the first driver, whose second entry lets it start.
    h.mertech->starts = {failure(Type::disconnected), std::nullopt};
    h.sdk->starts = {failure(Type::disconnected)};
    h.mertech->reads = {3.0};
    EXPECT_EQ(h.read(), "3");
    EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.close", "weight_sdk.start", "weight_sdk.close",
                                      "mertech.start", "mertech.read"}));
}

TEST(ScaleService, otherFailuresReturnAtOnceAndKeepTheDriver) {
    // None of these types says that the connection is gone, so the driver is neither closed nor
    // started again. The second read goes straight to it and returns the queued 1.0.
    for (Type type : {Type::unstable, Type::parseFailed, Type::unknown}) {
        Harness h;
        h.mertech->reads = {failure(type, "bad"), 1.0};
        EXPECT_EQ(h.read(), "ScaleWeightReadException(" + valueName(type) + "): bad");
        EXPECT_EQ(h.read(), "1");
        EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.read", "mertech.read"}));
    }
}

TEST(ScaleService, readsDuringStartUpShareItsSelection) {
    Harness h;
    // The gate has to be in place before start() runs, or the selection would be over before the
    // two reads arrive.
    h.mertech->startGate = Completer<void>();
    h.mertech->reads = {1.0, 1.0};
    startDetached(h.repo->start(), "start");
    std::optional<double> first;
    std::optional<double> second;
    // The lambda captures nothing and takes its pointers as parameters, because parameters are
    // kept in the coroutine's own frame across the wait.
    auto readInto = [](AutoDetectScaleWeightRepository* repo, std::optional<double>* into) -> QCoro::Task<> {
        auto read = repo->readStableWeight();
        *into = co_await read;
    };
    startDetached(readInto(h.repo.get(), &first), "first");
    startDetached(readInto(h.repo.get(), &second), "second");
    h.mertech->startGate->complete();
    ASSERT_TRUE(marvo::test::waitUntil([&] { return first && second; }));
    // Three callers needed a driver during the wait, yet one start is recorded, and the second
    // family was never touched.
    EXPECT_EQ(h.journal.count("mertech.start"), 1);
    EXPECT_EQ(h.journal.count("weight_sdk.start"), 0);
}

TEST(ScaleService, closeDuringSelectionWaitsAndClosesWhatItProduced) {
    Harness h;
    h.mertech->startGate = Completer<void>();
    startDetached(h.repo->start(), "start");
    bool closed = false;
    auto closing = [](AutoDetectScaleWeightRepository* repo, bool* done) -> QCoro::Task<> {
        auto c = repo->close();
        co_await c;
        *done = true;
    };
    startDetached(closing(h.repo.get(), &closed), "close");
    // The selection is still held at the gate, so close() must not have finished: returning now
    // would leave a driver that starts afterwards open.
    EXPECT_FALSE(closed);
    h.mertech->startGate->complete();
    ASSERT_TRUE(marvo::test::waitUntil([&] { return closed; }));
    // The driver is first allowed to finish starting and is then closed, so no driver is left
    // active.
    EXPECT_EQ(h.journal, QStringList({"mertech.start", "mertech.close"}));
    EXPECT_EQ(h.repo->activeDriver(), nullptr);
}

TEST(ScaleService, withoutDriversStartLogsAndReadsFailUnknown) {
    QStringList errors;
    AutoDetectScaleWeightRepository repo({}, {}, [&](const QString& m, const QString& e) { errors << m + " | " + e; });
    // start() does not throw when there is nothing to select; it logs one error. A read in the
    // same state fails with type unknown.
    runSync(repo.start());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Checkout scale auto-detection failed"));
    try {
        (void)runSync(repo.readStableWeight());
        // Getting here means the read returned a weight without any driver, so the test fails
        // explicitly.
        ADD_FAILURE();
    } catch (const ScaleWeightReadException& e) {
        EXPECT_EQ(e.type(), Type::unknown);
        EXPECT_TRUE(e.message().contains("No scale driver configured"));
    }
}

TEST(ScaleService, startDoesNotProbeWhileWeighingIsSwitchedOff) {
    // Detection writes ENQ, the POS2-M request and "P" to every serial port: it must not run at
    // every start-up on a workstation that has no checkout scale.
    Harness h(/*probeAllowed=*/false);
    runSync(h.repo->start());
    // An empty journal shows that no driver was started, and none closed either.
    EXPECT_TRUE(h.journal.isEmpty());
}
