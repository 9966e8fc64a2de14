/*
 * Runs whole passes on the harness's hand-moved clock and checks when resources start, what stops
 * a pass and which progress it leaves behind. A test describes its resources with Desc, scripts
 * durations and failures in the repository, runs a pass, then reads the report, the recorded calls
 * and the last progress value. Start times are exact milliseconds, because time moves only when
 * the clock is advanced. Failures are queued per resource and used up one per attempt, so their
 * number must fit the retries of that resource.
 */
#include <gtest/gtest.h>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_transport_exception.h"
#include "inbound_engine/inbound_engine_harness.h"

using namespace marvo;
using namespace marvo::test;

namespace {

using P = SyncWritePolicy;

// The times come back in the order of the given list, not in the order of starting. A resource
// that never started gives -1, so it shows up as a plain mismatch in the comparison.
std::vector<qint64> startsOf(const ScriptedRepository& repo, std::initializer_list<SyncResource> resources) {
    std::vector<qint64> out;
    for (SyncResource r : resources) out.push_back(repo.startOf(r).value_or(-1));
    return out;
}

}  // namespace

TEST(InboundEnginePass, aLevelOfSixRunsFourAtOnceAndTheRestInRequestOrder) {
    // None of the six needs another one, so they share a level and only the pool limits them.
    InboundEngineHarness h({Desc(R::users), Desc(R::company), Desc(R::shops), Desc(R::cheques), Desc(R::brands), Desc(R::suppliers)});
    for (SyncResource r : {R::users, R::company, R::shops, R::cheques}) h.repo->takes[r] = seconds(10);
    h.repo->takes[R::brands] = seconds(5);
    // The first four end together at 10 s and free their permits at once, so both of the remaining
    // resources start at 10'000 ms.
    h.repo->takes[R::suppliers] = seconds(5);
    const SyncPassReport report = h.initial();
    EXPECT_EQ(h.repo->mostInFlight, 4);
    EXPECT_EQ(startsOf(*h.repo, {R::users, R::company, R::shops, R::cheques, R::brands, R::suppliers}),
              (std::vector<qint64>{0, 0, 0, 0, 10'000, 10'000}));
    EXPECT_EQ(report.results.size(), 6u);
    EXPECT_TRUE(report.initialSyncFinished);
    EXPECT_TRUE(h.metadata->firstLoadDone);
    EXPECT_EQ(h.progress.back().progress(), 1.0);
    EXPECT_TRUE(h.progress.back().isCompleted);
}

