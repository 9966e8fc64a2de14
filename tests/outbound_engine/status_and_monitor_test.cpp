/*
 * Checks how queued outbound operations turn into what a user is shown: a status for an entity and
 * the rows of the queue monitor. The status tests hand built operations to free functions or let a
 * reader follow the harness's queue; the monitor tests send events to the bloc, then look at its
 * state and at the stored operations. Dependencies find operations by ids made from kind and
 * entity, so both sides must use the same id helper. Queue work is asynchronous, so a test settles
 * or waits before it asserts.
 */
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_status.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"

namespace status_and_monitor_test {

using namespace marvo;
using namespace marvo::test;
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;
using namespace marvo::outbound;
using ES = outbound::OutboundEntityStatus;
using outbound::OutboundStatusSnapshot;

namespace {

// The id comes from entity and kind, as in op-orderEdit-o1, so a dependency made by after() finds
// its operation. Two operations of one kind for the same entity would share an id.
OutboundOperation op(const QString& entity, Kind kind, Status status, std::vector<OutboundDependency> deps = {},
                     std::optional<QString> code = std::nullopt) {
    OutboundOperation o;
    o.operationId = EngineHarness::idOf(entity, kind);
    o.entityId = entity;
    o.kind = kind;
    o.status = status;
    o.dependencies = std::move(deps);
    o.lastErrorCode = std::move(code);
    return o;
}
OutboundDependency after(const QString& entity, Kind kind = Kind::orderCreate) {
    return OperationSucceededDependency{EngineHarness::idOf(entity, kind)};
}
// Names the product and not an operation, so the status code has to find p1's productCreate by
// itself to learn that it was refused.
OutboundDependency onProductId(const QString& id) { return EntityExistsDependency{OutboundEntityType::product, id}; }

// entityStatuses is built from each operation, creationStatuses without order edits and deletes.
// That second list is wider than creations proper: an eposLogUpload stays in, so a failed one
// shows up in createOf().
OutboundStatusSnapshot snapshotOf(const std::vector<OutboundOperation>& ops) {
    OutboundStatusSnapshot s;
    s.builtAtUtc = QDateTime::currentDateTimeUtc();
    s.entityStatuses = outboundStatusesByEntityId(ops);
    std::vector<OutboundOperation> creations;
    for (const auto& o : ops)
        if (o.kind != Kind::orderEdit && o.kind != Kind::orderDelete) creations.push_back(o);
    s.creationStatuses = outboundStatusesByEntityId(creations);
    s.refusalCodes = outboundRefusalCodesByEntityId(ops);
    return s;
}

// A blocked operation turns into blockedByConflict when its chain of dependencies ends in a
// refusal: p1 is refused, o1 waits on p1, o2 waits on o1, so both orders carry the conflict. A
// pending link stops it: o1 then reads sending and o2 plain blocked. When the refused operation is
// the entity's own, as with o1's creation and edit, failed wins.
TEST(OutboundStatusTest, ARefusalTravelsToWhatIsBlockedOnItAndNoFurther) {
    struct Expect {
        QString id;
        OutboundEntityKind kind;
        ES status;
    };
    struct Row {
        const char* name;
        std::vector<OutboundOperation> ops;
        std::vector<Expect> expect;
    };
    // The checks after the loop use rows 0 and 1 by index, so new rows belong at the end. The last
    // row lists operations before the ones they wait on, which a single pass from front to back
    // could not resolve.
    const Row rows[] = {
        {"edit behind a refused creation",
         {op("o1", Kind::orderCreate, Status::failedPermanent, {}, QStringLiteral("20048")),
          op("o1", Kind::orderEdit, Status::blocked, {after("o1")})},
         {{"o1", OutboundEntityKind::order, ES::failed}}},
        {"orders behind a refused product, directly and through another order",
         {op("p1", Kind::productCreate, Status::failedPermanent, {}, QStringLiteral("152")),
          op("o1", Kind::orderCreate, Status::blocked, {onProductId("p1")}),
          op("o2", Kind::orderCreate, Status::blocked, {after("o1")})},
         {{"p1", OutboundEntityKind::product, ES::failed},
          {"o1", OutboundEntityKind::order, ES::blockedByConflict},
          {"o2", OutboundEntityKind::order, ES::blockedByConflict}}},
        {"a pending operation does not take the conflict on",
         {op("p1", Kind::productCreate, Status::failedPermanent, {}, QStringLiteral("152")),
          op("o1", Kind::orderCreate, Status::pending, {onProductId("p1")}),
          op("o2", Kind::orderCreate, Status::blocked, {after("o1")})},
         {{"o1", OutboundEntityKind::order, ES::sending}, {"o2", OutboundEntityKind::order, ES::blocked}}},
        {"the list order does not matter",
         {op("o2", Kind::orderCreate, Status::blocked, {after("o1")}), op("o1", Kind::orderCreate, Status::blocked, {onProductId("p1")}),
          op("p1", Kind::productCreate, Status::failedPermanent)},
         {{"o2", OutboundEntityKind::order, ES::blockedByConflict}}},
    };
    for (const auto& row : rows) {
        const auto statuses = outboundStatusesByEntityId(row.ops);
        for (const auto& e : row.expect)
            EXPECT_EQ(statuses.at({e.id, e.kind}), e.status) << row.name << " / " << e.id.toStdString();
    }
    const auto first = snapshotOf(rows[0].ops);
    EXPECT_EQ(first.createOf(QStringLiteral("o1")), ES::failed);
    EXPECT_EQ(first.refusalCodes.at({"o1", OutboundEntityKind::order}), QStringLiteral("20048"));
    EXPECT_EQ(snapshotOf(rows[1].ops).refusalCodeOf(QStringLiteral("p1")), QStringLiteral("152"));
}

TEST(OutboundStatusTest, LookupsAndCountsFollowTheQueueThenTheRecordedStatus) {
    // The failed eposLogUpload outweighs the pending creation, so o1 is failed in both lookups. o2
    // has just an edit: of() gives sending for retryWait, while createOf() finds nothing and hands
    // back the status passed in.
    const auto s = snapshotOf({op("o1", Kind::orderCreate, Status::pending), op("o1", Kind::eposLogUpload, Status::failedPermanent),
                               op("o2", Kind::orderEdit, Status::retryWait)});
    EXPECT_EQ(s.of(QStringLiteral("o1")), ES::failed);
    EXPECT_EQ(s.createOf(QStringLiteral("o1")), ES::failed);
    EXPECT_EQ(s.of(QStringLiteral("o2")), ES::sending);
    EXPECT_EQ(s.createOf(QStringLiteral("o2"), ES::synced), ES::synced);
    // An empty id yields the fallback. o1 asked for as a product is notQueued, because the kind is
    // part of the key.
    EXPECT_EQ(s.of(QString(), OutboundEntityKind::order, ES::blocked), ES::blocked);
    EXPECT_EQ(s.of(QStringLiteral("o1"), OutboundEntityKind::product), ES::notQueued);

    // Neither snapshot holds this entity, yet the first counter is 0 for the built snapshot and 1
    // for the default one: a recorded status counts differently once the queue has been read.
    const std::vector<OutboundRecordedStatus> rows{{QStringLiteral("unknown"), ES::sending}};
    EXPECT_EQ(s.count(rows), (OutboundStatusCounts{0, 0, 1, 0}));
    EXPECT_EQ(OutboundStatusSnapshot{}.count(rows), (OutboundStatusCounts{1, 0, 1, 0}));
    // The queue overrides the record for o1 (failed, not synced) and o2 (sending, not notQueued).
    // The row without an id has nothing to look up and keeps its recorded status.
    const std::vector<OutboundRecordedStatus> mixed{{QStringLiteral("o1"), ES::synced}, {QStringLiteral("o2"), ES::notQueued},
                                                    {std::nullopt, ES::synced}};
    EXPECT_EQ(s.count(mixed), (OutboundStatusCounts{1, 1, 1, 1}));

    // Synced takes both the flag and the number; either one alone gives notQueued.
    EXPECT_EQ(outboundStatusFromOrderOrigin(true, std::nullopt), ES::notQueued);
    EXPECT_EQ(outboundStatusFromOrderOrigin(std::nullopt, 5), ES::notQueued);
    EXPECT_EQ(outboundStatusFromOrderOrigin(true, 5), ES::synced);
}

TEST(OutboundStatusTest, TheReaderFollowsTheQueueAndCoalescesRefreshes) {
    EngineHarness h;
    auto reader = std::make_shared<OutboundStatusReader>(h.repo, h.time.clock(), [] { return QStringLiteral("company-1"); });
    std::vector<OutboundStatusSnapshot> seen;
    // The current snapshot is delivered on listening, so one has been seen before start(). Its
    // missing build time tells "not read yet" from "read and empty".
    auto subscription = reader->listen([&](const OutboundStatusSnapshot& s) { seen.push_back(s); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].builtAtUtc);
    runSync(reader->start());
    EXPECT_TRUE(reader->read().entityStatuses.empty());

    auto refused = h.record("p1", Kind::productCreate);
    refused.status = Status::failedPermanent;
    refused.lastErrorCode = QStringLiteral("135");
    h.put({refused});
    ASSERT_TRUE(waitUntil([&] { return reader->read().refusalCodeOf(QStringLiteral("p1")).has_value(); }));
    EXPECT_EQ(reader->read().of(QStringLiteral("p1"), OutboundEntityKind::product), ES::failed);

    // Five requests while a rebuild runs: one more rebuild.
    const auto before = seen.size();
    // Held and not awaited, so the later requests arrive while it is outstanding. The count grows
    // by 2: one snapshot for this rebuild, one that the five requests share.
    auto first = reader->refresh();
    for (int i = 0; i < 5; ++i) runSync(reader->refresh());
    runSync(std::move(first));
    EXPECT_EQ(seen.size(), before + 2);

    runSync(reader->dispose());
    h.put({h.record("o9")});
    // A condition that is never true makes this a plain pause, long enough for a reader that still
    // listened to pick up o9.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(reader->read().of(QStringLiteral("o9")), ES::notQueued);
}

// A refused operation counts as unresolved, so c1 is pending while the succeeded c2 is not. o1 has
// just an order operation and drops out when customers are asked for. Empty ids are skipped,
// repeated or not.
TEST(OutboundStatusTest, PendingMutationsAreThoseWithUnresolvedOperations) {
    EngineHarness h;
    auto refused = h.record("c1", Kind::customerCreate);
    refused.status = Status::failedPermanent;
    auto done = h.record("c2", Kind::customerCreate);
    done.status = Status::succeeded;
    h.put({refused, done, h.record("o1", Kind::orderEdit)});
    QueuePendingMutationReader pending(h.q.queue());
    EXPECT_EQ(runSync(pending.pendingAmong(PendingMutationKind::customer, {"c1", "c2", "o1"})), QSet<QString>{"c1"});
    EXPECT_EQ(runSync(pending.pendingAmong(PendingMutationKind::order, {"o1", ""})), QSet<QString>{"o1"});
    EXPECT_TRUE(runSync(pending.pendingAmong(PendingMutationKind::product, {"", ""})).isEmpty());
}

// ---- queue monitor ----

struct Monitor {
    EngineHarness& h;
    // The bloc's callback returns the current value, so a test can flip it between events. The
    // callback captures this, hence a Monitor must stay where it was built.
    bool allowed = true;
    std::shared_ptr<OutboundSyncBloc> bloc;
    QStringList errors;
    Subscription errorSubscription;
    explicit Monitor(EngineHarness& harness) : h(harness) {
        bloc = std::make_shared<OutboundSyncBloc>(h.engine, h.repo, [] { return QStringLiteral("company-1"); },
                                                  [this] { return allowed; });
        errorSubscription = bloc->errors().listen([this](const QString& e) { errors << e; });
    }
    ~Monitor() { bloc->close(); }
    // Points into the bloc's current state: look the row up again after anything that can reload
    // the rows. Null when the row is not loaded.
    const OutboundQueueItem* item(const QString& operationId) const {
        for (const auto& i : bloc->state().items)
            if (i.operation.operationId == operationId) return &i;
        return nullptr;
    }
    template <typename E>
    void send(E event) {
        bloc->add(std::move(event));
        h.settleDown();
        waitUntil([] { return false; }, 50);
    }
};

TEST(OutboundQueueMonitorTest, RowsCarryWhatTheLastGraphSaysAndFollowTheQueue) {
    EngineHarness h;
    // Offline keeps the operations from being sent, so they stay unresolved while the rows are
    // compared.
    h.connectivity->online = false;
    h.confirmProduct(QStringLiteral("p1"));
    auto accept = h.record("imp", Kind::productImportAccept, {onProduct("p1")});
    accept.status = Status::retryWait;
    h.put({h.record("p1", Kind::productCreate), accept, h.record("o1"),
           h.record("o1", Kind::orderEdit, {onOperation(EngineHarness::idOf("o1"))}),
           h.record("o2", Kind::orderEdit)});
    Monitor m(h);
    m.send(OutboundSyncStarted{});
    // Before the first pass the graph is empty: titles are entity ids, nobody has dependents.
    ASSERT_EQ(m.bloc->state().items.size(), 5u);
    EXPECT_EQ(m.item(EngineHarness::idOf("o1", Kind::orderEdit))->title, QStringLiteral("o1"));
    EXPECT_TRUE(m.item(EngineHarness::idOf("o1", Kind::orderEdit))->blockReasons.empty());

    h.start();  // offline: evaluates, publishes, and the monitor reloads
    h.settleDown();
    waitUntil([&] { return m.bloc->state().summary.unresolvedCount() == 5; });
    const auto* edit = m.item(EngineHarness::idOf("o1", Kind::orderEdit));
    ASSERT_TRUE(edit);
    ASSERT_EQ(edit->blockReasons.size(), 1u);
    EXPECT_EQ(edit->blockReasons[0].kind, OutboundBlockKind::waitingForPreviousOperation);
    EXPECT_TRUE(m.item(EngineHarness::idOf("o1"))->hasDependents);
    // An edit that nobody waits on can be cancelled, even o1's, which is itself blocked. The
    // creation of o1 cannot.
    EXPECT_TRUE(edit->isCancellable());
    EXPECT_TRUE(m.item(EngineHarness::idOf("o2", Kind::orderEdit))->isCancellable());
    EXPECT_FALSE(m.item(EngineHarness::idOf("o1"))->isCancellable());
    // The import acceptance depends on p1 and is still unresolved, which marks the product's
    // creation as held.
    EXPECT_TRUE(m.item(EngineHarness::idOf("p1", Kind::productCreate))->heldByProductImport);

    // A new operation shows up with the engine's next pass.
    h.put({h.record("o3")});
    ASSERT_TRUE(waitUntil([&] { return m.item(EngineHarness::idOf("o3")) != nullptr; }, 20'000));
    h.settleDown();
    waitUntil([&] { return m.bloc->state().summary.unresolvedCount() == 6; });
    // Six are unresolved: the acceptance is in retryWait and o1's edit is held behind the
    // creation, which leaves p1, o1, o2's edit and o3 pending.
    EXPECT_EQ(m.bloc->state().summary.countsByStatus.at(Status::pending), 4);
}

TEST(OutboundQueueMonitorTest, FiltersAndSearchNarrowTheRows) {
    EngineHarness h;
    h.connectivity->online = false;
    auto gone = h.record("o5", Kind::orderEdit);
    gone.status = Status::cancelled;
    h.put({h.record("o1"), h.record("o1", Kind::orderEdit, {onOperation(EngineHarness::idOf("o1"))}), gone});
    Monitor m(h);
    m.send(OutboundSyncStarted{});
    const auto ids = [&] {
        QStringList out;
        for (const auto& i : m.bloc->state().visibleItems()) out << i.operation.operationId;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"op-orderCreate-o1", "op-orderEdit-o1"}));
    // The search trims blanks, ignores case and matches part of the operation id.
    m.send(OutboundSyncSearchChanged{QStringLiteral("  OP-ORDEREDIT ")});
    EXPECT_EQ(ids(), QStringList{"op-orderEdit-o1"});
    m.send(OutboundSyncSearchChanged{QString()});
    m.send(OutboundSyncFilterChanged{std::nullopt, std::set<Kind>{Kind::orderEdit}, true});
    EXPECT_EQ(ids(), (QStringList{"op-orderEdit-o1", "op-orderEdit-o5"}));
    // Here nullopt leaves the kind filter as it was; were it cleared, op-orderCreate-o1 would be
    // visible again. That creation is still loaded, hence two items and one visible row.
    m.send(OutboundSyncFilterChanged{std::nullopt, std::nullopt, false});
    EXPECT_EQ(ids(), QStringList{"op-orderEdit-o1"});
    EXPECT_EQ(m.bloc->state().items.size(), 2u);  // finished ones are no longer loaded
}

TEST(OutboundQueueMonitorTest, QueueActionsNeedThePermission) {
    EngineHarness h;
    h.connectivity->online = false;
    auto parked = h.record("o1");
    parked.status = Status::failedPermanent;
    parked.lastErrorCode = QStringLiteral("20048");
    h.put({parked, h.record("o2", Kind::orderEdit)});
    h.start();
    Monitor m(h);
    // Each refused request adds one error and leaves the stored operation alone. The same two
    // requests then succeed with permission, so the error count has to stay at 2.
    m.allowed = false;
    m.send(OutboundSyncRetryRequested{EngineHarness::idOf("o1")});
    m.send(OutboundSyncCancelRequested{EngineHarness::idOf("o2", Kind::orderEdit)});
    EXPECT_EQ(m.errors.size(), 2);
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("o1")), Status::failedPermanent);
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("o2", Kind::orderEdit)), Status::pending);

    m.allowed = true;
    m.send(OutboundSyncRetryRequested{EngineHarness::idOf("o1")});
    m.send(OutboundSyncCancelRequested{EngineHarness::idOf("o2", Kind::orderEdit)});
    const auto retried = h.stored(EngineHarness::idOf("o1")).value();
    EXPECT_EQ(retried.status, Status::pending);
    EXPECT_FALSE(retried.lastErrorCode);
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("o2", Kind::orderEdit)), Status::cancelled);
    EXPECT_EQ(m.errors.size(), 2);
}

