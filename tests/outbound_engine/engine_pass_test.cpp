#include <gtest/gtest.h>

#include <algorithm>

#include "engine_harness.h"

using namespace marvo;
using namespace marvo::test;

namespace engine_pass_test {
using std::chrono::milliseconds;
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

QString id(const QString& entity, Kind kind = Kind::orderCreate) { return EngineHarness::idOf(entity, kind); }

TEST(OutboundEnginePassTest, ChainsAndProductWaitsGoOutInDependencyOrderWithinOnePass) {
    EngineHarness h;
    h.confirmProduct(QStringLiteral("p1"), 5);
    h.confirmProduct(QStringLiteral("p2"));  // local only: its creation is queued
    h.put({h.record("o1", Kind::orderCreate, {}, 0),
           h.record("o2", Kind::orderCreate, {onProduct("p1")}, 1000),
           h.record("o3", Kind::orderCreate, {onProduct("p2")}, 2000),
           h.record("o1", Kind::orderEdit, {onOperation(id("o1"))}, 3000),
           h.record("o1", Kind::orderDelete, {onOperation(id("o1", Kind::orderEdit))}, 4000),
           h.record("p2", Kind::productCreate, {}, 500)});

    const auto report = h.pass();

    ASSERT_TRUE(report);
    EXPECT_EQ(h.products->batches, (std::vector<QStringList>{{"p2"}}));
    EXPECT_EQ(h.orders->sent, (QStringList{"orderCreate:o1", "orderCreate:o2", "orderCreate:o3", "orderEdit:o1",
                                           "orderDelete:o1"}));
    EXPECT_EQ(report->sent, 6);
    EXPECT_EQ(report->succeeded, 6);
    EXPECT_EQ(report->passId, QStringLiteral("outbound-1"));
    EXPECT_EQ(h.statusOf(id("o1", Kind::orderDelete)), Status::succeeded);
    EXPECT_EQ(h.q.scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE server_confirmed_at_ms IS NOT NULL")),
              SqlValue(qint64(2)));
}

TEST(OutboundEnginePassTest, AFailedParentHoldsItsChildBackUntilItsRetryDeadline) {
    EngineHarness h;
    h.orders->script[QStringLiteral("o1")] = {failed(OutboundFailureClass::retryable), ok()};
    h.put({h.record("o1", Kind::orderCreate), h.record("o1", Kind::orderEdit, {onOperation(id("o1"))}, 10)});
    h.start();

    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].retried, 1);
    EXPECT_EQ(h.reports[0].blocked, 1);
    EXPECT_EQ(h.orders->sent, QStringList{"orderCreate:o1"});
    EXPECT_EQ(h.statusOf(id("o1", Kind::orderEdit)), Status::blocked);
    const auto parent = h.stored(id("o1")).value();
    EXPECT_EQ(parent.status, Status::retryWait);
    EXPECT_EQ(h.now().msecsTo(*parent.nextAttemptAtUtc), 5000);

    h.settleDown();
    const auto before = h.orders->sent.size();
    h.time.advance(milliseconds(4999));
    h.settleDown();
    EXPECT_EQ(h.orders->sent.size(), before);  // not due yet, nothing goes out
    h.time.advance(milliseconds(1));             // the deadline timer wakes the engine
    h.settleDown();
    EXPECT_EQ(h.orders->sent, (QStringList{"orderCreate:o1", "orderCreate:o1", "orderEdit:o1"}));
    EXPECT_EQ(h.statusOf(id("o1", Kind::orderEdit)), Status::succeeded);
}