TEST(InboundEnginePass, resourceLockThenExclusiveLockThenPool) {
    // Three exclusive resources and four others in one level. A resource that waits for the
    // exclusive lock holds no pool permit, so three of the others start at once beside the
    // first exclusive one; the exclusive ones run one after another.
    InboundEngineHarness h({Desc(R::users).exclusive(), Desc(R::company).exclusive(), Desc(R::shops).exclusive(), Desc(R::cheques),
                            Desc(R::brands), Desc(R::suppliers), Desc(R::measurementUnits)});
    for (SyncResource r : {R::users, R::company, R::shops, R::cheques, R::brands, R::suppliers, R::measurementUnits}) {
        h.repo->takes[r] = seconds(10);
    }
    h.initial();
    // At 0 s users holds the exclusive lock, and with cheques, brands and suppliers it fills the
    // four permits, so measurementUnits waits for the pool. At 10 s company gets the lock and
    // measurementUnits a permit; shops follows at 20 s. If waiting exclusive resources held
    // permits, only one of the others could start at 0 s.
    EXPECT_EQ(startsOf(*h.repo, {R::users, R::cheques, R::brands, R::suppliers, R::measurementUnits, R::company, R::shops}),
              (std::vector<qint64>{0, 0, 0, 0, 10'000, 10'000, 20'000}));
    EXPECT_EQ(h.repo->mostInFlight, 4);
}

TEST(InboundEnginePass, aSuccessfulBootstrapBringsItsDeltaInTheSamePass) {
    InboundEngineHarness h({Desc(R::productsBootstrap, P::bootstrap), Desc(R::productsDelta, P::delta).needs(R::productsBootstrap)});
    const QDateTime snapshotAt(QDate(2024, 5, 1), QTime(7, 59), QTimeZone::utc());
    h.repo->bootstraps[R::productsBootstrap] = BootstrapPersistResult{100, 100, snapshotAt};
    // The long wait gives the engine a reason to publish progress with isAwaitingServer, which is
    // looked up below.
    h.repo->awaitServer[R::productsBootstrap] = seconds(30);
    const SyncPassReport report = h.initial();
    ASSERT_TRUE(report.results.contains(R::productsDelta));
    EXPECT_TRUE(report.results.at(R::productsDelta).success());
    // The delta has to come after the bootstrap, because its starting point is taken from the
    // snapshot time that the bootstrap returned.
    EXPECT_EQ(h.repo->calls, QStringList({"bootstrap:productsBootstrap", "page1:productsDelta"}));
    // 07:59:00 less 900 s gives 07:44:00.
    EXPECT_EQ(h.repo->sinces.front(), snapshotAt.addSecs(-900));  // the seed, less the overlap
    // The total grew by the chained delta; while the cache was being built the bar said so.
    const auto awaiting = std::find_if(h.progress.begin(), h.progress.end(), [](const auto& p) { return p.isAwaitingServer; });
    ASSERT_NE(awaiting, h.progress.end());
    EXPECT_EQ(awaiting->currentRequest, "SYNC_OP_PRODUCTS_BOOTSTRAP");
    // The delta is not counted yet at this point; it joins the total only when the bootstrap has
    // succeeded.
    EXPECT_EQ(awaiting->totalRequests, 1);
    EXPECT_EQ(h.progress.back().totalRequests, 1);  // the end-of-pass progress counts the planned resources
    // The total of 2 is a passing value between the first 1 and the last 1, so the whole history
    // is searched for it.
    EXPECT_TRUE(std::any_of(h.progress.begin(), h.progress.end(), [](const auto& p) { return p.totalRequests == 2; }));
}

TEST(InboundEnginePass, aRequiredFailureStopsLaterLevelsAndAnOptionalOneDoesNot) {
    InboundEngineHarness h({Desc(R::users), Desc(R::company), Desc(R::shops).needs(R::company), Desc(R::cashBoxes).needs(R::shops)});
    // Three failures use up the attempts of company: the first try and two retries. With one
    // failure fewer the last attempt would succeed and the pass would go on.
    for (int i = 0; i < 3; ++i) {
        h.repo->failures[R::company].push_back(std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::server, 503)));
    }
    const SyncPassReport report = h.initial();
    EXPECT_FALSE(report.initialSyncFinished);
    EXPECT_FALSE(h.metadata->firstLoadDone);
    // shops is absent from the report and not listed as blocked, because its level was never
    // reached.
    EXPECT_FALSE(report.results.contains(R::shops));
    EXPECT_EQ(h.repo->callsOf(R::shops), 0);
    const InboundSyncProgress& end = h.progress.back();
    EXPECT_EQ(end.errorMessage, "SYNC_OP_COMPANY");
    EXPECT_EQ(end.currentRequestUrl, "/v1/company");
    EXPECT_EQ(end.retryAttempts, 3);
    EXPECT_EQ(end.errorDetails, "InboundSyncTransportException: server (HTTP 503)");
    EXPECT_EQ(end.failureReason, InboundSyncFailureReasonEntity(InboundSyncServerErrorReason{503}));

    // The same failure of a resource the first load does not need lets the pass go on; the
    // required resource that needs it is blocked by it.
    InboundEngineHarness optional({Desc(R::users), Desc(R::company).optional().retries(0), Desc(R::shops).needs(R::users)});
    // With retries(0) a single queued failure is enough to make the resource fail.
    optional.repo->failures[R::company].push_back(std::make_exception_ptr(std::runtime_error("down")));
    // A periodic pass publishes no progress, so this half can only be checked through the report.
    const SyncPassReport goesOn = optional.periodic();
    EXPECT_TRUE(goesOn.results.at(R::company).failure());
    // shops depends on users, which succeeded, so the failure of company does not reach it.
    EXPECT_TRUE(goesOn.results.at(R::shops).success());
}

TEST(InboundEnginePass, anUnfinishedRequiredResourceIsShownBlockedOrStaleByItsPrerequisite) {
    struct Case {
        const char* name;
        std::optional<qint64> companyFinishedSecondsAgo;  // none: never succeeded
        InboundSyncFailureReasonEntity reason;
    };
    const Case cases[] = {
        {"prerequisite never succeeded", std::nullopt, InboundSyncBlockedReason{"SYNC_OP_COMPANY"}},
        {"prerequisite succeeded but too long ago", 7200, InboundSyncStaleReason{"SYNC_OP_COMPANY"}},
    };
    for (const auto& c : cases) {
        // company is optional and therefore not run by the initial pass. Only the success recorded
        // beforehand, if there is one, can satisfy shops.
        InboundEngineHarness h({Desc(R::company).optional(), Desc(R::shops).fresh(R::company, seconds(3600))});
        if (c.companyFinishedSecondsAgo) {
            // The success lies 7200 s back, twice the 3600 s that shops accepts, so the
            // prerequisite is known but stale.
            h.succeeded(R::company, h.time.clock().nowUtc().addSecs(-*c.companyFinishedSecondsAgo));
        }
        const SyncPassReport report = h.initial();
        // The report says blocked in both cases; only the failure reason in the progress tells a
        // missing prerequisite from a stale one.
        ASSERT_TRUE(report.results.at(R::shops).blocked()) << c.name;
        const InboundSyncProgress& end = h.progress.back();
        EXPECT_EQ(end.failureReason, c.reason) << c.name;
        EXPECT_EQ(end.errorMessage, "SYNC_OP_SHOPS") << c.name;
        EXPECT_EQ(end.errorDetails, "blocked by company") << c.name;
        EXPECT_EQ(h.repo->callsOf(R::shops), 0) << c.name;
    }
}

TEST(InboundEnginePass, theEndOfPassNamesTheRootOfAChainOfBlockedResources) {
    // cheques waits for cashBoxes, cashBoxes for shops, shops for company, which has never been
    // loaded and is no part of the first load. The cashier is shown where the chain starts.
    InboundEngineHarness h({Desc(R::cheques).needs(R::cashBoxes), Desc(R::cashBoxes).needs(R::shops), Desc(R::shops).needs(R::company),
                            Desc(R::company).optional()});
    const SyncPassReport report = h.initial();
    // Each result names only its direct blocker, so the start of the chain has to be found by
    // following blockedBy from one result to the next.
    EXPECT_EQ(report.results.at(R::cheques).blocked()->blockedBy, R::cashBoxes);
    EXPECT_EQ(report.results.at(R::cashBoxes).blocked()->blockedBy, R::shops);
    const InboundSyncProgress& end = h.progress.back();
    // From cheques the path goes over cashBoxes to shops. It ends there, because company took no
    // part in the pass and has no result to follow.
    EXPECT_EQ(end.errorMessage, "SYNC_OP_SHOPS");
    EXPECT_EQ(end.failureReason, InboundSyncFailureReasonEntity(InboundSyncBlockedReason{"SYNC_OP_COMPANY"}));
    // The details belong to cheques, where the walk began, while the message and the reason belong
    // to its end.
    EXPECT_EQ(end.errorDetails, "blocked by cashBoxes");
    EXPECT_EQ(end.retryAttempts, 0);
    EXPECT_TRUE(h.repo->calls.isEmpty());
}

TEST(InboundEnginePass, aTimeoutWhileOfflineIsShownAsOffline) {
    for (const bool onlineAtTheEnd : {true, false}) {
        InboundEngineHarness h({Desc(R::company).retries(0)});
        h.repo->failures[R::company].push_back(
            std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::timeout, std::nullopt)));
        h.repo->takes[R::company] = seconds(5);
        // The pass is started without being driven to its end, so that connectivity can change
        // while the 5 s request is still running.
        auto pass = pending(h.engine->runInitialSync(false));
        h.time.advance(seconds(2));
        // The change comes 2 s into the run. The same timeout is then shown as offline or as
        // timeout, depending on the connection after the failure and not at the start.
        h.connectivity->online = onlineAtTheEnd;
        h.finish(pass);
        EXPECT_EQ(h.progress.back().failureReason,
                  kindReason(onlineAtTheEnd ? InboundSyncFailureKind::timeout : InboundSyncFailureKind::offline));
        EXPECT_EQ(h.progress.back().errorMessage, "SYNC_OP_COMPANY");
    }
}

