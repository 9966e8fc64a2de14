/*
 * Checks how a pass is planned. The graph sorts the registered resources and rejects broken edges,
 * the scheduler turns graph, cursors and permissions into levels plus the skipped and not-due
 * resources, and the evaluator decides from cursors and pass results whether a resource is
 * blocked. No resource is run here: a test sets cursor ages relative to the fixed time that the
 * fake clock also starts from, then reads the plan or the blocker.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_resource_graph.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_scheduler.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "support/fake_clock.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QDateTime now(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());

QStringList names(const std::vector<SyncResource>& resources) {
    QStringList out;
    for (SyncResource r : resources) out << nameOf(r);
    return out;
}
// One string per level, so a comparison checks both which resources share a level and their order
// within it.
QStringList levelsOf(const SyncPlan& plan) {
    QStringList out;
    for (const auto& level : plan.levels) out << names(level).join(u',');
    return out;
}

// Members are built in this order because the scheduler takes the graph and the clock. Cursors
// start empty, so no resource counts as attempted until a test calls attempted().
struct Registry {
    FakeClock clock{now};
    SyncResourceGraph graph{InboundSyncResourceRegistry::build()};
    SyncScheduler scheduler{graph, clock};
    SyncCursors cursors;
    SyncPermissionSnapshot permissions;  // not loaded: every gate open

    // Takes firstLoadDone before force, the reverse of the scheduler's own order, which is why the
    // two booleans change places in the call below.
    SyncPlan plan(SyncPhase phase, bool firstLoadDone = false, bool force = false,
                  std::optional<std::set<SyncResource>> only = std::nullopt) {
        return scheduler.plan(force, firstLoadDone, cursors, only, permissions, phase);
    }
    // Without succeededOnce the cursor records an attempt but has no watermark, the state of a
    // bootstrap that still has to load. Otherwise the watermark is one day old.
    void attempted(SyncResource r, qint64 secondsAgo, qint64 failures, bool succeededOnce = true) {
        InboundSyncCursor c = InboundSyncCursor::empty(r);
        c.lastAttemptAt = now.addSecs(-secondsAgo);
        c.consecutiveFailures = failures;
        if (succeededOnce) c.lastSuccessfulWatermarkUtc = now.addDays(-1);
        cursors.insert_or_assign(r, c);
    }
};

// The loop runs through two kinds of edge: users depends on company, and company comes after
// users. The sort has to follow both kinds to find it.
std::vector<SyncResourceDescriptor> withCycle() {
    return {Desc(R::users).needs(R::company), [] {
                Desc company(R::company);
                company.d.after = {R::users};
                return company.d;
            }()};
}

}  // namespace

TEST(InboundSyncGraph, ordersTheRegistryTopologically) {
    Registry r;
    // The whole order is fixed as one string, so a registration or edge change that alters the
    // sort shows up here.
    EXPECT_EQ(names(r.graph.topologicalOrder()).join(u' '),
              "serverUtcTime configurations deviceId userSelf userPermissions users company orderPrefix categories brands "
              "suppliers productCharacteristics measurementUnits priceTags productsBootstrap customersBootstrap "
              "companyCurrencies shops companyPaymentTypes cheques applications productSettings loyaltyProgram "
              "ordersBootstrap productsDelta customersDelta cashBoxes ordersDelta clientDebts deletedProductsReconcile");
}

TEST(InboundSyncGraph, structuralErrorsNameTheFault) {
    struct Case {
        const char* name;
        std::vector<SyncResourceDescriptor> descriptors;
        const char* message;
    };
    // The messages pin the kind of fault as well: a self edge is reported by its own message and
    // not as a cycle, though it is also one.
    const Case cases[] = {
        {"cycle in registration order", withCycle(), "SyncGraphException: cycle detected among users, company"},
        {"self edge before sorting", {Desc(R::users).needs(R::users)}, "SyncGraphException: users declares a self edge via dependsOn"},
        {"edge to an unregistered resource", {Desc(R::users).needs(R::company)},
         "SyncGraphException: users declares dependsOn on unregistered company"},
        {"duplicate", {Desc(R::users), Desc(R::users)}, "SyncGraphException: duplicate descriptor for users"},
    };
    for (const auto& c : cases) {
        try {
            SyncResourceGraph graph(c.descriptors);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const SyncGraphException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    SyncResourceGraph graph({Desc(R::users)});
    // A valid graph still throws when asked for a resource it does not hold.
    EXPECT_THROW((void)graph.descriptorOf(R::company), SyncGraphException);
}

TEST(InboundSyncScheduler, firstInitialPassPlansFourLevels) {
    Registry r;
    const SyncPlan plan = r.plan(SyncPhase::initial);
    // Registry entries that are no candidates in the initial phase, such as categories and
    // productsDelta, are missing from the levels and are not listed as skipped or not due either.
    EXPECT_EQ(levelsOf(plan), QStringList({"serverUtcTime,configurations,deviceId,userSelf,userPermissions",
                                           "users,company,orderPrefix,productsBootstrap,customersBootstrap",
                                           "companyCurrencies,shops,companyPaymentTypes,cheques,applications,productSettings,"
                                           "ordersBootstrap",
                                           "cashBoxes"}));
    EXPECT_TRUE(plan.skipped.empty());
    EXPECT_TRUE(plan.notDue.empty());
}

TEST(InboundSyncScheduler, periodicPassPutsOrderPrefixFirstAndKeepsBootstrapsForAfterTheFirstLoad) {
    Registry r;
    const SyncPlan before = r.plan(SyncPhase::periodic, /*firstLoadDone=*/false);
    EXPECT_TRUE(names(before.levels.front()).contains("orderPrefix"));
    for (SyncResource b : {R::productsBootstrap, R::ordersBootstrap, R::customersBootstrap}) {
        EXPECT_TRUE(before.notDue.contains(b)) << nameOf(b).toStdString();
    }
    // After the first load a bootstrap whose watermark is gone is due again by cadence and back-off.
    r.attempted(R::productsBootstrap, 901, 0, /*succeededOnce=*/false);
    // No failures means no back-off, so the cadence alone decides: 901 s after its attempt the
    // products bootstrap is due, 899 s after its attempt the orders bootstrap is not.
    r.attempted(R::ordersBootstrap, 899, 0, /*succeededOnce=*/false);
    r.attempted(R::customersBootstrap, 5000, 0, /*succeededOnce=*/true);
    const SyncPlan after = r.plan(SyncPhase::periodic, /*firstLoadDone=*/true);
    EXPECT_FALSE(after.notDue.contains(R::productsBootstrap));
    EXPECT_TRUE(after.notDue.contains(R::ordersBootstrap));
    EXPECT_TRUE(after.notDue.contains(R::customersBootstrap));  // one-shot: it has its watermark
}