TEST(OutboundQueueMonitorTest, EngineCommandsRefuseWhatTheyMustNotTouch) {
    EngineHarness h;
    h.connectivity->online = false;
    // Both running operations name the same lease owner; the expiry sets them apart. "live" holds
    // its lease for 10 more seconds, so retry and cancel leave it running. The lease of "dead"
    // ended a second ago, so a retry returns it to pending.
    auto inFlight = h.record("live", Kind::orderEdit);
    inFlight.status = Status::running;
    inFlight.leaseOwner = QStringLiteral("outbound-1");
    inFlight.leaseUntilMs = h.nowMs() + 10'000;
    auto abandoned = h.record("dead", Kind::orderCreate);
    abandoned.status = Status::running;
    abandoned.leaseOwner = QStringLiteral("outbound-1");
    abandoned.leaseUntilMs = h.nowMs() - 1000;
    h.put({inFlight, abandoned, h.record("o1"), h.record("o1", Kind::orderEdit),
           h.record("o1", Kind::orderDelete, {onOperation(EngineHarness::idOf("o1", Kind::orderEdit))})});
    runSync(h.engine->retry(EngineHarness::idOf("live", Kind::orderEdit)));
    runSync(h.engine->cancel(EngineHarness::idOf("live", Kind::orderEdit)));
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("live", Kind::orderEdit)), Status::running);
    runSync(h.engine->retry(EngineHarness::idOf("dead")));
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("dead")), Status::pending);
    runSync(h.engine->cancel(EngineHarness::idOf("o1")));  // a creation is never cancelled
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("o1")), Status::pending);
    runSync(h.engine->cancel(EngineHarness::idOf("o1", Kind::orderEdit)));  // the delete waits on it
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("o1", Kind::orderEdit)), Status::pending);
    // Has to come after the edit's check, which rests on this delete still waiting. Nothing waits
    // on the delete itself, so it can be cancelled.
    runSync(h.engine->cancel(EngineHarness::idOf("o1", Kind::orderDelete)));
    EXPECT_EQ(h.statusOf(EngineHarness::idOf("o1", Kind::orderDelete)), Status::cancelled);
}