// The till's clock set back or forward while a delivery waits: the wait is its own delay of elapsed
// time, not the wall clock's new distance to the stored next attempt. The stored time stays the
// wall-clock time the failure set (the queue screen and a restarted program go by it).
TEST(OutboundEnginePassTest, ARetryWaitFollowsElapsedTimeWhateverIsDoneToTheWallClock) {
    struct Row {
        const char* name;
        qint64 wallMovedMs;
    };
    const Row rows[] = {{"as it was", 0},
                        {"set back a minute", -60'000},
                        {"set back ten minutes", -600'000},
                        {"set back fourteen minutes", -840'000},
                        {"set forward ten minutes", 600'000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.orders->script[QStringLiteral("o1")] = {failed(OutboundFailureClass::retryable), ok()};
        h.put({h.record("o1")});
        const QDateTime failedAt = h.now();
        h.start();
        const auto waiting = h.stored(id("o1")).value();
        ASSERT_EQ(waiting.status, Status::retryWait);
        EXPECT_EQ(failedAt.msecsTo(*waiting.nextAttemptAtUtc), 5000);
        h.settleDown();

        h.time.setWallClock(h.now().addMSecs(row.wallMovedMs));
        h.time.advance(milliseconds(4000));
        h.settleDown();
        ASSERT_TRUE(h.pass());  // a pass woken for another reason
        EXPECT_EQ(h.orders->sent.size(), 1) << "sent before its wait was over";
        EXPECT_EQ(h.stored(id("o1"))->nextAttemptAtUtc, waiting.nextAttemptAtUtc);

        h.time.advance(milliseconds(1000));  // the deadline timer wakes the engine
        h.settleDown();
        EXPECT_EQ(h.orders->sent.size(), 2);
        EXPECT_EQ(h.statusOf(id("o1")), Status::succeeded);
    }
}

TEST(OutboundEnginePassTest, CyclesAndDependenciesThatCanNeverHoldAreParked) {
    EngineHarness h;
    auto cancelledCreate = h.record("gone", Kind::orderCreate);
    cancelledCreate.status = Status::cancelled;
    h.put({h.record("a", Kind::orderCreate, {onOperation(id("b", Kind::orderEdit))}),
           h.record("b", Kind::orderEdit, {onOperation(id("a"))}),
           h.record("c", Kind::orderDelete, {onOperation(id("a"))}),
           h.record("self", Kind::orderEdit, {onOperation(id("self", Kind::orderEdit))}),
           cancelledCreate,
           h.record("gone", Kind::orderEdit, {onOperation(id("gone"))}),
           h.record("x", Kind::orderCreate, {onCustomer("nobody")})});

    const auto report = h.pass();

    ASSERT_TRUE(report);
    struct Row {
        QString operationId;
        Status status;
        std::optional<QString> code;
    };
    const Row rows[] = {
        {id("a"), Status::failedPermanent, QStringLiteral("dependency_cycle")},
        {id("b", Kind::orderEdit), Status::failedPermanent, QStringLiteral("dependency_cycle")},
        {id("self", Kind::orderEdit), Status::failedPermanent, QStringLiteral("dependency_cycle")},
        {id("c", Kind::orderDelete), Status::blocked, std::nullopt},  // waits on a parked one: still blocked
        {id("gone", Kind::orderEdit), Status::failedPermanent, QStringLiteral("dangling_source")},
        {id("x"), Status::blocked, std::nullopt},  // a sale waits for its customer, never fails for it
    };
    for (const auto& row : rows) {
        const auto o = h.stored(row.operationId).value();
        EXPECT_EQ(o.status, row.status) << row.operationId.toStdString();
        EXPECT_EQ(o.lastErrorCode, row.code) << row.operationId.toStdString();
    }
    EXPECT_TRUE(h.orders->sent.isEmpty());
    EXPECT_EQ(report->blocked, 2);
}

// A sale whose product the server does not know and will not learn of (no creation queued: it was
// refused or cancelled, or the row is gone) waits, named and flagged for attention, until the
// product is confirmed; it is never failed for good over it.
TEST(OutboundEnginePassTest, ASaleWhoseProductHasNoWayToTheServerWaitsForIt) {
    EngineHarness h;
    h.confirmProduct(QStringLiteral("p-local"));  // stored here, not confirmed, no creation queued
    h.put({h.record("o1", Kind::orderCreate, {onProduct("p-local")}),
           h.record("o2", Kind::orderCreate, {onProduct("p-gone")}, 10)});

    const auto report = h.pass();

    ASSERT_TRUE(report);
    EXPECT_TRUE(h.orders->sent.isEmpty());
    EXPECT_EQ(report->blocked, 2);
    EXPECT_EQ(report->needsAttentionCount, 2);
    EXPECT_EQ(h.engine->lastSummary().needsAttentionCount, 2);
    for (const auto& [sale, product] : {std::pair{"o1", "p-local"}, std::pair{"o2", "p-gone"}}) {
        const auto o = h.stored(id(sale)).value();
        EXPECT_EQ(o.status, Status::blocked) << sale;
        EXPECT_FALSE(o.lastErrorCode) << sale;
        const auto& nodes = h.engine->lastDependencyGraph().nodes;
        const auto node = std::find_if(nodes.begin(), nodes.end(), [&, sale = sale](const auto& n) {
            return n.id == OutboundGraphNode::operationNode(id(sale));
        });
        ASSERT_NE(node, nodes.end()) << sale;
        EXPECT_TRUE(node->needsAttention) << sale;
        ASSERT_EQ(node->blockReasons.size(), 1u) << sale;
        EXPECT_EQ(node->blockReasons[0].entityId, QString::fromLatin1(product)) << sale;
    }

    h.confirmProduct(QStringLiteral("p-local"), 5);  // the product reached the server after all
    ASSERT_TRUE(h.pass());
    EXPECT_EQ(h.orders->sent, QStringList{"orderCreate:o1"});
    EXPECT_EQ(h.statusOf(id("o1")), Status::succeeded);
    EXPECT_EQ(h.statusOf(id("o2")), Status::blocked);
}

TEST(OutboundEnginePassTest, TheThreeLanesRunAtOnceOnTheirOwnKinds) {
    EngineHarness h;
    h.orders->takes[QStringLiteral("o1")] = milliseconds(30'000);
    std::vector<OutboundOperationRecord> records{h.record("o1", Kind::orderCreate),
                                                 h.record("c1", Kind::customerCreate, {}, 20),
                                                 h.record("o9", Kind::eposLogUpload, {}, 10)};
    for (int i = 0; i < 150; ++i)
        records.push_back(h.record(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), Kind::productCreate, {}, i));
    h.put(records);

    auto running = h.startPass();
    // The order is on the wire for 30 s; the other two lanes do not wait for it.
    ASSERT_TRUE(waitUntil([&] { return h.orders->inFlight == 1 && h.entities->sent.size() == 2 && h.products->batches.size() == 2; }, 60'000));
    EXPECT_FALSE(running->done);
    h.time.advance(milliseconds(30'000));
    ASSERT_TRUE(waitUntil([&] { return running->done; }));

    EXPECT_EQ(h.entities->sent, (QStringList{"eposLogUpload:o9", "customerCreate:c1"}));
    EXPECT_EQ(h.orders->sent, QStringList{"orderCreate:o1"});
    ASSERT_EQ(h.products->batches.size(), 2u);
    EXPECT_EQ(h.products->batches[0].size(), 100);
    EXPECT_EQ(h.products->batches[1].size(), 50);
    ASSERT_TRUE(running->report);
    EXPECT_EQ(running->report->sent, 153);
    EXPECT_EQ(running->report->succeeded, 153);
}

TEST(OutboundEnginePassTest, WakesDuringAPassAreServedByOneFollowUpPass) {
    EngineHarness h;
    h.orders->takes[QStringLiteral("o1")] = milliseconds(10'000);
    h.put({h.record("o1")});
    h.engine->wake(QStringLiteral("before start"));  // not started: ignored
    auto starting = [](std::shared_ptr<OutboundSyncEngine> e) -> QCoro::Task<> { co_await e->start(); };
    startDetached(starting(h.engine), QStringLiteral("start"));
    ASSERT_TRUE(waitUntil([&] { return h.orders->inFlight == 1; }));
    for (int i = 0; i < 10; ++i) h.engine->wake(QStringLiteral("test"));
    h.time.advance(milliseconds(10'000));
    h.settleDown();

    ASSERT_EQ(h.reports.size(), 2u);
    EXPECT_EQ(h.reports[1].passId, QStringLiteral("outbound-2"));
    EXPECT_EQ(h.reports[1].sent, 0);
    EXPECT_EQ(h.orders->sent.size(), 1);
    runSync(h.engine->start());  // a second start runs no pass
    h.settleDown();
    EXPECT_EQ(h.reports.size(), 2u);
}

TEST(OutboundEnginePassTest, WhileOfflineAPassOnlyEvaluates) {
    EngineHarness h;
    h.connectivity->online = false;
    h.confirmCustomer(QStringLiteral("c"), 7);
    auto blocked = h.record("o1", Kind::orderCreate, {onCustomer("c")});
    blocked.status = Status::blocked;
    h.put({blocked, h.record("o2", Kind::orderCreate, {onCustomer("nobody")})});

    const auto report = h.pass();

    ASSERT_TRUE(report);
    EXPECT_EQ(report->sent + report->succeeded + report->retried + report->parked, 0);
    EXPECT_TRUE(h.orders->sent.isEmpty());
    EXPECT_EQ(h.statusOf(id("o1")), Status::pending);          // unblocked
    EXPECT_EQ(h.statusOf(id("o2")), Status::blocked);          // waits for its customer
}

// The websocket is down while HTTP works: an edit (answered over the socket) is held with its own
// order's chain; sales of other orders (plain HTTP) go on, also those made while the hold lasts;
// the socket's work is tried again after the probe interval.
TEST(OutboundEnginePassTest, AnOfflineAnswerHoldsOnlyTheWorkOfItsTransportAndItsOwnChain) {
    EngineHarness h;
    h.orders->script[QStringLiteral("o1")] = {failed(OutboundFailureClass::offline), ok()};
    auto edit = h.record("o1", Kind::orderEdit);
    edit.attemptCount = 2;
    edit.lastErrorCode = QStringLiteral("earlier");
    auto ret = h.record("r1", Kind::orderCreate, {}, 10);  // a return made from order o1
    ret.historyRootId = QStringLiteral("o1");
    ret.sequence = 1;
    h.put({edit, ret, h.record("o2", Kind::orderCreate, {}, 20)});
    h.start();
    h.settleDown();

    EXPECT_EQ(h.orders->sent, (QStringList{"orderEdit:o1", "orderCreate:o2"}));
    EXPECT_TRUE(h.engine->isHeldOffline());
    const auto back = h.stored(id("o1", Kind::orderEdit)).value();
    EXPECT_EQ(back.status, Status::pending);
    EXPECT_EQ(back.attemptCount, 2);
    EXPECT_EQ(back.lastErrorCode, QStringLiteral("earlier"));
    EXPECT_FALSE(back.nextAttemptAtUtc);
    EXPECT_EQ(h.statusOf(id("r1")), Status::pending);

    // While the hold lasts: a new sale goes out at once, a new customer (socket work) waits, and
    // the engine's own writes start no loop.
    h.put({h.record("o3", Kind::orderCreate, {}, 30), h.record("c1", Kind::customerCreate, {}, 40)});
    h.settleDown();
    h.time.advance(milliseconds(90'000));  // three heartbeats
    h.settleDown();
    EXPECT_EQ(h.orders->sent, (QStringList{"orderEdit:o1", "orderCreate:o2", "orderCreate:o3"}));
    EXPECT_TRUE(h.entities->sent.isEmpty());

    h.time.advance(milliseconds(210'000));  // the probe interval has passed since the hold
    h.settleDown();
    EXPECT_EQ(h.orders->sent,
              (QStringList{"orderEdit:o1", "orderCreate:o2", "orderCreate:o3", "orderEdit:o1", "orderCreate:r1"}));
    EXPECT_EQ(h.entities->sent, QStringList{"customerCreate:c1"});
    EXPECT_FALSE(h.engine->isHeldOffline());
    EXPECT_EQ(h.statusOf(id("r1")), Status::succeeded);
}

// The hold after an offline answer lasts the probe interval of elapsed time, also when the till's
// clock is set back meanwhile (before, the hold lasted as much longer as the clock went back).
TEST(OutboundEnginePassTest, AnOfflineHoldLastsItsIntervalWhenTheWallClockIsSetBack) {
    EngineHarness h;
    h.entities->script[QStringLiteral("c1")] = {failed(OutboundFailureClass::offline), ok()};
    h.put({h.record("c1", Kind::customerCreate)});
    h.start();
    h.settleDown();
    ASSERT_TRUE(h.engine->isHeldOffline());

    h.time.setWallClock(h.now().addSecs(-600));
    h.time.advance(milliseconds(290'000));
    h.settleDown();
    EXPECT_EQ(h.entities->sent.size(), 1);  // still held
    h.time.advance(milliseconds(40'000));     // past the probe interval: the next heartbeat tries it
    h.settleDown();
    EXPECT_FALSE(h.engine->isHeldOffline());
    EXPECT_EQ(h.entities->sent, (QStringList{"customerCreate:c1", "customerCreate:c1"}));
    EXPECT_EQ(h.statusOf(id("c1", Kind::customerCreate)), Status::succeeded);
}

TEST(OutboundEnginePassTest, ReturningConnectivityCutsShortOnlyTheWaitsTheConnectionCaused) {
    EngineHarness h;
    const QDateTime next = h.now().addSecs(240);
    auto lost = h.record("lost");
    auto refused = h.record("refused");
    for (auto* r : {&lost, &refused}) {
        r->status = Status::retryWait;
        r->backoffAttempt = 3;
        r->attemptCount = 3;
        r->nextAttemptAtMs = next.toMSecsSinceEpoch();
        r->lastFailureClass = OutboundFailureClass::retryable;
    }
    lost.lastErrorCode = QStringLiteral("transport");
    refused.lastErrorCode = QStringLiteral("503");
    h.put({lost, refused});
    h.start();
    EXPECT_TRUE(h.orders->sent.isEmpty());

    for (int flap = 0; flap < 3; ++flap) {
        h.connectivity->set(false);
        h.connectivity->set(true);
        h.settleDown();
    }
    EXPECT_EQ(h.orders->sent, QStringList{"orderCreate:lost"});
    const auto waiting = h.stored(id("refused")).value();
    EXPECT_EQ(waiting.status, Status::retryWait);
    EXPECT_EQ(waiting.nextAttemptAtUtc, next);
    EXPECT_EQ(waiting.lastErrorCode, QStringLiteral("503"));
}

TEST(OutboundEnginePassTest, TheDeadlineTimerLooksNoFurtherThanTheHorizon) {
    struct Row {
        const char* name;
        qint64 nextAttemptInMs;
        std::optional<qint64> armedMs;
    };
    const Row rows[] = {{"two hours ahead", 7'200'000, 900'000}, {"in a minute", 60'000, 60'000}, {"in the past", -1000, std::nullopt}};
    for (const auto& row : rows) {
        EngineHarness h;
        h.connectivity->online = false;  // the pass only evaluates and arms
        auto r = h.record("o1");
        r.status = Status::retryWait;
        r.nextAttemptAtMs = h.nowMs() + row.nextAttemptInMs;
        h.put({r});
        ASSERT_TRUE(h.pass());
        const auto due = h.time.nextDueIn();
        if (row.armedMs) {
            ASSERT_TRUE(due) << row.name;
            EXPECT_EQ(due->count(), *row.armedMs) << row.name;
        } else {
            EXPECT_FALSE(due) << row.name;
        }
    }
}

enum class Change { cancel, newDependencies, newRevision, cancelThenFailure };

// What a conflict decision or a cancel does to an operation while a lane sends it (once).
QCoro::Task<> changeWhileSent(Change change, std::shared_ptr<OutboundQueueRepositoryImpl> repo, QDateTime now,
                              OutboundOperation sent, std::shared_ptr<std::optional<OutboundOperation>> written) {
    if (*written) co_return;
    OutboundOperationChanges c;
    c.updatedAtUtc = now;
    if (change == Change::cancel || change == Change::cancelThenFailure) {
        c.status = OutboundOperationStatus::cancelled;
        c.completedAtUtc = now;
        c.clearLease = true;
    } else if (change == Change::newDependencies) {
        c.dependencies = std::vector<OutboundDependency>{EntityExistsDependency{OutboundEntityType::customer, QStringLiteral("c2")}};
    } else {
        c.sourceRevision = 5;
    }
    *written = sent.copyWith(c);
    std::vector<OutboundOperation> rows{**written};
    auto save = repo->saveAll(std::move(rows));
    co_await save;
}

TEST(OutboundEnginePassTest, AnOperationChangedDuringItsSendIsNeverOverwritten) {
    struct Row {
        const char* name;
        Change change;
        Status expected;
    };
    const Row rows[] = {{"cancelled while sent", Change::cancel, Status::cancelled},
                        {"dependencies rewritten", Change::newDependencies, Status::succeeded},
                        {"row edited again", Change::newRevision, Status::succeeded},
                        {"cancelled, send failed", Change::cancelThenFailure, Status::cancelled}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.confirmCustomer(QStringLiteral("c2"), 1);
        auto edit = h.record("o1", Kind::orderEdit);
        edit.sourceRevision = 4;
        h.put({edit});
        if (row.change == Change::cancelThenFailure)
            h.orders->script[QStringLiteral("o1")] = {failed(OutboundFailureClass::retryable)};
        auto written = std::make_shared<std::optional<OutboundOperation>>();
        const Change change = row.change;
        auto repo = h.repo;
        auto& clock = h.time.clock();
        h.orders->whileOnWire = [change, repo, written, &clock](OutboundOperation sent) {
            return changeWhileSent(change, repo, clock.nowUtc(), std::move(sent), written);
        };

        const auto report = h.pass();
        ASSERT_TRUE(report);
        const auto after = h.stored(id("o1", Kind::orderEdit)).value();
        EXPECT_EQ(after.status, row.expected);
        EXPECT_FALSE(after.leaseOwner);
        if (row.change == Change::cancel) {
            EXPECT_EQ(after, **written);
        }
        if (row.change == Change::newDependencies) {
            EXPECT_EQ(after.dependencies, (*written)->dependencies);
        }
        if (row.change == Change::newRevision) {
            // The answer to the old revision was dropped and the new one went out again, in the
            // same pass's next transaction round; the overtaken send counts as an attempt.
            EXPECT_EQ(after.attemptCount, 1);
            EXPECT_EQ(after.sourceRevision, 5);
            ASSERT_EQ(h.orders->sentOperations.size(), 2u);
            EXPECT_EQ(h.orders->sentOperations[0].sourceRevision, 4);
            EXPECT_EQ(h.orders->sentOperations[1].sourceRevision, 5);
        } else {
            EXPECT_EQ(h.orders->sentOperations.size(), 1u);
        }
    }
}

TEST(OutboundEnginePassTest, TheLeaseOutlastsTheWorstSendAndAnOverlongSendIsGivenUp) {
    EngineHarness h;
    EXPECT_GT(h.engine->leaseFor(milliseconds(248'000)), milliseconds(248'000));
    EXPECT_EQ(h.engine->leaseFor(milliseconds(10'000)), milliseconds(240'000));
    h.orders->worstCase = milliseconds(10'000);
    h.orders->takes[QStringLiteral("slow")] = milliseconds(60'000);
    h.put({h.record("slow")});
    std::optional<qint64> leaseAhead;
    auto running = h.startPass();
    ASSERT_TRUE(waitUntil([&] { return h.orders->inFlight == 1; }));
    const auto claimed = h.stored(id("slow")).value();
    leaseAhead = h.now().msecsTo(*claimed.leaseUntilUtc);
    EXPECT_EQ(*leaseAhead, 240'000);
    h.time.advance(milliseconds(10'000));
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    const auto after = h.stored(id("slow")).value();
    EXPECT_EQ(after.status, Status::retryWait);
    EXPECT_EQ(after.lastErrorCode, QStringLiteral("transport"));
    EXPECT_EQ(after.lastFailureClass, OutboundFailureClass::unknownOutcome);
    EXPECT_EQ(after.lastErrorMessage, QStringLiteral("no answer within 10 s"));
    EXPECT_EQ(running->report->retried, 1);
    h.time.advance(milliseconds(60'000));  // the abandoned send ends: its answer changes nothing
    h.settleDown();
    EXPECT_EQ(h.stored(id("slow")).value().lastErrorCode, QStringLiteral("transport"));
}

TEST(OutboundEnginePassTest, ClaimsLeftBehindComeBackOnlyAfterTheirLease) {
    EngineHarness h;
    auto left = h.record("left");
    left.status = Status::running;
    left.leaseOwner = QStringLiteral("outbound-7");
    left.leaseUntilMs = h.nowMs() + 100'000;
    auto other = left;  // another company's claim is never touched
    other.operationId = QStringLiteral("op-other");
    other.deduplicationKey = QStringLiteral("other");
    other.companyId = QStringLiteral("company-2");
    h.put({left, other});

    ASSERT_TRUE(h.pass());
    EXPECT_EQ(h.statusOf(id("left")), Status::running);
    EXPECT_TRUE(h.orders->sent.isEmpty());

    h.time.clock().advanceMs(100'000);  // the lease ends at this very millisecond
    ASSERT_TRUE(h.pass());
    EXPECT_EQ(h.orders->sent, QStringList{"orderCreate:left"});
    const auto done = h.stored(id("left")).value();
    EXPECT_EQ(done.status, Status::succeeded);
    EXPECT_EQ(done.attemptCount, 1);  // the abandoned attempt counts
    EXPECT_EQ(h.statusOf(QStringLiteral("op-other")), Status::running);
}

// A product batch that fails as a whole (its send throws, runs past its time limit, or its lane
// cannot even be planned) counts an attempt and waits out the back-off like any other failure.
TEST(OutboundEnginePassTest, AFailingProductBatchCountsTheAttemptAndBacksOff) {
    enum class Fault { throws, tooSlow, planFails };
    struct Row {
        const char* name;
        Fault fault;
        OutboundFailureClass failureClass;
    };
    const Row rows[] = {{"the send throws", Fault::throws, OutboundFailureClass::unknownOutcome},
                        {"the send runs past its time limit", Fault::tooSlow, OutboundFailureClass::unknownOutcome},
                        {"the lane cannot be planned", Fault::planFails, OutboundFailureClass::retryable}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.products->throws = row.fault == Fault::throws;
        h.products->planThrows = row.fault == Fault::planFails;
        if (row.fault == Fault::tooSlow) h.products->takes = milliseconds(200'000);
        h.put({h.record("p1", Kind::productCreate), h.record("p2", Kind::productCreate)});
        const QDateTime startedAt = h.now();
        auto running = h.startPass();
        if (row.fault == Fault::tooSlow) {
            ASSERT_TRUE(waitUntil([&] { return h.products->batches.size() == 1; }));
            h.time.advance(milliseconds(120'000));
        }
        ASSERT_TRUE(waitUntil([&] { return running->done; }));
        ASSERT_TRUE(running->report);
        EXPECT_EQ(running->report->retried, 2);
        for (const auto* p : {"p1", "p2"}) {
            const auto o = h.stored(id(p, Kind::productCreate)).value();
            EXPECT_EQ(o.status, Status::retryWait) << p;
            EXPECT_EQ(o.attemptCount, 1) << p;
            EXPECT_EQ(o.backoffAttempt, 1) << p;
            EXPECT_EQ(o.lastFailureClass, row.failureClass) << p;
            EXPECT_FALSE(o.leaseOwner) << p;
            ASSERT_TRUE(o.nextAttemptAtUtc) << p;
            EXPECT_GE(startedAt.msecsTo(*o.nextAttemptAtUtc), 5000) << p;
        }
        // The queue's change does not send the batch again before its back-off ends.
        const auto batchesBefore = h.products->batches.size();
        h.settleDown();
        EXPECT_EQ(h.products->batches.size(), batchesBefore);
        if (row.fault == Fault::tooSlow) {
            h.products->takes.reset();
            h.time.advance(milliseconds(80'000));  // the abandoned send ends; its late answer is dropped
            h.settleDown();
        }
    }
}

// A queue whose operation is touched (by somebody else) just before each of its first six result writes.
class Restless final : public OutboundQueueRepositoryImpl {
public:
    using OutboundQueueRepositoryImpl::OutboundQueueRepositoryImpl;
    int changesLeft = 6;
    QCoro::Task<bool> saveIfUnchanged(OutboundOperation expected, OutboundOperation next) override {
        if (changesLeft > 0 && next.status != Status::running) {
            --changesLeft;
            auto reading = byId(expected.operationId);
            const auto current = co_await reading;
            OutboundOperationChanges touch;
            touch.updatedAtUtc = current->updatedAtUtc.addMSecs(1);
            std::vector<OutboundOperation> touched{current->copyWith(touch)};
            auto touching = saveAll(std::move(touched));
            co_await touching;
        }
        auto saving = OutboundQueueRepositoryImpl::saveIfUnchanged(std::move(expected), std::move(next));
        const bool written = co_await saving;
        co_return written;
    }
};

// However often the operation changes while its answer is recorded, the answer is not lost.
TEST(OutboundEnginePassTest, AnAnswerIsRecordedHoweverOftenItsOperationChangesMeanwhile) {
    struct Row {
        const char* name;
        std::vector<OutboundSendOutcome> answers;
        Status expected;
    };
    const Row rows[] = {{"a success", {ok()}, Status::succeeded},
                        {"a refusal", {failed(OutboundFailureClass::terminal, QStringLiteral("400"))}, Status::failedPermanent}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<Restless> restless;
        EngineHarness h({}, [&restless](QueueDatabase& q) {
            restless = std::make_shared<Restless>(q.queue(), q.db->dao<OutboundLeaseDao>());
            return restless;
        });
        h.orders->script[QStringLiteral("o1")] = row.answers;
        h.put({h.record("o1")});
        ASSERT_TRUE(h.pass());
        EXPECT_EQ(restless->changesLeft, 0);
        const auto after = h.stored(id("o1")).value();
        EXPECT_EQ(after.status, row.expected);
        EXPECT_FALSE(after.leaseOwner);
        EXPECT_EQ(h.orders->sent.size(), 1);
    }
}

// A clock set back after a crash does not lock a claimed operation until it catches up: a lease
// whose end lies further ahead than its own length and a margin has ended.
TEST(OutboundEnginePassTest, ALeaseLeftBehindByAClockSetBackEnds) {
    struct Row {
        const char* name;
        qint64 clockMovedMs;  // after the claim was taken
        Status expected;
    };
    const Row rows[] = {{"clock as it was", 10'000, Status::running},
                        {"set back less than the margin", -30'000, Status::running},
                        {"set back an hour", -3'600'000, Status::succeeded}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto left = h.record("left");
        left.status = Status::running;
        left.leaseOwner = QStringLiteral("outbound-3");
        left.updatedAtMs = h.nowMs();
        left.leaseUntilMs = h.nowMs() + 240'000;
        h.put({left});
        h.time.clock().advanceMs(row.clockMovedMs);
        ASSERT_TRUE(h.pass());
        EXPECT_EQ(h.statusOf(id("left")), row.expected);
        EXPECT_EQ(h.orders->sent.size(), row.expected == Status::succeeded ? 1 : 0);
    }
}

TEST(OutboundEnginePassTest, DisposeGivesBackEveryClaimOfTheCompanyAndStopsTheEngine) {
    EngineHarness h;
    h.connectivity->online = false;
    auto live = h.record("live");
    live.status = Status::running;
    live.leaseOwner = QStringLiteral("outbound-1");
    live.leaseUntilMs = h.nowMs() + 200'000;
    h.put({live});
    h.start();
    runSync(h.engine->dispose());
    EXPECT_EQ(h.statusOf(id("live")), Status::pending);
    EXPECT_FALSE(h.pass());
    h.engine->wake(QStringLiteral("late"));
    EXPECT_TRUE(h.engine->isIdle());
    EXPECT_EQ(h.time.activeTimers(), 0u);
}

TEST(OutboundEnginePassTest, APassWithoutCompanyDoesNothing) {
    EngineHarness h;
    h.company.clear();
    h.put({h.record("o1")});
    EXPECT_FALSE(h.pass());
    EXPECT_TRUE(h.reports.empty());
    EXPECT_TRUE(h.orders->sent.isEmpty());
}

}  // namespace

}  // namespace engine_pass_test