TEST(InboundEnginePass, anOfflinePassReadsAndWritesNothing) {
    InboundEngineHarness h({Desc(R::company)});
    h.connectivity->online = false;
    const SyncPassReport report = h.initial();
    EXPECT_TRUE(report.offline);
    EXPECT_TRUE(report.results.empty());
    // An offline pass still takes a number from the pass counter.
    EXPECT_EQ(report.passId, "pass-1");
    // No read at all means that the connection is checked before the cursors are loaded.
    EXPECT_EQ(h.metadata->reads, 0);
    EXPECT_EQ(h.metadata->writes, 0);
    EXPECT_EQ(h.progress.back().errorMessage, "NO_INTERNET_CONNECTION");
    EXPECT_EQ(h.progress.back().failureReason, kindReason(InboundSyncFailureKind::offline));
}

TEST(InboundEnginePass, aPassFailingAsAWholeGivesTheEmptyReportAndTheCrashProgress) {
    InboundEngineHarness h({Desc(R::company)});
    // Reading the cursors fails before any resource runs, so the error belongs to the pass and not
    // to one resource.
    h.metadata->failReadAll = true;
    const SyncPassReport report = h.initial();
    // pass-0 marks the empty report; the first numbered pass is pass-1.
    EXPECT_EQ(report.passId, "pass-0");
    EXPECT_TRUE(report.results.empty());
    EXPECT_EQ(h.progress.back().failureReason, kindReason(InboundSyncFailureKind::internal));
    EXPECT_EQ(h.progress.back().errorDetails, "the cursor table is locked");
    // The empty report is still delivered, so a listener hears of a failed pass too.
    EXPECT_EQ(h.reports.size(), 1u);
}

