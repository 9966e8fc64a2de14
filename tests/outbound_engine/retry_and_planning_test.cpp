/*
 * Checks the retry policy, the dependency evaluator and the scheduler of the outbound queue as
 * plain functions of their input: no database, network or real clock takes part. Small builders
 * make operations that start out equal, and each test changes just the fields its case depends on.
 * The current time is passed in as an argument and the jitter comes from scripted draws, so delays
 * can be compared to the millisecond. The retry tests feed a failure or success in and read the
 * changed operation that comes back. The planning tests look at cycles, block reasons, send order
 * and batches.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "features/sync_engine/outbound_sync/domain/services/outbound_dependency_planner.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_retry_policy.h"
#include "support/fake_random.h"

using namespace marvo;
using namespace marvo::test;

namespace retry_and_planning_test {
using std::chrono::milliseconds;
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

// A fixed instant in UTC, so sums on it don't depend on the time zone or daylight saving of the
// machine that runs the tests.
const QDateTime t0 = QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());

// Operations built here share the company and both timestamps. Two of them therefore tie on age
// until a test sets createdAtUtc, which the ordering tests use to reach the tie-break by id. The
// entity id is derived from the operation id, so different operations also concern different
// entities.
OutboundOperation op(const QString& id, Kind kind = Kind::orderCreate, Status status = Status::pending,
                     std::vector<OutboundDependency> deps = {}) {
    OutboundOperation o;
    o.operationId = id;
    o.entityId = QStringLiteral("e-") + id;
    o.kind = kind;
    o.status = status;
    o.dependencies = std::move(deps);
    o.companyId = QStringLiteral("company-1");
    o.createdAtUtc = t0;
    o.updatedAtUtc = t0;
    return o;
}
// Carries no wait asked for by the server, so the delay comes from the schedule unless a test sets
// retryAfter afterwards. The code 500 is the same for each class: the class alone makes the
// outcomes differ.
OutboundError failure(OutboundFailureClass c) {
    return OutboundError{c, QStringLiteral("500"), QStringLiteral("refused"), std::nullopt, std::nullopt};
}
// Waits for one operation to succeed, looked up by operation id, whereas product() below waits for
// an entity to exist, whichever operation brings it about.
OutboundDependency after(const QString& id) { return OperationSucceededDependency{id}; }
OutboundDependency product(const QString& id) { return EntityExistsDependency{OutboundEntityType::product, id}; }

// Attempt number -> the band the delay falls in, at the lowest and highest draw of the jitter.
TEST(OutboundRetryScheduleTest, EveryAttemptFallsInItsBandAndNeverPastTheHorizon) {
    struct Row {
        qint64 attempt;
        qint64 lowMs;
        qint64 baseMs;
        qint64 highMs;
    };
    // The rows sit on both sides of the steps in the schedule: attempt 20 still has a base of one
    // minute and 21 has five, 50 has five and 51 has fifteen. The outer columns are the base less
    // and plus 20 %, for example 45,000 x 0.8 = 36,000 and 45,000 x 1.2 = 54,000 for attempt 3.
    const Row rows[] = {
        {1, 4'000, 5'000, 6'000},          {2, 12'000, 15'000, 18'000},       {3, 36'000, 45'000, 54'000},
        {4, 48'000, 60'000, 72'000},       {20, 48'000, 60'000, 72'000},      {21, 240'000, 300'000, 360'000},
        {25, 240'000, 300'000, 360'000},   {50, 240'000, 300'000, 360'000},
        // from the 51st on the +20 % band would lie past the horizon: it is cut there
        {51, 720'000, 900'000, 900'000},   {60, 720'000, 900'000, 900'000},   {500, 720'000, 900'000, 900'000},
    };
    for (const auto& row : rows) {
        // One draw is used per call, so the three expectations below must stay in this order. 0.0
        // gives 0.8 of the base, 0.5 the base itself, and the last draw just under 1.2 of it. For
        // attempt 1 that is 5,999.9999998 ms, which has to be rounded, not truncated, to give
        // 6,000.
        ScriptedRandom draws({0.0, 0.5, 0.9999999999});
        OutboundRetryPolicy policy(draws);
        EXPECT_EQ(policy.delayFor(row.attempt).count(), row.lowMs) << "attempt " << row.attempt;
        EXPECT_EQ(policy.delayFor(row.attempt).count(), row.baseMs) << "attempt " << row.attempt;
        EXPECT_EQ(policy.delayFor(row.attempt).count(), row.highMs) << "attempt " << row.attempt;
    }
}

TEST(OutboundRetryScheduleTest, AFailureFarIntoTheScheduleIsNotDueAtOnce) {
    // The highest draw is the critical one: 900,000 x 1.2 = 1,080,000 ms would lie past the
    // horizon, and isDue takes a time that far ahead for a skewed clock and answers true. Without
    // the cut to 900,000 the operation would be retried at once, over and over.
    ScriptedRandom highest({0.9999999999});
    OutboundRetryPolicy policy(highest);
    auto o = op(QStringLiteral("a"));
    o.backoffAttempt = 59;  // the 60th failure
    const auto next = policy.applyFailure(failure(OutboundFailureClass::retryable), t0, o);
    ASSERT_TRUE(next.nextAttemptAtUtc);
    EXPECT_EQ(t0.msecsTo(*next.nextAttemptAtUtc), 900'000);
    EXPECT_FALSE(policy.isDue(next, t0));
    // The limit is inclusive: one second early is not due, exactly 900 seconds is.
    EXPECT_FALSE(policy.isDue(next, t0.addSecs(899)));
    EXPECT_TRUE(policy.isDue(next, t0.addSecs(900)));
}

TEST(OutboundRetryScheduleTest, ServerRetryAfterReplacesTheScheduleUpToTheHorizon) {
    ScriptedRandom r({0.0});
    OutboundRetryPolicy policy(r);
    // Two hours are cut to the horizon of 15 minutes, for the same reason as the schedule: a later
    // time would count as skewed and be due immediately. The 30 seconds on the next line pass
    // through without jitter, though the draw is the lowest.
    EXPECT_EQ(policy.delayFor(1, milliseconds(7'200'000)).count(), 900'000);
    EXPECT_EQ(policy.delayFor(1, milliseconds(30'000)).count(), 30'000);
    EXPECT_EQ(policy.delayFor(1, milliseconds(0)).count(), 4'000);  // zero is no answer: the schedule
}

TEST(OutboundRetryScheduleTest, IsDueAcceptsMissingPastAndSkewedTimes) {
    ScriptedRandom r({0.5});
    OutboundRetryPolicy policy(r);
    auto o = op(QStringLiteral("a"));
    // No next attempt is recorded yet, as for a newly queued operation, and that means due now.
    EXPECT_TRUE(policy.isDue(o, t0));
    o.nextAttemptAtUtc = t0;
    EXPECT_TRUE(policy.isDue(o, t0));
    o.nextAttemptAtUtc = t0.addSecs(10);
    EXPECT_FALSE(policy.isDue(o, t0));
    o.nextAttemptAtUtc = t0.addSecs(901);  // a next attempt no schedule can give: a skewed clock
    EXPECT_TRUE(policy.isDue(o, t0));
}

// Each row starts from the same running operation with two attempts and a backoff of one, so the
// expected 3 and 2 mean counted once, and 2 and 1 mean left alone.
TEST(OutboundRetryScheduleTest, EachFailureClassLeavesTheOperationInItsState) {
    struct Row {
        OutboundFailureClass cls;
        Status status;
        qint64 attempts;
        qint64 backoff;
        bool nextAttempt;
        std::optional<QString> code;
    };
    const Row rows[] = {
        {OutboundFailureClass::retryable, Status::retryWait, 3, 2, true, QStringLiteral("500")},
        {OutboundFailureClass::unknownOutcome, Status::retryWait, 3, 2, true, QStringLiteral("500")},
        {OutboundFailureClass::terminal, Status::failedPermanent, 3, 2, false, QStringLiteral("500")},
        // offline: nothing counted, the last error kept, no next attempt: it waits for the connection
        {OutboundFailureClass::offline, Status::pending, 2, 1, false, QStringLiteral("old")},
    };
    ScriptedRandom r({0.5});
    OutboundRetryPolicy policy(r);
    for (const auto& row : rows) {
        auto o = op(QStringLiteral("a"), Kind::orderCreate, Status::running);
        o.attemptCount = 2;
        o.backoffAttempt = 1;
        o.lastErrorCode = QStringLiteral("old");
        // The start of the failure streak lies before this failure and must survive it. Were it
        // moved to the time of the newest failure, the length of the streak could no longer be
        // told.
        o.onlineFailureSinceUtc = t0.addSecs(-60);
        o.leaseOwner = QStringLiteral("outbound-1");
        o.leaseUntilUtc = t0.addSecs(100);
        const auto next = policy.applyFailure(failure(row.cls), t0, o);
        SCOPED_TRACE(enumName(row.cls));
        EXPECT_EQ(next.status, row.status);
        EXPECT_EQ(next.attemptCount, row.attempts);
        EXPECT_EQ(next.backoffAttempt, row.backoff);
        EXPECT_EQ(next.nextAttemptAtUtc.has_value(), row.nextAttempt);
        EXPECT_EQ(next.lastErrorCode, row.code);
        // The lease goes with each outcome, offline included; otherwise an operation that is no
        // longer running would still look held by a worker.
        EXPECT_FALSE(next.leaseOwner);
        if (row.cls != OutboundFailureClass::offline) {
            EXPECT_EQ(next.onlineFailureSinceUtc, t0.addSecs(-60));
        }
    }
    // Success ends the streak: the backoff returns to zero and the start of the failures is
    // cleared, so a later failure would not be measured from this one.
    auto o = op(QStringLiteral("a"), Kind::orderCreate, Status::running);
    o.onlineFailureSinceUtc = t0;
    o.backoffAttempt = 4;
    const auto done = policy.applySuccess(t0, o);
    EXPECT_EQ(done.status, Status::succeeded);
    EXPECT_FALSE(done.onlineFailureSinceUtc);
    EXPECT_EQ(done.backoffAttempt, 0);
}

// An attempt whose answer was lost may have been carried out; a passing refusal of a later attempt
// (too many requests, a server error of the back office's own) says nothing about it, so the
// record that the next attempt must settle it first stays. A definite verdict replaces it.
TEST(OutboundRetryScheduleTest, APassingRefusalKeepsTheRecordThatAnEarlierAttemptMayHaveLanded) {
    using Class = OutboundFailureClass;
    struct Row {
        const char* name;
        qint64 attempts;
        std::optional<Class> before;
        Class failure;
        Class recorded;
    };
    // The first and fourth rows both have no earlier class and differ in the attempt count alone.
    // Zero attempts means nothing was sent, so the refusal is recorded as it is. One attempt
    // without a recorded result means it was broken off and may have landed, so the outcome is
    // recorded as unknown.
    const Row rows[] = {
        {"a first attempt", 0, std::nullopt, Class::retryable, Class::retryable},
        {"after a passing refusal", 1, Class::retryable, Class::retryable, Class::retryable},
        {"after a lost answer", 1, Class::unknownOutcome, Class::retryable, Class::unknownOutcome},
        {"after an attempt the program stopped in", 1, std::nullopt, Class::retryable, Class::unknownOutcome},
        {"after a lost answer, the back office's refusal", 1, Class::unknownOutcome, Class::terminal, Class::terminal},
    };
    ScriptedRandom r({0.5});
    OutboundRetryPolicy policy(r);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto o = op(QStringLiteral("a"), Kind::customerCreate, Status::running);
        o.attemptCount = row.attempts;
        o.backoffAttempt = row.attempts;
        o.lastFailureClass = row.before;
        OutboundError busy = failure(row.failure);
        // A wait named by the server is used without jitter, which lets the next attempt be
        // compared exactly below.
        busy.retryAfter = milliseconds(30'000);
        const auto next = policy.applyFailure(busy, t0, o);
        EXPECT_EQ(next.lastFailureClass, row.recorded);
        // The error code is that of the newest failure even where the class is kept from an
        // earlier one, so the two fields can describe different attempts.
        EXPECT_EQ(next.lastErrorCode, QStringLiteral("500"));
        EXPECT_EQ(next.earlierAttemptMayHaveLanded(), row.recorded == Class::unknownOutcome);
        if (row.failure == Class::retryable) {
            EXPECT_EQ(next.nextAttemptAtUtc, t0.addMSecs(30'000));
        }
    }
}

TEST(OutboundRetryScheduleTest, OnlyFailuresOfTheConnectionCountAsConnectivityFailures) {
    const std::pair<QString, bool> rows[] = {
        {QStringLiteral("transport"), true}, {QStringLiteral("network"), true}, {QStringLiteral("timeout"), true},
        {QStringLiteral("500"), false},      {QStringLiteral("429"), false},
    };
    for (const auto& [code, expected] : rows) {
        auto o = op(QStringLiteral("a"), Kind::orderCreate, Status::retryWait);
        o.lastErrorCode = code;
        // The class is the same for all rows, so the error code must decide. A 500 or 429 is an
        // answer from the server and shows that the connection worked.
        o.lastFailureClass = OutboundFailureClass::retryable;
        EXPECT_EQ(OutboundRetryPolicy::isConnectivityFailure(o), expected) << code.toStdString();
    }
}

TEST(OutboundPlanningTest, CyclesAreFoundButNotWhatMerelyWaitsOnThem) {
    struct Row {
        const char* name;
        std::vector<OutboundOperation> ops;
        QStringList members;
    };
    const Row rows[] = {
        {"pair", {op("a", Kind::orderCreate, Status::pending, {after("b")}), op("b", Kind::orderEdit, Status::pending, {after("a")})},
         {"a", "b"}},
        {"self", {op("s", Kind::orderCreate, Status::pending, {after("s")})}, {"s"}},
        {"waiting on a cycle member",
         {op("a", Kind::orderCreate, Status::pending, {after("b")}), op("b", Kind::orderEdit, Status::pending, {after("a")}),
          op("c", Kind::orderDelete, Status::pending, {after("a")})},
         {"a", "b"}},
        {"chain", {op("a"), op("b", Kind::orderEdit, Status::pending, {after("a")}), op("c", Kind::orderDelete, Status::pending, {after("b")})},
         {}},
        {"three through an unknown", {op("x", Kind::orderCreate, Status::pending, {after("gone")})}, {}},
    };
    // The lists are compared in order, so members are expected in the order of the input. In the
    // third row c depends on a but nothing in the cycle depends on c, so it is left out. An id not
    // in the input, such as gone, ends the walk and closes no cycle.
    for (const auto& row : rows) EXPECT_EQ(OutboundDependencyEvaluator::findCycles(row.ops), row.members) << row.name;

    // A chain of 20,000 is walked without exhausting the stack.
    std::vector<OutboundOperation> chain;
    // Each operation waits for the one before it, so the walk from the last goes 19,999 links down
    // to operation 0, which waits for nothing.
    for (int i = 0; i < 20'000; ++i)
        chain.push_back(op(QString::number(i), Kind::orderEdit, Status::pending,
                           i == 0 ? std::vector<OutboundDependency>{} : std::vector{after(QString::number(i - 1))}));
    EXPECT_TRUE(OutboundDependencyEvaluator::findCycles(chain).isEmpty());
}

TEST(OutboundPlanningTest, EachDependencyStateGivesItsReason) {
    // Entities are looked up by a key of the form entity:type:id, operations by their plain id. An
    // id found in neither map counts as dangling, which is how the rows nowhere, c and unknown get
    // their reason.
    OutboundDependencySnapshot snapshot;
    snapshot.confirmations = {{"entity:product:ok", OutboundEntityConfirmation::confirmed},
                              {"entity:product:wait", OutboundEntityConfirmation::pending},
                              {"entity:product:refused", OutboundEntityConfirmation::conflict}};
    snapshot.operations = {{"done", op("done", Kind::orderCreate, Status::succeeded)},
                           {"log", op("log", Kind::eposLogUpload, Status::retryWait)},
                           {"parked", op("parked", Kind::orderCreate, Status::failedPermanent)},
                           {"dropped", op("dropped", Kind::orderCreate, Status::cancelled)}};
    struct Row {
        OutboundDependency dependency;
        std::optional<OutboundBlockKind> kind;  // none: met
        // Separate from the kind, because a dangling reason does not always set it. For the order
        // edit used here, a missing entity gives the reason with the flag false, while a cancelled
        // or unknown operation gives the reason and sets the flag.
        bool dangling;
    };
    const Row rows[] = {
        {product("ok"), std::nullopt, false},
        {product("wait"), OutboundBlockKind::waitingForProduct, false},
        {product("refused"), OutboundBlockKind::waitingForProduct, false},
        // An entity nothing will bring to the server: the order's change waits for it, named.
        {product("nowhere"), OutboundBlockKind::danglingDependency, false},
        {EntityExistsDependency{OutboundEntityType::customer, QStringLiteral("c")}, OutboundBlockKind::danglingDependency, false},
        {after("done"), std::nullopt, false},
        {after("log"), OutboundBlockKind::waitingForEposLog, false},
        {after("parked"), OutboundBlockKind::waitingForPreviousOperation, false},  // a refused parent still blocks
        {after("dropped"), OutboundBlockKind::danglingDependency, true},           // a cancelled one never succeeds
        {after("unknown"), OutboundBlockKind::danglingDependency, true},
    };
    for (const auto& row : rows) {
        const auto readiness = OutboundDependencyEvaluator::evaluate(op("x", Kind::orderEdit, Status::pending, {row.dependency}),
                                                                     snapshot);
        SCOPED_TRACE(toString(row.dependency).toStdString());
        EXPECT_EQ(readiness.dangling, row.dangling);
        // Must stop the test on a mismatch, since the first reason is read by index below. A met
        // dependency leaves no reason at all.
        ASSERT_EQ(readiness.reasons.size(), row.kind ? 1u : 0u);
        if (row.kind) {
            EXPECT_EQ(readiness.reasons[0].kind, *row.kind);
        }
    }
    // Work that carries no sale is parked over such an entity.
    EXPECT_TRUE(OutboundDependencyEvaluator::evaluate(op("r", Kind::productImportAccept, Status::pending, {product("nowhere")}),
                                                      snapshot)
                    .dangling);
}

// The chain is placed by the birth of its root, here t0, so its members go ahead of other, created
// at 5 seconds, although the return and the edit were queued later than that. Within the chain the
// sequence decides first and the age second. The customer creation in the input is no transaction
// and is dropped.
TEST(OutboundPlanningTest, TransactionsGoOutByChainThenSequenceAndEntitiesByAge) {
    auto sale = op("sale", Kind::orderCreate);
    sale.historyRootId = QStringLiteral("root");
    sale.createdAtUtc = t0;
    auto ret = op("return", Kind::orderCreate);
    ret.historyRootId = QStringLiteral("root");
    ret.sequence = 1;
    ret.createdAtUtc = t0.addSecs(10);
    auto saleEdit = op("sale-edit", Kind::orderEdit);
    saleEdit.historyRootId = QStringLiteral("root");
    saleEdit.createdAtUtc = t0.addSecs(20);  // queued after the return, still goes before it
    auto other = op("other", Kind::orderCreate);
    other.createdAtUtc = t0.addSecs(5);
    const std::map<QString, QDateTime> births{{QStringLiteral("root"), t0}};
    QStringList order;
    for (const auto& o : OutboundScheduler::orderTransactions({ret, other, saleEdit, sale, op("c", Kind::customerCreate)}, births))
        order << o.operationId;
    EXPECT_EQ(order, (QStringList{"sale", "sale-edit", "return", "other"}));

    auto c2 = op("c2", Kind::customerCreate);
    auto c1 = op("c1", Kind::customerCreate);
    auto log = op("log", Kind::eposLogUpload);
    log.createdAtUtc = t0.addSecs(-1);
    order.clear();
    // The order operation is filtered out here. The log is one second older and goes first; c1 and
    // c2 are equally old and go by id, although c2 comes first in the input.
    for (const auto& o : OutboundScheduler::orderEntities({c2, sale, c1, log})) order << o.operationId;
    EXPECT_EQ(order, (QStringList{"log", "c1", "c2"}));
}

}  // namespace

namespace {

// Takes an age, not a time: a larger number means an older line, which is planned earlier. The
// company comes from op() and, with the shop, forms the group key.
OutboundProductLine productLine(const QString& id, const QString& shop, const QString& sku, const QString& barcode, int ageSeconds) {
    auto o = op(id, Kind::productCreate);
    o.shopId = shop;
    o.createdAtUtc = t0.addSecs(-ageSeconds);
    return OutboundProductLine{o, OutboundProductIdentity{sku, barcode}, id};
}

QStringList idsOf(const std::vector<OutboundProductLine>& lines) {
    QStringList out;
    for (const auto& l : lines) out << l.operation.operationId;
    return out;
}

// Product creations are planned per company and shop over the whole pass: a pair of SKU and
// barcode shared inside a shop is refused however far apart the two lines fall, and every batch
// holds at most 100 lines, oldest first.
TEST(OutboundPlanningTest, ProductBatchesArePlannedPerShopOverEveryBatch) {
    std::vector<OutboundProductLine> lines;
    // Ages run from 1,000 down to 751 seconds, so a000 is the oldest. The ids are padded to three
    // digits, which makes their text order match their age.
    for (int i = 0; i < 250; ++i)
        lines.push_back(productLine(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("shop-1"),
                                    QStringLiteral("S%1").arg(i), QStringLiteral("B%1").arg(i), 1000 - i));
    // The newest line of shop 1 repeats the oldest one's pair: 249 lines apart.
    lines.push_back(productLine(QStringLiteral("late"), QStringLiteral("shop-1"), QStringLiteral("S0"), QStringLiteral("B0"), 0));
    // The same pair in another shop is no duplicate; equal ages go by operation id.
    lines.push_back(productLine(QStringLiteral("z"), QStringLiteral("shop-2"), QStringLiteral("S0"), QStringLiteral("B0"), 5));
    lines.push_back(productLine(QStringLiteral("y"), QStringLiteral("shop-2"), QStringLiteral("S9"), QStringLiteral("B9"), 5));
    // Older than y and z, so it would head the batch of shop 2 if the kind were not checked.
    auto notAProduct = productLine(QStringLiteral("c"), QStringLiteral("shop-2"), QStringLiteral("S7"), QStringLiteral("B7"), 9);
    notAProduct.operation.kind = Kind::customerCreate;
    lines.push_back(notAProduct);

    const auto plans = OutboundScheduler::planProductBatches(lines);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].groupKey, QStringLiteral("company-1 shop-1"));
    // Both lines of the pair are refused, not just the later one. That leaves 251 - 2 = 249 lines,
    // split as 100, 100 and 49, and the first batch starts at a001.
    EXPECT_EQ(idsOf(plans[0].duplicates), (QStringList{"a000", "late"}));
    ASSERT_EQ(plans[0].batches.size(), 3u);
    EXPECT_EQ(plans[0].batches[0].size(), 100u);
    EXPECT_EQ(plans[0].batches[1].size(), 100u);
    EXPECT_EQ(plans[0].batches[2].size(), 49u);
    EXPECT_EQ(plans[0].batches[0].front().operation.operationId, QStringLiteral("a001"));
    EXPECT_EQ(plans[0].batches[2].back().operation.operationId, QStringLiteral("a249"));
    EXPECT_TRUE(plans[1].duplicates.empty());
    ASSERT_EQ(plans[1].batches.size(), 1u);
    EXPECT_EQ(idsOf(plans[1].batches[0]), (QStringList{"y", "z"}));
}

}  // namespace

}  // namespace retry_and_planning_test
