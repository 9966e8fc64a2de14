/*
 * Runs single resources through the runners on a virtual clock and checks the result, the calls
 * that reached the repository and the cursor left in the metadata. A test scripts failures, pages
 * or durations in the repository of its own RunnerRig and then starts a run. run() drives it to
 * the end, while start() leaves it in flight so that a test can cancel it, overlap it or look at
 * it midway. Runners and repository share one VirtualTime, so delays and limits cost no real
 * waiting.
 */
#include <gtest/gtest.h>

#include "inbound_engine/inbound_engine_harness.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// 26 hours before the rig's clock starts, so a kept watermark cannot be mistaken for one taken
// from the run's start.
const QDateTime stored(QDate(2024, 4, 30), QTime(6, 0), QTimeZone::utc());

// A watched runner that reports progress `ticks` times, one every `interval`.
class TickingRunner final : public BaseResourceRunner {
public:
    TickingRunner(std::shared_ptr<SyncMetadataRepository> metadata, const SyncClock& clock, TimerSource& timers, milliseconds interval,
                  int ticks)
        : BaseResourceRunner(std::move(metadata), clock, timers), _interval(interval), _ticks(ticks) {}

protected:
    // Sleeps before each report, so the first progress comes one whole interval after the start:
    // an interval above the stall limit times out before a report is made.
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor, SyncRunContext context, InboundSyncCursor,
                                            QDateTime inProgress) override {
        for (int i = 0; i < _ticks; ++i) {
            auto sleep = timers().sleepFor(_interval);
            co_await sleep;
            context.reportProgress();
        }
        ResourceRunOutcome outcome;
        outcome.nextWatermarkUtc = inProgress;
        co_return outcome;
    }

private:
    milliseconds _interval;
    int _ticks;
};

// Members are initialised in this order, and later ones take earlier ones: time needs clock, repo
// needs time, and the runners need repo, metadata and time. Moving one up would hand it something
// not yet built.
struct RunnerRig {
    FakeClock clock{QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc())};
    VirtualTime time{clock};
    std::shared_ptr<MemoryMetadata> metadata = std::make_shared<MemoryMetadata>();
    std::shared_ptr<ScriptedRepository> repo = std::make_shared<ScriptedRepository>(time);
    std::shared_ptr<SnapshotResourceRunner> snapshot = std::make_shared<SnapshotResourceRunner>(repo, metadata, time.clock(), time);
    std::shared_ptr<DeltaResourceRunner> delta = std::make_shared<DeltaResourceRunner>(repo, metadata, time.clock(), time);
    std::shared_ptr<CacheOnlyBootstrapRunner> bootstrap =
        std::make_shared<CacheOnlyBootstrapRunner>(repo, metadata, time.clock(), time);
    std::shared_ptr<SyncCancellationToken> token = std::make_shared<SyncCancellationToken>();

    SyncRunContext context() {
        SyncRunContext c;
        c.passId = QStringLiteral("pass-7");
        c.limits = SyncLimits::defaults();
        c.cancellationToken = token;
        return c;
    }
    std::shared_ptr<Pending<InboundSyncResult>> start(const std::shared_ptr<BaseResourceRunner>& runner, SyncResourceDescriptor d) {
        return pending(runner->run(std::move(d), context()));
    }
    // Advances one second at a time, for at most 100000 steps, so the clock may end up to a second
    // past the finish. An exception that escaped the run is thrown again here; a failure the
    // runner reports as a result is returned.
    InboundSyncResult run(const std::shared_ptr<BaseResourceRunner>& runner, SyncResourceDescriptor d) {
        auto p = start(runner, std::move(d));
        for (int i = 0; i < 100000 && !p->done(); ++i) time.advance(seconds(1));
        if (p->error) std::rethrow_exception(p->error);
        return *p->value;
    }
    void withWatermark(SyncResource r, QDateTime at = stored) {
        InboundSyncCursor c = InboundSyncCursor::empty(r);
        c.lastSuccessfulWatermarkUtc = at;
        // Starts at 2 so that the outcomes can be told apart: a success resets it to 0, a failed
        // run makes it 3, and a skip or a cancellation leaves it at 2.
        c.consecutiveFailures = 2;
        metadata->cursors.insert_or_assign(r, c);
    }
    QDateTime now() { return time.clock().nowUtc(); }
};

// Takes latest before total, while the aggregate stores total before latest. The fetched count
// also fills the second field, and without latest the page carries no newest row time.
PagePersistResult page(qint64 fetched, std::optional<QDateTime> latest = std::nullopt, std::optional<qint64> total = std::nullopt) {
    return PagePersistResult{fetched, fetched, 0, total, latest};
}

}  // namespace