TEST(InboundSyncScheduler, permissionGatesSkipAndCarryThroughDependsOnButNotAfter) {
    Registry r;
    r.permissions = SyncPermissionSnapshot::of({"all-sales"}, false, true);
    const SyncPlan initial = r.plan(SyncPhase::initial);
    EXPECT_EQ(initial.skipped.at(R::productsBootstrap), SyncSkipReason::noPermission);
    const SyncPlan periodic = r.plan(SyncPhase::periodic, true);
    for (SyncResource gated : {R::productsBootstrap, R::categories, R::productsDelta, R::deletedProductsReconcile}) {
        ASSERT_TRUE(periodic.skipped.contains(gated)) << nameOf(gated).toStdString();
        EXPECT_EQ(periodic.skipped.at(gated), SyncSkipReason::noPermission) << nameOf(gated).toStdString();
    }
    // The same permissions, marked as not loaded, open the gates again: missing knowledge does not
    // count as a refusal.
    r.permissions.loaded = false;
    EXPECT_TRUE(r.plan(SyncPhase::periodic, true).skipped.empty());

    // A dependent of a skipped prerequisite is skipped for that; an `after` follower is not.
    FakeClock clock{now};
    Desc follower(R::brands);
    follower.d.after = {R::company};
    // company is gated and skipped. users depends on it and is skipped as prerequisiteMissing,
    // while brands merely comes after it and is still planned.
    SyncResourceGraph graph({Desc(R::company).gate(SyncGate::cashboxes()), Desc(R::users).needs(R::company), follower});
    SyncScheduler scheduler(graph, clock);
    const SyncPlan plan = scheduler.plan(false, true, {}, std::nullopt, SyncPermissionSnapshot::of({}, false, true), SyncPhase::initial);
    EXPECT_EQ(plan.skipped.at(R::company), SyncSkipReason::noPermission);
    EXPECT_EQ(plan.skipped.at(R::users), SyncSkipReason::prerequisiteMissing);
    EXPECT_EQ(names(plan.resources()), QStringList({"brands"}));
}

TEST(InboundSyncScheduler, backoffFollowsFibonacciCappedAt900Seconds) {
    // From 1 to 7 failures the wait is 30 s times 1, 2, 3, 5, 8, 13 and 21. The eighth step would
    // be 34 * 30 = 1020 s and is cut to 900, where it stays however many failures follow.
    const std::pair<qint64, qint64> table[] = {{0, 0},   {1, 30},  {2, 60},  {3, 90},  {4, 150}, {5, 240},
                                               {6, 390}, {7, 630}, {8, 900}, {9, 900}, {50, 900}};
    for (const auto& [failures, wait] : table) {
        EXPECT_EQ(SyncScheduler::backoffFor(failures).count(), wait) << failures << " failures";
    }
}

