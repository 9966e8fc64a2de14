/*
 * Checks when the engine starts work by itself and how requests that overlap share it, from the
 * timer and connectivity changes to on-demand runs and disposal. Calls are mostly started with
 * pending and the clock is then moved by hand, so a test can look at the engine in the middle of a
 * run. Pass numbers and start times show whether a request joined a run, waited for it or started
 * its own. The last test puts a real cursor store under the engine and so has to wait for real
 * work as well as move the clock.
 */
#include <gtest/gtest.h>

#include "database/database_test_support.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {
// Writes each report as id and phase, such as pass-1/periodic, so one comparison checks the
// number, order and kind of the passes.
QStringList idsOf(const std::vector<SyncPassReport>& reports) {
    QStringList out;
    for (const auto& r : reports) out << r.passId + u'/' + QString::fromLatin1(enumName(r.phase));
    return out;
}
}  // namespace

TEST(InboundEngineSchedule, startRunsNoPassThenTicksEvery15SecondsAndTicksJoinARunningPass) {
    InboundEngineHarness h({Desc(R::company)});
    // The run is longer than two tick intervals, so that ticks fall inside it.
    h.repo->takes[R::company] = seconds(40);
    auto started = pendingVoid(h.engine->start());
    ASSERT_TRUE(started->done());
    h.time.advance(seconds(14));
    EXPECT_TRUE(h.reports.empty());
    h.time.advance(seconds(1));  // 15 s: the first pass starts
    EXPECT_TRUE(h.engine->isPassRunning());
    h.time.advance(seconds(40));  // ticks at 30 s and 45 s joined it; it ends at 55 s
    EXPECT_EQ(idsOf(h.reports), QStringList({"pass-1/periodic"}));
    EXPECT_EQ(h.repo->callsOf(R::company), 1);
    h.time.advance(seconds(5));  // 60 s: the next tick, nothing due yet
    EXPECT_EQ(idsOf(h.reports), QStringList({"pass-1/periodic", "pass-2/periodic"}));
    // A pass with nothing due still delivers a report, only without results.
    EXPECT_TRUE(h.reports.back().results.empty());
}

TEST(InboundEngineSchedule, connectivityComingBackRequestsAPass) {
    InboundEngineHarness h({Desc(R::company)});
    auto started = pendingVoid(h.engine->start());
    h.connectivity->set(false);
    EXPECT_TRUE(h.reports.empty());
    h.connectivity->set(true);
    // Two seconds are well short of the first tick at 15 s, so this pass can only come from the
    // connection's return.
    h.time.advance(seconds(2));
    EXPECT_EQ(idsOf(h.reports), QStringList({"pass-1/periodic"}));
    EXPECT_EQ(h.repo->callsOf(R::company), 1);
}