TEST(InboundResourceRunner, everyAttemptFailingGivesThreeAttemptsTwoAndFourSecondsApart) {
    RunnerRig rig;
    rig.withWatermark(R::company);
    for (int i = 1; i <= 3; ++i) {
        rig.repo->failures[R::company].push_back(std::make_exception_ptr(std::runtime_error("boom " + std::to_string(i))));
    }
    const QDateTime start = rig.now();
    const InboundSyncResult result = rig.run(rig.snapshot, Desc(R::company));
    ASSERT_TRUE(result.failure());
    EXPECT_EQ(result.failure()->attempts, 3);
    EXPECT_EQ(result.failure()->message, "boom 3");
    // Each call takes 1 s: starts at 0, 1 + 2, 4 + 4.
    EXPECT_EQ(rig.repo->started, (std::vector<std::pair<QString, qint64>>{{"company", 0}, {"company", 3000}, {"company", 8000}}));
    const InboundSyncCursor& c = rig.metadata->at(R::company);
    // Counted per run, not per attempt: three failed attempts add one to the stored 2.
    EXPECT_EQ(c.consecutiveFailures, 3);
    EXPECT_EQ(c.lastError, "boom 3");
    EXPECT_EQ(c.lastAttemptAt, start);
    EXPECT_EQ(c.lastSuccessfulWatermarkUtc, stored);
    EXPECT_FALSE(c.inProgressWatermarkUtc);
    EXPECT_EQ(c.lastPassId, "pass-7");
    // A 1 s call, 2 s delay, 1 s call, 4 s delay and 1 s call make 9 s, so the delays count too.
    EXPECT_EQ(c.lastDurationMs, 9000);
}

TEST(InboundResourceRunner, anErrorTextIsStoredCutTo1000Units) {
    RunnerRig rig;
    rig.repo->failures[R::company].push_back(std::make_exception_ptr(std::runtime_error(std::string(1500, 'x'))));
    const InboundSyncResult result = rig.run(rig.snapshot, Desc(R::company).retries(0));
    ASSERT_TRUE(result.failure());
    EXPECT_EQ(result.failure()->message.size(), 1000);
    EXPECT_EQ(rig.metadata->at(R::company).lastError->size(), 1000);
}

TEST(InboundResourceRunner, aTimedOutAttemptIsNotRetriedAndKeepsTheResourceBlockedUntilItEnds) {
    RunnerRig rig;
    // Longer than the 300 s the attempt may take, so the run ends while the repository call goes
    // on for another 100 s.
    rig.repo->takes[R::company] = seconds(400);
    auto first = rig.start(rig.snapshot, Desc(R::company));
    rig.time.advance(seconds(300));
    ASSERT_TRUE(first->done());
    ASSERT_TRUE(first->value->failure());
    EXPECT_EQ(first->value->failure()->attempts, 1);
    EXPECT_EQ(first->value->failure()->message,
              "SyncTimeoutException: the attempt of company did not finish within 0:05:00.000000");
    EXPECT_EQ(rig.repo->callsOf(R::company), 1);

    rig.time.advance(seconds(10));
    const int writesBefore = rig.metadata->writes;
    const InboundSyncCursor cursorBefore = rig.metadata->at(R::company);
    // At 310 s the first call is still open. The second run ends at once, without time passing,
    // names the resource itself as its blocker and neither calls the repository nor writes the
    // cursor.
    auto second = rig.start(rig.snapshot, Desc(R::company));
    ASSERT_TRUE(second->done());
    ASSERT_TRUE(second->value->blocked());
    EXPECT_EQ(second->value->blocked()->blockedBy, R::company);
    EXPECT_EQ(rig.metadata->writes, writesBefore);
    EXPECT_EQ(rig.metadata->at(R::company), cursorBefore);

    rig.time.advance(seconds(90));  // the abandoned attempt ends at 400 s
    rig.repo->takes[R::company] = seconds(1);
    EXPECT_TRUE(rig.run(rig.snapshot, Desc(R::company)).success());
    EXPECT_EQ(rig.repo->callsOf(R::company), 2);
}