TEST(InboundSyncScheduler, dueByTheLargerOfCadenceAndBackoff) {
    struct Case {
        const char* name;
        qint64 cadence;
        qint64 secondsAgo;
        qint64 failures;
        bool due;
    };
    // A resource is due once the age of its last attempt reaches the larger wait, boundary
    // included. With cadence 300 and 7 failures that is max(300, 630) = 630, so 629 s is too early
    // and 630 s is enough. With cadence 3600 the capped back-off of 900 is the smaller one, so
    // 3599 s is too early.
    const Case cases[] = {
        {"cadence 60, 2 failures wait 60", 60, 100, 2, true},
        {"cadence 60, 3 failures wait 90", 60, 100, 3, true},
        {"cadence 60, 4 failures wait 150", 60, 100, 4, false},
        {"cadence 300, 7 failures wait 630: not yet", 300, 629, 7, false},
        {"cadence 300, 7 failures wait 630: due", 300, 630, 7, true},
        {"cadence 3600, 8 failures stays 3600", 3600, 3599, 8, false},
        {"no failures: cadence alone", 60, 59, 0, false},
    };
    for (const auto& c : cases) {
        FakeClock clock{now};
        Desc d(R::company);
        d.d.cadence = seconds(c.cadence);
        SyncResourceGraph graph({d});
        SyncScheduler scheduler(graph, clock);
        InboundSyncCursor cursor = InboundSyncCursor::empty(R::company);
        cursor.lastAttemptAt = now.addSecs(-c.secondsAgo);
        cursor.consecutiveFailures = c.failures;
        const SyncPlan plan =
            scheduler.plan(false, true, {{R::company, cursor}}, std::nullopt, SyncPermissionSnapshot{}, SyncPhase::periodic);
        EXPECT_EQ(plan.resources().size() == 1, c.due) << c.name;
        // Forced and initial passes ignore cadence and back-off.
        EXPECT_EQ(scheduler.plan(true, true, {{R::company, cursor}}, std::nullopt, {}, SyncPhase::periodic).resources().size(), 1u);
    }
}

TEST(InboundSyncScheduler, onlyNamingANonCandidatePlansNothingForIt) {
    Registry r;
    // productsDelta is no candidate in the initial phase. The set of names narrows the choice and,
    // even with force, does not add a resource to the pass.
    const SyncPlan plan = r.plan(SyncPhase::initial, false, true, std::set<SyncResource>{R::productsDelta, R::company});
    EXPECT_EQ(names(plan.resources()), QStringList({"company"}));
}

TEST(InboundSyncDependencyEvaluator, freshnessRulesInAndOutOfThePass) {
    FakeClock clock{now};
    SyncDependencyEvaluator evaluator(clock);
    // The first descriptor asks whether company ever succeeded, the second for a success no older
    // than 3600 s. The cases below run both rules against shared cursors and results.
    const SyncResourceDescriptor needsCompany = Desc(R::shops).needs(R::company);
    const SyncResourceDescriptor freshCompany = Desc(R::shops).fresh(R::company, seconds(3600));
    InboundSyncCursor succeeded = InboundSyncCursor::empty(R::company);
    // Two days old, well past 3600 s, while lastFinishedAt is 600 s ago. The recent case is not
    // blocked, so the age is measured from lastFinishedAt and not from the watermark.
    succeeded.lastSuccessfulWatermarkUtc = now.addDays(-2);
    succeeded.lastFinishedAt = now.addSecs(-600);
    const SyncCursors withCursor{{R::company, succeeded}};
    SyncResults failedInPass;
    // This failure blocks the max-age rule even though the cursor is recent, but not the
    // ever-succeeded rule, which is content with the watermark.
    failedInPass.insert_or_assign(R::company, InboundSyncResult(InboundSyncFailure{R::company, "down", 3, {}, {}}));
    SyncResults succeededInPass;
    // A success in the pass satisfies the max-age rule by itself, with no cursor at all.
    succeededInPass.insert_or_assign(R::company, InboundSyncResult(InboundSyncSuccess{R::company, now, 1, 1}));
    const std::set<SyncResource> planned{R::company, R::shops};

    struct Case {
        const char* name;
        SyncResourceDescriptor d;
        SyncCursors cursors;
        SyncResults results;
        // The resources that belong to the pass. Where company is not among them, its cursor
        // decides.
        std::set<SyncResource> planned;
        bool blocked;
    };
    SyncCursors old = withCursor;
    // One second past the 3600 s limit. The watermark stays in place, so it is the age that
    // blocks.
    old[R::company].lastFinishedAt = now.addSecs(-3601);
    const Case cases[] = {
        {"ever succeeded, not planned, has watermark", needsCompany, withCursor, {}, {R::shops}, false},
        {"ever succeeded, not planned, never succeeded", needsCompany, {}, {}, {R::shops}, true},
        {"ever succeeded, failed in pass but succeeded once", needsCompany, withCursor, failedInPass, planned, false},
        {"max age, failed in pass although recent", freshCompany, withCursor, failedInPass, planned, true},
        {"max age, succeeded in pass", freshCompany, {}, succeededInPass, planned, false},
        {"max age, not planned, recent", freshCompany, withCursor, {}, {R::shops}, false},
        {"max age, not planned, too old", freshCompany, old, {}, {R::shops}, true},
    };
    for (const auto& c : cases) {
        const auto blocker = evaluator.findBlocker(c.d, c.cursors, c.results, c.planned);
        EXPECT_EQ(blocker.has_value(), c.blocked) << c.name;
        if (blocker) {
            EXPECT_EQ(*blocker, R::company) << c.name;
        }
    }
}