TEST(InboundEnginePass, aRetryRunsWhatFailedOrNeverRanWithItsDependentsForced) {
    InboundEngineHarness h({Desc(R::users), Desc(R::company), Desc(R::shops).needs(R::company), Desc(R::brands).optional().needs(R::company)});
    for (int i = 0; i < 3; ++i) h.repo->failures[R::company].push_back(std::make_exception_ptr(std::runtime_error("down")));
    h.initial();
    // Forgets the calls of the first pass, so that the next check sees only what the retry ran.
    h.repo->calls.clear();
    const SyncPassReport retry = h.initial(/*retry=*/true);
    EXPECT_EQ(h.repo->calls, QStringList({"snapshot:company", "snapshot:shops"}));  // not users; brands is no initial candidate
    EXPECT_TRUE(retry.initialSyncFinished);
    EXPECT_TRUE(h.progress.back().isCompleted);

    // After a report with every required resource done, a retry is a forced pass over all of them.
    h.time.advance(seconds(120));
    h.initial();
    h.repo->calls.clear();
    h.initial(true);
    // The three are users, company and shops. brands is optional and stays out even of a forced
    // initial pass.
    EXPECT_EQ(h.repo->calls.size(), 3);
}

TEST(InboundEnginePass, periodicPassesPublishNoProgress) {
    InboundEngineHarness h({Desc(R::company)});
    h.periodic();
    EXPECT_TRUE(h.progress.empty());
    EXPECT_EQ(h.engine->currentProgress(), InboundSyncProgress{});
    h.initial();
    // The initial pass does publish progress, so its count is the base: the periodic pass and the
    // on-demand run after it must add nothing.
    const std::size_t afterInitial = h.progress.size();
    h.time.advance(seconds(120));
    h.periodic();
    auto onDemand = pending(h.engine->runResource(R::company));
    h.finish(onDemand);
    EXPECT_EQ(h.progress.size(), afterInitial);
    // Two periodic passes and one initial pass make three reports; the on-demand run adds none.
    EXPECT_EQ(h.reports.size(), 3u);
}