TEST(InboundEngineSchedule, requestsJoinOrChainAccordingToThePhaseInFlight) {
    InboundEngineHarness h({Desc(R::company)});
    h.repo->takes[R::company] = seconds(10);
    // A periodic request while an initial pass runs answers with the initial pass's report.
    auto initial = pending(h.engine->runInitialSync(false));
    auto initialAgain = pending(h.engine->runInitialSync(true));  // joins; its force is dropped
    auto periodic = pending(h.engine->runPeriodicPass());
    // Driving the last request to its end also finishes the other two, as the three share one
    // pass.
    h.finish(periodic);
    ASSERT_TRUE(initial->done() && initialAgain->done());
    // Every request that joined gets the whole report, not only the first one to be resumed.
    EXPECT_EQ(periodic->value->passId, "pass-1");
    EXPECT_EQ(initialAgain->value->passId, "pass-1");
    EXPECT_EQ(initial->value->results.size(), 1u);
    EXPECT_EQ(initialAgain->value->results.size(), 1u);
    // The phase tells that the periodic request received the initial pass's report and did not run
    // a pass of its own.
    EXPECT_EQ(periodic->value->phase, SyncPhase::initial);

    // An initial request while a periodic pass runs waits for it, then runs its own pass.
    h.time.advance(seconds(120));
    auto background = pending(h.engine->runPeriodicPass());
    auto chained = pending(h.engine->runInitialSync(false));
    h.finish(chained);
    ASSERT_TRUE(background->done());
    // An error of the background pass is thrown here, which shows its cause before the missing
    // value is read.
    if (background->error) std::rethrow_exception(background->error);
    EXPECT_EQ(background->value->passId, "pass-2");
    EXPECT_EQ(chained->value->passId, "pass-3");
    EXPECT_EQ(chained->value->phase, SyncPhase::initial);
    // The first pass ends at 10 s and another 120 s go by, so the background run starts at 130 s.
    // It takes 10 s, and the chained pass starts right at its end, at 140 s.
    EXPECT_EQ(h.repo->startOf(R::company, 1), 130'000);
    EXPECT_EQ(h.repo->startOf(R::company, 2), 140'000);
}

TEST(InboundEngineSchedule, onDemandRunsGoBesideAPassAndWaitOnlyForTheirOwnResource) {
    // Only company belongs to the initial pass. shops and cheques are optional, which leaves them
    // free for the on-demand requests.
    InboundEngineHarness h({Desc(R::company), Desc(R::shops).optional(), Desc(R::cheques).optional()});
    h.repo->takes[R::company] = seconds(10);
    h.repo->takes[R::shops] = seconds(3);
    auto pass = pending(h.engine->runInitialSync(false));
    h.time.advance(seconds(2));
    auto sameResource = pending(h.engine->runResource(R::company));
    auto otherResource = pending(h.engine->runResource(R::shops));
    auto twice = pending(h.engine->runResource(R::shops, true));
    EXPECT_EQ(h.repo->startOf(R::shops), 2000);  // beside the pass at once
    h.finish(sameResource);
    ASSERT_TRUE(pass->done());
    EXPECT_EQ(h.repo->startOf(R::company, 1), 10'000);  // after the pass's own run of company
    EXPECT_EQ(h.repo->callsOf(R::shops), 1);  // the second request shared the first one's run
    EXPECT_TRUE(twice->value->success());
    // Pass ids and on-demand ids share one counter.
    EXPECT_EQ(pass->value->passId, "pass-1");
    // The pass took number 1, the company request 2 and the first shops request 3. The shared
    // second request took none, so the next pass is number 4.
    EXPECT_EQ(h.metadata->at(R::shops).lastPassId, "on-demand-3");
    EXPECT_EQ(h.metadata->at(R::company).lastPassId, "on-demand-2");
    EXPECT_EQ(h.periodic().passId, "pass-4");

    h.connectivity->online = false;
    const int before = h.repo->callsOf(R::cheques);
    auto offline = pending(h.engine->runResource(R::cheques));
    ASSERT_TRUE(offline->done());
    // Offline, an on-demand run answers at once and names the resource itself as the blocker.
    EXPECT_EQ(offline->value->blocked()->blockedBy, R::cheques);
    EXPECT_EQ(h.repo->callsOf(R::cheques), before);
}

TEST(InboundEngineSchedule, anAbandonedTimedOutAttemptKeepsItsResourceBlockedUntilItEnds) {
    InboundEngineHarness h({Desc(R::company).timeout(seconds(300))});
    // The attempt outlives its time limit by 100 s. The pass ends at 300 s, but the call in the
    // repository goes on until 400 s.
    h.repo->takes[R::company] = seconds(400);
    auto first = pending(h.engine->runInitialSync(false));
    h.time.advance(seconds(300));
    ASSERT_TRUE(first->done());
    EXPECT_TRUE(first->value->results.at(R::company).failure());
    EXPECT_EQ(h.progress.back().failureReason, kindReason(InboundSyncFailureKind::timeout));

    h.time.advance(seconds(10));
    // At 310 s the old attempt still holds the resource. Even a forced run is blocked, so two
    // attempts never write the same resource at once.
    const SyncPassReport whileRunning = h.initial(true);
    ASSERT_TRUE(whileRunning.results.at(R::company).blocked());
    EXPECT_EQ(h.progress.back().failureReason, kindReason(InboundSyncFailureKind::stillRunning));
    EXPECT_EQ(h.repo->callsOf(R::company), 1);

    h.time.advance(seconds(90));  // the attempt of the first pass ends at 400 s
    // Set only now, for the next call; the attempt already under way keeps its 400 s.
    h.repo->takes[R::company] = seconds(1);
    EXPECT_TRUE(h.initial(true).initialSyncFinished);
    EXPECT_EQ(h.repo->callsOf(R::company), 2);
}

TEST(InboundEngineDispose, waitsForEveryRunBeforeClearingTheMetadata) {
    InboundEngineHarness h({Desc(R::company), Desc(R::shops)});
    h.repo->takes[R::company] = seconds(30);
    h.repo->takes[R::shops] = seconds(400);  // times out at 300 s, then runs on abandoned
    auto pass = pending(h.engine->runInitialSync(false));
    h.time.advance(seconds(301));
    ASSERT_TRUE(pass->done());
    // Starts at 301 s and takes 30 s, so it is still running when dispose is called at 311 s.
    auto onDemand = pending(h.engine->runResource(R::company));
    h.time.advance(seconds(10));
    std::vector<bool> writesAfterClear;
    // Notes for each cursor write whether the metadata had already been cleared. A write after the
    // clear would bring data of the ended session back.
    h.metadata->onWrite = [&](const InboundSyncCursor&) { writesAfterClear.push_back(h.metadata->clears > 0); };
    auto disposed = pendingVoid(h.engine->dispose());
    h.time.advance(seconds(20));  // the on-demand run's answer arrives at 331 s and is dropped
    // The on-demand run is over at 331 s, but the abandoned shops attempt is not, so disposal has
    // to go on waiting and nothing may be cleared yet.
    EXPECT_FALSE(disposed->done());
    EXPECT_EQ(h.metadata->clears, 0);
    h.time.advance(seconds(70));  // the abandoned attempt ends at 400 s
    ASSERT_TRUE(disposed->done());
    EXPECT_EQ(h.metadata->clears, 1);
    EXPECT_TRUE(h.metadata->cursors.empty());
    EXPECT_FALSE(h.metadata->firstLoadDone);
    EXPECT_TRUE(std::none_of(writesAfterClear.begin(), writesAfterClear.end(), [](bool after) { return after; }));
    EXPECT_TRUE(onDemand->done());
    // After disposal nothing starts work.
    EXPECT_EQ(h.initial().passId, h.reports.back().passId);
    auto late = pending(h.engine->runResource(R::company));
    EXPECT_EQ(late->value->skipped()->reason, SyncSkipReason::prerequisiteMissing);
    const int calls = h.repo->calls.size();
    h.time.advance(seconds(60));
    EXPECT_EQ(h.repo->calls.size(), calls);
}

TEST(InboundEngineDispose, aRealCursorStoreHoldsNoCursorAndNoFirstLoadAfterDispose) {
    // Declared before the store and the harness, so it is destroyed after them.
    TempDatabase t;
    FakeClock storeClock;
    auto store = std::make_shared<SyncMetadataRepositoryImpl>(t.db->dao<SyncMetadataDao>(), storeClock);
    InboundEngineHarness h({Desc(R::company)}, store);
    auto pass = pending(h.engine->runInitialSync(false));
    // The engine waits on the fake clock while the store does real work, so each turn moves one
    // and gives the other a moment. The limit of 100 turns makes a stuck pass fail the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 100 && !pass->done(); ++i) {
        h.time.advance(seconds(1));
        waitUntil([&] { return pass->done(); }, 20);
    }
    ASSERT_TRUE(pass->done());
    EXPECT_TRUE(pass->value->initialSyncFinished);
    // Shows that the flag was really stored. Without this check, finding it unset after dispose
    // would say nothing.
    EXPECT_TRUE(runSync(store->readInitialSyncCompleted()));
    auto disposed = pendingVoid(h.engine->dispose());
    waitUntil([&] { return disposed->done(); });
    ASSERT_TRUE(disposed->done());
    EXPECT_TRUE(runSync(store->readAll()).empty());
    EXPECT_FALSE(runSync(store->readInitialSyncCompleted()));
}
