/*
 * Runs the gateway on top of a real queue, engine and status reader, with fakes only for
 * connectivity, order delivery and the legacy store. Each test builds a World, seeds order or
 * queue rows, calls make() for the gateway, and then checks returned values, stored rows, log
 * lines or stream emissions. The coroutines are driven by test::runSync, so the steps finish in
 * the order they are written. Shop S1, company company-1, current shift H2 and previous shift H1
 * come from World's constructor, and the shift cases depend on them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "../database/database_test_support.h"
#include "../orders/order_test_support.h"
#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "core/async/clock.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "support/run_sync.h"

using namespace marvo;
using OpStatus = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

// Answers online to every query and never pushes into _changes, so no connectivity change sets off
// a delivery; a test that wants one calls runPass() itself.
class Online final : public OutboundConnectivity {
public:
    [[nodiscard]] bool isOnline() const override { return true; }
    [[nodiscard]] Stream<bool> changes() const override { return _changes; }

private:
    Stream<bool> _changes;
};

// Refuses every order creation as booked on a closed shift, with the shift the test names.
class ClosedShiftRefusal final : public OutboundDelivery {
public:
    // An order without an entry here is still refused, but its outcome carries no notice.
    std::map<QString, OutboundEngineNotice> notices;  // by order id
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return std::chrono::seconds(5); }
    // No objection at this stage, so the refusal comes out of send() and takes the path of a
    // server's answer.
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation) override { co_return std::nullopt; }
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override {
        OutboundSendOutcome outcome;
        // The code is the one the seeded rows carry in lastErrorCode, so a refusal made by the
        // engine and one written straight into the queue look alike to the gateway.
        outcome.result = OutboundFailed{OutboundError{OutboundFailureClass::terminal, QStringLiteral("20048"),
                                                      QStringLiteral("closed"), std::nullopt, std::nullopt}};
        if (const auto found = notices.find(operation.entityId); found != notices.end()) outcome.notice = found->second;
        co_return outcome;
    }
};

// A legacy store that reports itself in use. migrate() moves nothing, so whatever backlog a test
// sets is still there when the exit summary asks for it.
class CountedLegacy final : public LegacyOutboundStore {
public:
    std::optional<int> backlog;  // none: the count fails
    QCoro::Task<int> migrate(QString) override { co_return 0; }
    [[nodiscard]] bool inUse() const override { return true; }
    QCoro::Task<int> backlogSize() override {
        // The exception leaves through the awaited task, which makes a failed count distinct from
        // a count of zero.
        if (!backlog) throw std::runtime_error("legacy store unreadable");
        co_return *backlog;
    }
};

// Builds a queue row whose operation id follows from kind and order id alone. Calling it again
// with the same two values gives the same id whatever status is passed, and tests use that to look
// up a row they enqueued earlier.
OutboundOperationRecord operation(const QString& orderId, Kind kind, OpStatus status,
                                  std::optional<QString> code = std::nullopt,
                                  const QString& company = QStringLiteral("company-1")) {
    OutboundOperationRecord r;
    r.kind = kind;
    r.entityId = orderId;
    r.operationId = QStringLiteral("op-") + QString::fromLatin1(enumName(kind)) + u'-' + orderId;
    // Any kind besides creation and edit falls through to the delete key, including the customer
    // and goods receipt rows of the exit summary cases. The status stream test replaces the key of
    // its customer row for that reason.
    r.deduplicationKey = kind == Kind::orderCreate ? OutboundDeduplicationKeys::orderCreate(orderId)
                         : kind == Kind::orderEdit ? OutboundDeduplicationKeys::orderEdit(orderId)
                                                   : OutboundDeduplicationKeys::orderDelete(orderId);
    r.companyId = company;
    r.status = status;
    r.lastErrorCode = std::move(code);
    // A fixed starting revision that makes rewrites visible: after a move the retried creation
    // must carry the order's new revision, while the running edit must still show 3.
    r.sourceRevision = 3;
    r.createdAtMs = 1000;
    r.updatedAtMs = 1000;
    // Only a settled row gets a completion time; the other statuses leave it unset.
    if (status == OpStatus::succeeded) r.completedAtMs = 1000;
    return r;
}

// Builds an order on the given shop and shift, where a null history means a sale without a shift.
// The old cash box and the error text are there to be replaced and cleared, so a move that forgets
// either one is caught.
OrderSnapshot order(const QString& id, const QString& shop, std::optional<QString> history) {
    OrderSnapshot s = test::fullOrder(id, 1);
    s.orderDetail->shopId = shop;
    s.orderDetail->cashboxHistoryId = std::move(history);
    s.orderDetail->cashboxId = QStringLiteral("CB-old");
    s.errorType = QStringLiteral("retry limit reached");
    return s;
}

// Wraps an object owned elsewhere in a shared_ptr. The aliasing constructor with an empty owner
// yields a non-null pointer without a control block, so nothing is ever deleted through it and
// use_count() stays 0. The object must outlive every copy; here it is a DAO of the database in
// World::t.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// A session's outbound side over a real database file: queue, engine, status reader, gateway.
struct World {
    // Declared first and so destroyed last: the store, the repository and the gateway are all
    // built over DAOs of this database.
    test::TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<OutboundQueueRepository> repository;
    std::shared_ptr<ClosedShiftRefusal> delivery = std::make_shared<ClosedShiftRefusal>();
    std::shared_ptr<OutboundSyncEngine> engine;
    std::shared_ptr<OutboundStatusReader> reader;
    // make() copies this pointer into the gateway's parts, so a test that wants another legacy
    // store has to assign it before calling make().
    std::shared_ptr<LegacyOutboundStore> legacy = std::make_shared<NoLegacyOutboundStore>();
    // Null until make() has run; tests use it directly only after that call.
    std::unique_ptr<OutboundSyncGateway> gateway;

    // Passing nullopt leaves the current shop unset, which is a case of its own for the gateway's
    // shop filter.
    explicit World(std::optional<QString> currentShop = QStringLiteral("S1")) {
        Log::init();
        LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
        test::runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        settings = test::runSync(LocalStorage::create(*store, secure));
        test::runSync(settings->setCompanyId(QStringLiteral("company-1")));
        if (currentShop) test::runSync(settings->setCurrentShopId(*currentShop));
        // The order of the two writes matters. Swapped, H2 would become the previous shift and the
        // stranded shift test would look for the wrong one.
        test::runSync(settings->setHistoryId(QStringLiteral("H1")));
        test::runSync(settings->setHistoryId(QStringLiteral("H2")));  // H1 is now the previous shift
        repository = std::make_shared<OutboundQueueRepositoryImpl>(queue(), t.db->dao<OutboundLeaseDao>());
        // Holds the settings by shared pointer and asks for the company id at each call, so a
        // stored copy keeps the settings alive and sees a company set later.
        auto company = [s = settings] { return s->companyId(); };
        // Only the third slot gets a delivery. The one test that runs engine passes therefore
        // queues nothing but order creations.
        engine = OutboundSyncEngine::create(repository, OutboundDeliveries{nullptr, nullptr, delivery},
                                            std::make_shared<Online>(), company);
        reader = std::make_shared<OutboundStatusReader>(repository, Clock::instance(), company);
    }
    // The gateway goes first because it was given the engine and the reader. Those two shut down
    // asynchronously, so they are waited for here in the body, while the database and the other
    // members still exist.
    ~World() {
        gateway.reset();
        test::runSync(engine->dispose());
        test::runSync(reader->dispose());
    }
    // Replaces any earlier gateway, which invalidates references returned before. Tests call this
    // once per World and then go on with w.gateway, so that subscriptions and state stay with one
    // object.
    OutboundSyncGateway& make() {
        gateway = std::make_unique<OutboundSyncGateway>(OutboundSyncGateway::Parts{
            unowned(queue()), engine, reader, legacy, std::make_shared<DatabaseOrderShiftMoves>(*t.db), settings});
        return *gateway;
    }
    OutboundOperationDao& queue() { return t.db->dao<OutboundOperationDao>(); }
    void enqueue(const OutboundOperationRecord& r) { test::runSync(queue().enqueue(r)); }
    void put(const OrderSnapshot& s) { test::runSync(t.db->dao<OrderDao>().put(s)); }
    // Dereferences the result without a check, so the order must have been stored before.
    OrderSnapshot stored(const QString& id) { return *test::runSync(t.db->dao<OrderDao>().get(id)); }
    // Reads the row as it is now, using nothing of the argument but its operation id. The row must
    // exist.
    OutboundOperationRecord operationOf(const OutboundOperationRecord& r) {
        return *test::runSync(queue().getByOperationId(r.operationId));
    }
};

// Searches the viewer's whole history for a substring, not just the latest entry, so the text
// should name ids or counts specific to the step under test.
bool logged(const QString& text) {
    for (const LogEntry& e : Log::viewer().history())
        if (e.message.contains(text)) return true;
    return false;
}

}  // namespace

// The queue decides which operations qualify: this company's order creations that failed
// permanently with code 20048. The order row then supplies the shop to compare and the shift to
// return, so both tables have to be seeded for a hit.
TEST(OutboundSyncGateway, findsTheFirstSaleRefusedOnAClosedShiftOfTheActiveShop) {
    const QString refused = QStringLiteral("20048");
    struct Case {
        const char* name;
        std::optional<QString> currentShop;
        std::vector<OrderSnapshot> orders;
        std::vector<OutboundOperationRecord> operations;
        std::optional<QString> expected;  // history id found
    };
    // In the fourth case all three creations are refused: o1 has no order row, o2 has no shift,
    // and o3 gives H7. This shows that an unusable candidate does not end the search. In the third
    // case no current shop is set, so the order of S9 is accepted instead of filtered out.
    const Case cases[] = {
        {"refused in the current shop",
         QStringLiteral("S1"),
         {order("o1", "S1", QStringLiteral("H1"))},
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, refused)},
         QStringLiteral("H1")},
        {"refused in another shop",
         QStringLiteral("S1"),
         {order("o1", "S9", QStringLiteral("H1"))},
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, refused)},
         std::nullopt},
        {"another shop with no current shop set",
         std::nullopt,
         {order("o1", "S9", QStringLiteral("H1"))},
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, refused)},
         QStringLiteral("H1")},
        {"a missing order row and one without a shift are skipped",
         QStringLiteral("S1"),
         {order("o2", "S1", std::nullopt), order("o3", "S1", QStringLiteral("H7"))},
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, refused),
          operation("o2", Kind::orderCreate, OpStatus::failedPermanent, refused),
          operation("o3", Kind::orderCreate, OpStatus::failedPermanent, refused)},
         QStringLiteral("H7")},
        {"another refusal code, an edit, a waiting creation",
         QStringLiteral("S1"),
         {order("o1", "S1", QStringLiteral("H1")), order("o2", "S1", QStringLiteral("H1")),
          order("o3", "S1", QStringLiteral("H1"))},
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("500")),
          operation("o2", Kind::orderEdit, OpStatus::failedPermanent, refused),
          operation("o3", Kind::orderCreate, OpStatus::retryWait, refused)},
         std::nullopt},
        {"another company's refusal",
         QStringLiteral("S1"),
         {order("o1", "S1", QStringLiteral("H1"))},
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, refused, QStringLiteral("company-2"))},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A new database for each case lets them all reuse ids such as o1 without their operation
        // ids or deduplication keys meeting.
        World w(c.currentShop);
        for (const auto& o : c.orders) w.put(o);
        for (const auto& r : c.operations) w.enqueue(r);
        const auto found = test::runSync(w.make().refusedClosedShift());
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->cashboxHistoryId, c.expected) << c.name;
            // The cash box has to come from the order row, since order() is the only place that
            // sets this value.
            EXPECT_EQ(found->cashboxId, QString("CB-old")) << c.name;
        }
    }
}

// Compares the two queries over the same rows: refusedClosedShift() accepts a refusal on any
// shift, strandedClosedShift() just one on the shift before the current one.
TEST(OutboundSyncGateway, aStrandedShiftIsARefusalOnThePreviousShiftOnly) {
    World w;
    w.put(order("on-current", "S1", QStringLiteral("H2")));
    w.enqueue(operation("on-current", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("20048")));
    EXPECT_EQ(test::runSync(w.make().strandedClosedShift()), std::nullopt) << "the current shift is not stranded";
    // The same refusal is found by the wider query, so the empty answer above comes from the shift
    // comparison and not from a row that failed to qualify.
    EXPECT_TRUE(test::runSync(w.gateway->refusedClosedShift()).has_value());

    // The refusal on H2 stays in the queue, so the search must go past it to reach the one on H1.
    w.put(order("on-previous", "S1", QStringLiteral("H1")));
    w.enqueue(operation("on-previous", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("20048")));
    const auto stranded = test::runSync(w.gateway->strandedClosedShift());
    ASSERT_TRUE(stranded.has_value());
    EXPECT_EQ(stranded->cashboxHistoryId, QString("H1"));
}

// Four orders cover the outcomes of a move from H1 to H3. o1 (refused) and o4 (parked) move, while
// o2 (delivered) and o3 (on H5) stay, which gives the count of 2 in the log line at the end.
TEST(OutboundSyncGateway, movingAClosedShiftsSalesRewritesWaitingOrdersAndRetriesTheirCreation) {
    World w;
    const auto refusedCreation = operation("o1", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("20048"));
    const auto runningEdit = [] {
        auto r = operation("o1", Kind::orderEdit, OpStatus::running);
        // A running row needs an owner and a lease that has not run out. 600'000 ms puts the end
        // ten minutes ahead, far beyond the test, so the edit counts as being in flight during the
        // move.
        r.leaseOwner = QStringLiteral("pass-1");
        r.leaseUntilMs = QDateTime::currentMSecsSinceEpoch() + 600'000;
        return r;
    }();
    w.put(order("o1", "S1", QStringLiteral("H1")));  // refused: moves, creation retried
    w.enqueue(refusedCreation);
    w.enqueue(runningEdit);
    w.put(order("o2", "S1", QStringLiteral("H1")));  // delivered: stays
    w.enqueue(operation("o2", Kind::orderCreate, OpStatus::succeeded));
    w.put(order("o3", "S1", QStringLiteral("H5")));  // another shift: stays
    w.enqueue(operation("o3", Kind::orderCreate, OpStatus::pending));
    OrderSnapshot parked = order("o4", "S1", QStringLiteral("H1"));  // parked basket, never queued
    // No queue row leads to this order, so the move has to find it by the order row itself.
    parked.futureTime = QStringLiteral("2026-01-03 10:00:00");
    parked.isPaid = false;
    parked.deleted = false;
    w.put(parked);
    // Read back from the database so that the later check is relative to the stored revision and
    // does not depend on what put() makes of it.
    const qint64 revisionBefore = w.stored("o1").localRevision;

    // The arguments are the new cash box, the new shift and the shift to leave, in that order.
    EXPECT_TRUE(test::runSync(w.make().changeHistoryIds(QStringLiteral("CB-new"), QStringLiteral("H3"), QStringLiteral("H1"))));

    const OrderSnapshot moved = w.stored("o1");
    EXPECT_EQ(moved.orderDetail->cashboxHistoryId, QString("H3"));
    EXPECT_EQ(moved.orderDetail->cashboxId, QString("CB-new"));
    // Exactly one step up: the shift and the cash box change in a single rewrite of the order, not
    // in two.
    EXPECT_EQ(moved.localRevision, revisionBefore + 1);
    EXPECT_EQ(moved.errorType, std::nullopt);
    EXPECT_EQ(w.stored("o4").orderDetail->cashboxHistoryId, QString("H3")) << "a parked basket moves too";
    EXPECT_EQ(w.stored("o2").orderDetail->cashboxHistoryId, QString("H1")) << "a delivered sale never moves";
    EXPECT_EQ(w.stored("o3").orderDetail->cashboxHistoryId, QString("H5"));

    const auto creation = w.operationOf(refusedCreation);
    // The creation must point at the rewritten order. Left at revision 3 it would no longer match
    // the content that is to be sent.
    EXPECT_EQ(creation.sourceRevision, moved.localRevision);
    EXPECT_EQ(creation.status, OpStatus::pending) << "the refused creation is retried";
    EXPECT_EQ(creation.lastErrorCode, std::nullopt);
    EXPECT_EQ(w.operationOf(runningEdit).sourceRevision, 3) << "an operation in flight keeps its revision";
    EXPECT_TRUE(logged("OutboundSyncGateway: moved 2 order(s) from shift H1 onto H3 [cashboxId=CB-new]"));
}

// Separates two results that both leave the orders as they were: nothing to move is a success with
// a count of 0, while a database error makes the call return false.
TEST(OutboundSyncGateway, aShiftWithNothingWaitingMovesNothingAndAFailedMoveIsReported) {
    World w;
    w.put(order("o1", "S1", QStringLiteral("H1")));
    w.enqueue(operation("o1", Kind::orderCreate, OpStatus::succeeded));
    EXPECT_TRUE(test::runSync(w.make().changeHistoryIds(QStringLiteral("CB"), QStringLiteral("H3"), QStringLiteral("H1"))));
    EXPECT_TRUE(logged("OutboundSyncGateway: moved 0 order(s) from shift H1 onto H3"));

    w.put(order("o2", "S1", QStringLiteral("H1")));
    w.enqueue(operation("o2", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("20048")));
    // The triggers cover both UPDATE and INSERT, so the move fails whichever statement the DAO
    // writes with. They are created after put(), because from here on every write to the orders
    // table aborts.
    w.t.exec(QStringLiteral("CREATE TRIGGER refuse_move BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                            "CREATE TRIGGER refuse_insert BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    EXPECT_FALSE(test::runSync(w.gateway->changeHistoryIds(QStringLiteral("CB"), QStringLiteral("H3"), QStringLiteral("H1"))))
        << "a failed move is not a reconnect";
    // The triggers do not affect reads, so this shows the row itself was left on the old shift.
    EXPECT_EQ(w.stored("o2").orderDetail->cashboxHistoryId, QString("H1"));
    EXPECT_TRUE(logged("OrderOutboundRepository: moving orders onto the new shift failed"));
}

// The summary adds up unsent queue rows of all companies and the legacy backlog. A backlog that
// cannot be counted is flagged separately and must keep the summary from being clear.
TEST(OutboundSyncGateway, theExitSummaryCountsEveryCompanyAndNeverTakesAnUnknownBacklogAsNothing) {
    struct Case {
        const char* name;
        std::vector<OutboundOperationRecord> operations;
        std::optional<std::optional<int>> legacy;  // none: no legacy store; inner none: unreadable
        OutboundExitSummary expected;
    };
    // A legacy backlog of 3 raises the total but appears under no kind, hence {3, false, false,
    // {}}. With an unreadable backlog the total is just the one queued sale and the third field is
    // set. Note the two empty values: a bare nullopt means no legacy store,
    // std::optional<int>(std::nullopt) one whose count throws.
    const Case cases[] = {
        {"nothing unsent", {operation("o1", Kind::orderCreate, OpStatus::succeeded)}, std::nullopt, {0, false, false, {}}},
        {"a waiting sale of another company",
         {operation("o1", Kind::orderCreate, OpStatus::pending, std::nullopt, QStringLiteral("company-2"))},
         std::nullopt,
         {1, false, false, {{Kind::orderCreate, 1}}}},
        {"a sale that failed for good",
         {operation("o1", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("20048")),
          operation("o2", Kind::orderEdit, OpStatus::blocked)},
         std::nullopt,
         {2, true, false, {{Kind::orderCreate, 1}, {Kind::orderEdit, 1}}}},
        {"a customer card and a goods receipt waiting, a sale sent",
         {operation("c1", Kind::customerCreate, OpStatus::retryWait), operation("r1", Kind::productImportAccept, OpStatus::pending),
          operation("o1", Kind::orderCreate, OpStatus::succeeded)},
         std::nullopt,
         {2, false, false, {{Kind::customerCreate, 1}, {Kind::productImportAccept, 1}}}},
        {"a counted legacy backlog", {}, std::optional<int>(3), {3, false, false, {}}},
        {"an unreadable legacy backlog",
         {operation("o1", Kind::orderCreate, OpStatus::pending)},
         std::optional<int>(std::nullopt),
         {1, false, true, {{Kind::orderCreate, 1}}}},
    };
    for (const Case& c : cases) {
        World w;
        if (c.legacy) {
            auto legacy = std::make_shared<CountedLegacy>();
            // Unwraps the outer optional only; an empty inner value is passed on and makes
            // backlogSize() throw.
            legacy->backlog = *c.legacy;
            w.legacy = legacy;
        }
        for (const auto& r : c.operations) w.enqueue(r);
        const OutboundExitSummary summary = test::runSync(w.make().exitSummary());
        EXPECT_EQ(summary, c.expected) << c.name;
        // Being clear takes both a total of zero and a known backlog, so neither condition may
        // stand in for the other.
        EXPECT_EQ(summary.isClear(), c.expected.unresolvedCount == 0 && !c.expected.legacyUnknown) << c.name;
    }
}

// Queue rows written by another build (a kind, status or failure class this one does not know)
// are unsent work as far as anyone can tell, unless they are settled.
TEST(OutboundSyncGateway, theExitSummaryCountsQueueRowsThisBuildCannotRead) {
    World w;
    w.enqueue(operation("o1", Kind::orderCreate, OpStatus::pending));
    // Written as raw SQL because the typed record cannot hold a kind, status or failure class
    // outside the enums. The class is set by a separate UPDATE, on a row whose kind and status are
    // both known.
    w.t.exec(QStringLiteral(
        "INSERT INTO outbound_operations (deduplication_key, operation_id, company_id, kind, entity_id, status) VALUES "
        "('k-kind', 'x1', 'company-1', 'orderTransfer', 'o2', 'pending'),"
        "('k-status', 'x2', 'company-1', 'orderCreate', 'o3', 'awaitingReview'),"
        "('k-class', 'x3', 'company-1', 'orderCreate', 'o4', 'retryWait'),"
        "('k-no-status', 'x4', 'company-1', 'orderCreate', 'o5', NULL),"
        "('k-settled', 'x5', 'company-1', 'orderTransfer', 'o6', 'succeeded');"
        "UPDATE outbound_operations SET last_failure_class = 'throttled' WHERE deduplication_key = 'k-class';"));
    const OutboundExitSummary summary = test::runSync(w.make().exitSummary());
    // One ordinary pending row plus x1 to x4. x5 has an unknown kind as well, but its status is
    // succeeded, so it is left out.
    EXPECT_EQ(summary.unresolvedCount, 5);
    EXPECT_FALSE(summary.isClear());
}

// Follows a notice from the delivery's outcome through an engine pass to the gateway's
// closedShifts() stream, which filters by shop and by the shifts kept in the settings.
TEST(OutboundSyncGateway, closedShiftNoticesOfTheEngineReachTheWindowOnlyForThisWorkstationsShiftsInTheActiveShop) {
    World w;
    auto notice = [](const char* shop, const char* history) {
        OutboundEngineNotice n;
        n.kind = OutboundEngineNotice::Kind::historyClosed;
        n.shopId = QString::fromLatin1(shop);
        n.cashboxId = QStringLiteral("CB-old");
        n.cashboxHistoryId = QString::fromLatin1(history);
        return n;
    };
    // S1 with H1 passes, being the active shop and this workstation's previous shift. S9 with H2
    // has a known shift but the wrong shop, and S1 with H9 names a shift that was never set here.
    w.delivery->notices = {{"own", notice("S1", "H1")}, {"other-shop", notice("S9", "H2")}, {"foreign", notice("S1", "H9")}};
    for (const char* id : {"own", "other-shop", "foreign"}) {
        // All three order rows carry S1 and H1, so the filter can tell them apart only by the
        // fields of the notice.
        w.put(order(QString::fromLatin1(id), "S1", QStringLiteral("H1")));
        w.enqueue(operation(QString::fromLatin1(id), Kind::orderCreate, OpStatus::pending));
    }
    std::vector<ClosedHistoryData> seen;
    // Listening starts before the pass, and the subscription stays in scope to the end, so silence
    // after dispose() is not caused by a dropped listener.
    Subscription s = w.make().closedShifts().listen([&](const ClosedHistoryData& d) { seen.push_back(d); });
    test::runSync(w.engine->runPass());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].cashboxHistoryId, QString("H1"));
    EXPECT_EQ(seen[0].shopId, QString("S1"));

    w.gateway->dispose();
    // Puts the refused creation back in line. Without it the second pass might have nothing to
    // send, and the unchanged count would prove nothing about dispose().
    test::runSync(w.engine->retry(w.operationOf(operation("own", Kind::orderCreate, OpStatus::pending)).operationId));
    test::runSync(w.engine->runPass());
    EXPECT_EQ(seen.size(), 1u) << "nothing after the session's end";
}

// retryOrder() returns the kinds it put back, creation before edit. The cancelled deletion is no
// longer open and is left out.
TEST(OutboundSyncGateway, retryingAnOrderRetriesItsOpenOperationsInOrder) {
    World w;
    w.enqueue(operation("o1", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("500")));
    w.enqueue(operation("o1", Kind::orderEdit, OpStatus::retryWait));
    w.enqueue(operation("o1", Kind::orderDelete, OpStatus::cancelled));
    EXPECT_EQ(test::runSync(w.make().retryOrder(QStringLiteral("o1"))), (std::vector<Kind>{Kind::orderCreate, Kind::orderEdit}));
    EXPECT_EQ(w.operationOf(operation("o1", Kind::orderCreate, OpStatus::pending)).status, OpStatus::pending);
    // An order without queue rows gives an empty list and a log line, not an error.
    EXPECT_TRUE(test::runSync(w.gateway->retryOrder(QStringLiteral("nothing-queued"))).empty());
    EXPECT_TRUE(logged("OutboundSyncGateway: nothing to retry for order nothing-queued"));
}

// The streams draw on the status reader, so a change in the queue reaches listeners on refresh().
// A stream whose own value is unchanged stays silent even when another entity's status has moved.
TEST(OutboundSyncGateway, statusStreamsFollowTheReaderAndEmitOnlyChanges) {
    using ES = outbound::OutboundEntityStatus;
    World w;
    auto& gateway = w.make();
    auto customer = operation("cu-1", Kind::orderCreate, OpStatus::pending);
    // Kind, operation id and key are replaced together. The helper derived the last two from an
    // order creation, and a mismatch would file the customer under an order's identity.
    customer.kind = Kind::customerCreate;
    customer.operationId = QStringLiteral("op-customer-cu-1");
    customer.deduplicationKey = OutboundDeduplicationKeys::customerCreate(QStringLiteral("cu-1"));
    w.enqueue(customer);
    w.enqueue(operation("o1", Kind::orderCreate, OpStatus::failedPermanent, QStringLiteral("500")));

    std::vector<ES> customerStatuses;
    auto customerStream = gateway.statusOf(QStringLiteral("cu-1"));
    Subscription a = customerStream.listen([&](const ES& s) { customerStatuses.push_back(s); });
    std::vector<std::vector<ES>> lists;
    // The blank id is dropped and gets no place in the result: three entries go in and each list
    // that comes out has two, for o1 and o2 in that order.
    auto listStream = gateway.watchStatuses({{QStringLiteral("o1"), OutboundEntityKind::order},
                                             {QString(), OutboundEntityKind::order},
                                             {QStringLiteral("o2"), OutboundEntityKind::order}});
    Subscription b = listStream.listen([&](const std::vector<ES>& l) { lists.push_back(l); });
    int nothing = 0;
    // With nothing but a blank id there is no entity left to watch, and the stream must not emit
    // even an empty list.
    auto emptyStream = gateway.watchStatuses({{QString(), OutboundEntityKind::order}});
    Subscription c = emptyStream.listen([&](const std::vector<ES>&) { ++nothing; });

    test::runSync(w.reader->refresh());
    test::runSync(w.reader->refresh());  // the same statuses again: nothing new
    // A pending row is shown as sending, and two refreshes lead to a single emission.
    EXPECT_EQ(customerStatuses, std::vector<ES>{ES::sending});
    // o2 has no queue row and is reported as notQueued rather than left out, so positions in the
    // list stay stable.
    EXPECT_EQ(lists, (std::vector<std::vector<ES>>{{ES::failed, ES::notQueued}}));
    EXPECT_EQ(gateway.getStatusSnapshot().of(QStringLiteral("o1")), ES::failed);

    test::runSync(gateway.retryOrder(QStringLiteral("o1")));
    test::runSync(w.reader->refresh());
    EXPECT_EQ(lists.back(), (std::vector<ES>{ES::sending, ES::notQueued}));
    // The refresh after the retry changed o1 only, so the customer's stream still has its one
    // value.
    EXPECT_EQ(customerStatuses.size(), 1u);
    EXPECT_EQ(nothing, 0);
}