TEST(InboundResourceRunner, cancellingAbandonedAttemptsWaitsForThemToEnd) {
    RunnerRig rig;
    rig.repo->takes[R::company] = seconds(400);
    auto first = rig.start(rig.snapshot, Desc(R::company));
    rig.time.advance(seconds(300));
    ASSERT_TRUE(first->done());
    // Cancels the token of the abandoned attempt, then completes once that attempt has ended: at
    // 399 s it is still waiting, at 400 s it is done.
    auto cancelled = pendingVoid(rig.snapshot->cancelAbandonedAttempts());
    EXPECT_TRUE(rig.token->isCancelled());
    rig.time.advance(seconds(99));
    EXPECT_FALSE(cancelled->done());
    rig.time.advance(seconds(1));
    EXPECT_TRUE(cancelled->done());
    EXPECT_FALSE(rig.snapshot->hasAbandonedAttempt(R::company));
}

TEST(InboundResourceRunner, aWatchedAttemptLivesWhileItReportsProgressAndFailsAfterTheStallLimit) {
    RunnerRig rig;
    const SyncResourceDescriptor bootstrap = Desc(R::productsBootstrap, SyncWritePolicy::bootstrap);
    // Silence is what limits this run, not its total length. Six reports 600 s apart each stay
    // under the 900 s stall limit, so it lasts 3600 s and succeeds.
    auto chatty = std::make_shared<TickingRunner>(rig.metadata, rig.time.clock(), rig.time, seconds(600), 6);
    EXPECT_TRUE(rig.run(chatty, bootstrap).success());
    EXPECT_GE(rig.time.elapsedMs(), 3600'000);

    // The single report would come at 1000 s, after the 900 s stall limit. The attempt is given up
    // at 900 s without a retry, and its coroutine ends 100 s later.
    auto silent = std::make_shared<TickingRunner>(rig.metadata, rig.time.clock(), rig.time, seconds(1000), 1);
    auto p = rig.start(silent, bootstrap);
    rig.time.advance(seconds(899));
    EXPECT_FALSE(p->done());
    rig.time.advance(seconds(1));
    ASSERT_TRUE(p->done());
    ASSERT_TRUE(p->value->failure());
    EXPECT_EQ(p->value->failure()->message, "SyncTimeoutException: no progress reported for 0:15:00.000000");
    EXPECT_EQ(p->value->failure()->attempts, 1);
    rig.time.advance(seconds(100));  // the abandoned attempt ends
    EXPECT_FALSE(silent->hasAbandonedAttempt(R::productsBootstrap));
}

TEST(InboundDeltaRunner, anEmptyFirstPageEndsThePagingAndKeepsOrStartsTheWatermark) {
    RunnerRig rig;
    rig.withWatermark(R::customersDelta);
    const InboundSyncResult withStored = rig.run(rig.delta, Desc(R::customersDelta, SyncWritePolicy::delta));
    ASSERT_TRUE(withStored.success());
    EXPECT_EQ(withStored.success()->watermark, stored);
    // The query reaches 900 s behind the stored watermark, from 06:00 back to 05:45, while the
    // watermark itself stays at 06:00 because no row gave a newer time.
    EXPECT_EQ(rig.repo->sinces.back(), stored.addSecs(-900));
    EXPECT_EQ(rig.metadata->at(R::customersDelta).consecutiveFailures, 0);

    // Read before the run moves the clock: this is the watermark a resource without one gets when
    // no row carries a time. Its query has no lower bound.
    const QDateTime start = rig.now();
    const InboundSyncResult fresh = rig.run(rig.delta, Desc(R::ordersDelta, SyncWritePolicy::delta));
    ASSERT_TRUE(fresh.success());
    EXPECT_EQ(fresh.success()->watermark, start);
    EXPECT_FALSE(rig.repo->sinces.back());
    EXPECT_EQ(rig.repo->callsOf(R::ordersDelta), 1);
}

TEST(InboundDeltaRunner, aFullPageLeadsToTheNextAndTheNewestRowTimeBecomesTheWatermark) {
    RunnerRig rig;
    rig.withWatermark(R::productsDelta);
    const QDateTime newest = stored.addSecs(3600);
    // 500 rows make a full products page, so the paging goes on until the empty third page. The
    // watermark becomes 07:00, the later of the two row times, not the 06:01 of the first page.
    rig.repo->pages[R::productsDelta] = {page(500, stored.addSecs(60)), page(500, newest), page(0)};
    const InboundSyncResult result = rig.run(rig.delta, Desc(R::productsDelta, SyncWritePolicy::delta));
    ASSERT_TRUE(result.success());
    EXPECT_EQ(rig.repo->callsOf(R::productsDelta), 3);
    EXPECT_EQ(result.success()->fetched, 1000);
    EXPECT_EQ(result.success()->watermark, newest);

    // A page carrying the server's total ends the paging once the total is reached.
    rig.repo->calls.clear();
    // Two pages reach the total of 1000. A needless request for the third page would raise the
    // call count to 3.
    rig.repo->pages[R::customersDelta] = {page(500, std::nullopt, 1000), page(500, std::nullopt, 1000), page(500)};
    EXPECT_TRUE(rig.run(rig.delta, Desc(R::customersDelta, SyncWritePolicy::delta)).success());
    EXPECT_EQ(rig.repo->callsOf(R::customersDelta), 2);
}

TEST(InboundDeltaRunner, theCeilingFailsWithoutMovingWatermarksAndSendsOrdersBackToTheBootstrap) {
    RunnerRig rig;
    rig.repo->takes[R::productsDelta] = milliseconds(10);
    rig.repo->takes[R::ordersDelta] = milliseconds(10);
    // Pages that never come back short keep the paging going to its ceiling of 200. For orders 100
    // rows already make a full page, for products 500.
    rig.repo->pageFn = [](SyncResource r, qint64) { return page(r == R::ordersDelta ? 100 : 500); };
    rig.withWatermark(R::productsDelta);
    const InboundSyncResult products = rig.run(rig.delta, Desc(R::productsDelta, SyncWritePolicy::delta));
    ASSERT_TRUE(products.failure());
    EXPECT_EQ(products.failure()->attempts, 1);  // no retry after a ceiling
    EXPECT_EQ(rig.repo->callsOf(R::productsDelta), 200);
    EXPECT_EQ(products.failure()->message, "InboundSyncPaginationCeilingException: productsDelta still had rows after 200 "
                                           "pages (100000 fetched); the cursor stays where it was");
    EXPECT_EQ(rig.metadata->at(R::productsDelta).lastSuccessfulWatermarkUtc, stored);

    rig.withWatermark(R::ordersDelta);
    rig.withWatermark(R::ordersBootstrap);
    EXPECT_TRUE(rig.run(rig.delta, Desc(R::ordersDelta, SyncWritePolicy::delta)).failure());
    // Unlike the products delta above, orders lose both watermarks, and a bootstrap without one
    // can be planned again after the first load.
    EXPECT_FALSE(rig.metadata->at(R::ordersDelta).lastSuccessfulWatermarkUtc);
    EXPECT_FALSE(rig.metadata->at(R::ordersBootstrap).lastSuccessfulWatermarkUtc);
}

TEST(InboundDeltaRunner, clientDebtsPageToTheEndInsteadOfStoppingAt10000Rows) {
    RunnerRig rig;
    rig.repo->takes[R::clientDebts] = milliseconds(10);
    const QDateTime newest = stored.addDays(1);
    // 15,200 debts: thirty full pages of 500 and one of 200; the newest row is on the last page.
    rig.repo->pageFn = [&](SyncResource, qint64 n) {
        // n counts from 1, so calls 1 to 30 are full and call 31 is short. That gives 30 * 500 +
        // 200 = 15200 rows, and the short page ends the paging with no further request.
        return n <= 30 ? page(500, stored.addSecs(n)) : page(200, newest);
    };
    rig.withWatermark(R::clientDebts);
    Desc debts(R::clientDebts, SyncWritePolicy::delta);
    const InboundSyncResult result = rig.run(rig.delta, debts);
    ASSERT_TRUE(result.success());
    EXPECT_EQ(result.success()->fetched, 15200);
    EXPECT_EQ(rig.repo->callsOf(R::clientDebts), 31);
    EXPECT_EQ(rig.metadata->at(R::clientDebts).lastSuccessfulWatermarkUtc, newest);
}

// The pages of a delta run are one run to the store: one hold taken before the first page, held
// across every page and dropped when the run ends, whether it ends written, on a page that failed
// every attempt or cancelled between pages.
TEST(InboundDeltaRunner, theStoreHoldsOneRunOfPagesUntilTheRunEndsHoweverItEnds) {
    enum class End { written, failedPage, cancelled };
    for (const End end : {End::written, End::failedPage, End::cancelled}) {
        SCOPED_TRACE(static_cast<int>(end));
        RunnerRig rig;
        // Pages 1 and 2 are full and page 3 is short, which gives the written run its three pages.
        rig.repo->pageFn = [](SyncResource, qint64 n) { return page(n < 3 ? 500 : 10); };
        if (end == End::failedPage)
            rig.repo->pageFn = [](SyncResource, qint64 n) {
                if (n == 2) throw std::runtime_error("page failed");
                return page(500);
            };
        auto run = rig.start(rig.delta, Desc(R::productsDelta, SyncWritePolicy::delta));
        rig.time.advance(milliseconds(1500));  // within the second page
        EXPECT_EQ(*rig.repo->pagesHeld, 1);
        if (end == End::cancelled) rig.token->cancel();
        for (int i = 0; i < 100 && !run->done(); ++i) rig.time.advance(seconds(1));
        ASSERT_TRUE(run->done());
        EXPECT_EQ(*rig.repo->pagesHeld, 0) << "the run ended and let the hold go";
        for (const int held : rig.repo->heldAtPage) EXPECT_EQ(held, 1);
        if (end == End::written) {
            EXPECT_EQ(rig.repo->heldAtPage.size(), 3u);
        }
    }
}

TEST(InboundResourceRunner, seedsNeverReplaceAWatermark) {
    RunnerRig rig;
    const QDateTime snapshotAt(QDate(2024, 5, 1), QTime(7, 0), QTimeZone::utc());
    rig.repo->bootstraps[R::productsBootstrap] = BootstrapPersistResult{10, 10, snapshotAt};
    rig.repo->bootstraps[R::ordersBootstrap] = BootstrapPersistResult{10, 10, snapshotAt};
    // Of the two deltas, products alone has a watermark beforehand. Its bootstrap brings the newer
    // 07:00 of the snapshot, yet the delta keeps its own; the orders delta has none and is seeded
    // with 07:00. The products bootstrap still records 07:00 for itself.
    rig.withWatermark(R::productsDelta);
    EXPECT_TRUE(rig.run(rig.bootstrap, Desc(R::productsBootstrap, SyncWritePolicy::bootstrap)).success());
    EXPECT_TRUE(rig.run(rig.bootstrap, Desc(R::ordersBootstrap, SyncWritePolicy::bootstrap)).success());
    EXPECT_EQ(rig.metadata->at(R::productsDelta).lastSuccessfulWatermarkUtc, stored);
    EXPECT_EQ(rig.metadata->at(R::ordersDelta).lastSuccessfulWatermarkUtc, snapshotAt);
    EXPECT_EQ(rig.metadata->at(R::productsBootstrap).lastSuccessfulWatermarkUtc, snapshotAt);
}

TEST(InboundResourceRunner, aMissingPreconditionRecordsASkip) {
    RunnerRig rig;
    rig.withWatermark(R::ordersDelta);
    InboundSyncCursor before = rig.metadata->at(R::ordersDelta);
    before.lastError = QStringLiteral("old failure");
    rig.metadata->cursors[R::ordersDelta] = before;
    // This exception stands for a missing prerequisite, not a fault: the run is not retried,
    // becomes a skip and leaves the failure count alone, while the old error text is cleared.
    rig.repo->failures[R::ordersDelta].push_back(
        std::make_exception_ptr(InboundSyncPreconditionException(R::company, "companyId is empty")));
    const InboundSyncResult result = rig.run(rig.delta, Desc(R::ordersDelta, SyncWritePolicy::delta));
    ASSERT_TRUE(result.skipped());
    EXPECT_EQ(result.skipped()->reason, SyncSkipReason::prerequisiteMissing);
    const InboundSyncCursor& c = rig.metadata->at(R::ordersDelta);
    EXPECT_EQ(c.consecutiveFailures, 2);
    EXPECT_FALSE(c.lastError);
    EXPECT_EQ(c.lastSkipReason, SyncSkipReason::prerequisiteMissing);
    EXPECT_FALSE(c.inProgressWatermarkUtc);
    EXPECT_EQ(rig.repo->callsOf(R::ordersDelta), 1);
}

TEST(InboundResourceRunner, cancellationDuringARetryDelayLeavesTheCursorAsStarted) {
    RunnerRig rig;
    rig.withWatermark(R::company);
    rig.repo->failures[R::company].push_back(std::make_exception_ptr(std::runtime_error("boom")));
    auto p = rig.start(rig.snapshot, Desc(R::company));
    rig.time.advance(seconds(2));  // the first attempt failed at 1 s; the 2 s delay runs
    rig.token->cancel();
    // Goes past 3 s, when the second attempt would have started, so a call count of 1 shows that
    // the cancellation ended the run.
    rig.time.advance(seconds(5));
    ASSERT_TRUE(p->done());
    EXPECT_THROW(std::rethrow_exception(p->error), SyncCancelledException);
    EXPECT_EQ(rig.repo->callsOf(R::company), 1);
    const InboundSyncCursor& c = rig.metadata->at(R::company);
    // The cancelled run writes no ending to the cursor: the in-progress mark set at the start
    // stays, and neither the failure count nor the error changes.
    EXPECT_TRUE(c.inProgressWatermarkUtc);
    EXPECT_EQ(c.consecutiveFailures, 2);
    EXPECT_FALSE(c.lastError);
}