TEST(OutboundQueueMonitorTest, TheServerCardIsReadFromTheRefusal) {
    using Card = ProductConflictServerCard;
    // existing_product is read when it is an object; otherwise the top level is, as in the third
    // row, where it is a text. Names are trimmed, and a number is not taken for a text, so sku 12
    // leaves its field empty. An array, malformed JSON or no data gives no card.
    const std::pair<std::optional<QString>, std::optional<Card>> rows[] = {
        {QStringLiteral(R"({"existing_product": {"name": "  Tea  ", "sku": 12}})"), Card{QStringLiteral("Tea"), {}, {}}},
        {QStringLiteral(R"({"name": "Cup"})"), Card{QStringLiteral("Cup"), {}, {}}},
        {QStringLiteral(R"({"existing_product": "text", "barcode": "478"})"), Card{{}, {}, QStringLiteral("478")}},
        {QStringLiteral("[1, 2]"), std::nullopt},
        {QStringLiteral("not json"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [data, card] : rows) EXPECT_EQ(Card::fromErrorData(data), card) << data.value_or("none").toStdString();

    OutboundQueueSummary summary;
    // 2 pending and 1 refused make 3; the 7 succeeded ones are resolved and do not count.
    summary.countsByStatus = {{Status::pending, 2}, {Status::failedPermanent, 1}, {Status::succeeded, 7}};
    EXPECT_EQ(summary.unresolvedCount(), 3);
}

}  // namespace

}  // namespace status_and_monitor_test
