/*
 * Runs the outbound queue's storage against a test database, from the enum and dependency
 * vocabulary up to enqueueing, claiming, purging, importing and watching. Operations are written
 * through the DAO and read back through it, while raw SQL plants rows the DAO itself would not
 * write, such as unknown enum names or broken dependencies. The deduplication key is what
 * identifies an operation: enqueue and appendAll respect a stored key, save overwrites it. An
 * operation and its dependency rows live in two tables that have to change together, which is why
 * several tests count both.
 */
#include <QSet>

#include <gtest/gtest.h>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/models/outbound_enum_text.h"
#include "core/services/logging/log.h"
#include "outbound_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace outbound_queue_test {
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

// GoogleTest builds a new fixture object for each test, so every test has its own QueueDatabase
// member and shares no fixture state with the others.
class OutboundQueueTest : public ::testing::Test {
protected:
    QueueDatabase q;
    OutboundOperationDao& dao() { return q.queue(); }
    // An empty list has two meanings here: the operation has no dependencies, or no readable
    // operation is stored under the key. A test that expects an empty list must check separately
    // that the row exists.
    std::vector<OutboundDependencyRecord> storedDependencies(const QString& key) {
        auto r = runSync(dao().getByDeduplicationKey(key));
        return r ? r->dependencies : std::vector<OutboundDependencyRecord>{};
    }
};

TEST(OutboundVocabularyTest, StatusTerminalityAndKindEntities) {
    // A permanent failure is still open work, since somebody has to resolve it. The unresolved
    // queries and the purge tests below rest on this division.
    EXPECT_FALSE(isTerminal(Status::failedPermanent));
    EXPECT_TRUE(isTerminal(Status::cancelled));
    EXPECT_TRUE(isTerminal(Status::succeeded));
    EXPECT_EQ(entityKind(Kind::eposLogUpload), OutboundEntityKind::order);
    EXPECT_EQ(entityKind(Kind::productImportAccept), OutboundEntityKind::productImport);
    EXPECT_EQ(enumText(Kind::orderCreate), QStringLiteral("OutboundOperationKind.orderCreate"));
    // Names are matched with case, so a capital first letter finds no value.
    EXPECT_FALSE(enumFromName<Kind>(QStringLiteral("OrderCreate")).has_value());
    EXPECT_EQ(enumFromName<Kind>(QStringLiteral("orderCreate")), Kind::orderCreate);
}

TEST(OutboundVocabularyTest, RecordEqualityFollowsDependencyOrderAndFlags) {
    const auto a = operation(QStringLiteral("o1"), Kind::orderCreate, Status::pending, {onProduct("p"), onCustomer("c")});
    auto b = operation(QStringLiteral("o1"), Kind::orderCreate, Status::pending, {onCustomer("c"), onProduct("p")});
    // The same two dependencies in another order make a different record, so reads have to return
    // them in the order they were stored.
    EXPECT_NE(a, b);
    auto c = a;
    // The flag has three states. The record built by the helper has it unset, and unset is not the
    // same as false, neither for equality nor for the hash.
    c.flags.skipOfd = false;
    EXPECT_NE(a, c);
    EXPECT_NE(qHash(a), qHash(c));
    EXPECT_TRUE(toString(a).startsWith(QStringLiteral("OutboundOperationRecord(operationId: op-orderCreate-o1, ")));
    EXPECT_TRUE(toString(a).contains(QStringLiteral(
        "dependencies: [OutboundDependencyRecord.entity(entityType: OutboundEntityType.product, entityId: p), ")));
    EXPECT_TRUE(toString(a).endsWith(QStringLiteral("flags: OutboundFlagsRecord(skipOfd: null))")));
}

TEST(OutboundVocabularyTest, ReleasingALeaseCountsTheAbandonedClaim) {
    auto r = operation(QStringLiteral("o1"), Kind::orderCreate, Status::running);
    r.leaseOwner = QStringLiteral("outbound-3");
    r.leaseUntilMs = 5000;
    r.correlationId = QStringLiteral("corr");
    r.lastFailureClass = OutboundFailureClass::retryable;
    r.lastErrorCode = QStringLiteral("500");
    r.backoffAttempt = 2;
    r.attemptCount = 4;
    // Releasing turns a running record back into pending work. The attempt count goes from 4 to 5
    // because the abandoned claim may already have sent something.
    const auto released = r.releaseLease(9000);
    // The expected record starts as a copy, so fields not changed below must survive the release:
    // the error code stays 500 and the backoff attempt stays 2. The failure class is cleared
    // because it described an earlier attempt, not the abandoned one.
    auto expected = r;
    expected.status = Status::pending;
    expected.attemptCount = 5;
    expected.leaseOwner.reset();
    expected.leaseUntilMs.reset();
    expected.correlationId.reset();
    expected.lastFailureClass.reset();
    expected.updatedAtMs = 9000;
    EXPECT_EQ(released, expected);
}

TEST(OutboundVocabularyTest, DependencyColumnsAcceptExactlyTheTwoForms) {
    const auto product = std::optional(OutboundEntityType::product);
    const auto id = std::optional(QStringLiteral("x"));
    // The arguments are entity id, entity type, operation id and form. A valid call fills just the
    // columns of its own form and leaves the others null.
    EXPECT_EQ(dependencyFromColumns(id, product, std::nullopt, OutboundDependencyType::entity), onProduct("x"));
    EXPECT_EQ(dependencyFromColumns(std::nullopt, std::nullopt, id, OutboundDependencyType::operation), onOperation("x"));
    struct Bad {
        std::optional<QString> entityId;
        std::optional<OutboundEntityType> entityType;
        std::optional<QString> operationId;
        OutboundDependencyType type;
    };
    // In turn: an entity form that also has an operation id, one with an empty id, one without a
    // type, an operation form with an empty id, and one that also has an entity id.
    for (const auto& bad : {Bad{id, product, id, OutboundDependencyType::entity},
                            Bad{QStringLiteral(""), product, std::nullopt, OutboundDependencyType::entity},
                            Bad{id, std::nullopt, std::nullopt, OutboundDependencyType::entity},
                            Bad{std::nullopt, std::nullopt, QStringLiteral(""), OutboundDependencyType::operation},
                            Bad{id, std::nullopt, id, OutboundDependencyType::operation}}) {
        // The inner catch checks the message and throws again; without the rethrow the outer macro
        // would see no exception and fail.
        EXPECT_THROW(
            {
                try {
                    (void)dependencyFromColumns(bad.entityId, bad.entityType, bad.operationId, bad.type);
                } catch (const OutboundFormatError& e) {
                    EXPECT_STREQ(e.what(), "Invalid outbound dependency");
                    throw;
                }
            },
            OutboundFormatError);
    }
}

TEST_F(OutboundQueueTest, BareRowTakesTheColumnDefaults) {
    // Only the key and the kind are given, so everything read below comes from the column
    // defaults.
    q.exec(QStringLiteral("INSERT INTO outbound_operations (deduplication_key, kind) VALUES ('k', 'orderCreate')"));
    const auto row = runSync(q.db->read([](Sql& s) {
        Query r = s.query(QStringLiteral("SELECT operation_id, company_id, entity_id, sequence, source_revision, attempt_count, "
                                         "backoff_attempt, created_at_ms, updated_at_ms, status, skip_ofd FROM outbound_operations"));
        r.next();
        QStringList values;
        // NULL is spelled out because it would otherwise look the same as an empty text in the
        // joined string.
        for (int i = 0; i < r.columnCount(); ++i) values << (isNull(r.value(i)) ? QStringLiteral("NULL") : sqlValueText(r.value(i)));
        return values.join(u',');
    }));
    // Three empty texts, six zeros, then NULL for status and skip_ofd.
    EXPECT_EQ(row, QStringLiteral(",,,0,0,0,0,0,0,NULL,NULL"));
    // The table itself refuses a flag value of 2, while NULL stays allowed as the unset state.
    EXPECT_THROW(q.exec(QStringLiteral("UPDATE outbound_operations SET skip_ofd = 2")), DbException);
    q.exec(QStringLiteral("UPDATE outbound_operations SET skip_ofd = NULL"));
    // A status-less (legacy) record is stored and read back, and is no pending work.
    const auto stored = runSync(dao().getByDeduplicationKey(QStringLiteral("k")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->status.has_value());
}

TEST_F(OutboundQueueTest, EnqueueStoresTheOperationWithItsDependenciesInOrder) {
    const auto record = operation(QStringLiteral("o1"), Kind::orderCreate, Status::pending,
                                  {onCustomer("c1"), onProduct("p1"), onOperation("op-x")});
    // Enqueue returns the record that is in the queue afterwards, which for a new key is the one
    // passed in.
    EXPECT_EQ(runSync(dao().enqueue(record)), record);
    EXPECT_EQ(runSync(dao().getByDeduplicationKey(record.deduplicationKey)), record);
    EXPECT_EQ(runSync(dao().getByOperationId(record.operationId)), record);
    // The table starts empty, so rowid order is insertion order. It shows that the dependencies
    // were written in the order of the record's list.
    const auto keys = runSync(q.db->read([](Sql& s) {
        Query r = s.query(QStringLiteral("SELECT dependency_key FROM outbound_operation_dependencies ORDER BY rowid"));
        QStringList out;
        while (r.next()) out << sqlValueText(r.value(0));
        return out;
    }));
    EXPECT_EQ(keys, QStringList({"entity:customer:c1", "entity:product:p1", "operation:op-x"}));
}

TEST_F(OutboundQueueTest, EnqueueKeepsTheStoredOperationOfTheSameKey) {
    auto stored = operation(QStringLiteral("o1"), Kind::orderCreate, Status::retryWait, {onCustomer("c1")});
    stored.attemptCount = 3;
    // Seeded with save, which writes the record as given, attempt count and retry status included.
    runSync(dao().save(stored));
    auto again = operation(QStringLiteral("o1"), Kind::orderCreate, Status::pending, {onProduct("p9")});
    again.operationId = QStringLiteral("another");
    // The key is already taken, so enqueue returns the stored operation and ignores the new id and
    // dependencies. Queueing the same work twice therefore cannot reset its 3 attempts.
    EXPECT_EQ(runSync(dao().enqueue(again)), stored);
    EXPECT_EQ(runSync(dao().getByDeduplicationKey(stored.deduplicationKey)), stored);
}

TEST_F(OutboundQueueTest, EnqueueReplacesARowThisProgramCannotRead) {
    q.exec(QStringLiteral("INSERT INTO outbound_operations (deduplication_key, kind, status) VALUES "
                          "('orderCreate:o1', 'orderCreate', 'someFutureStatus')"));
    // An unknown status makes the row unreadable, and the read reports it as absent. Enqueue then
    // takes the key as free and replaces the row, where a readable one would have been kept.
    EXPECT_FALSE(runSync(dao().getByDeduplicationKey(QStringLiteral("orderCreate:o1"))).has_value());
    const auto record = operation(QStringLiteral("o1"));
    EXPECT_EQ(runSync(dao().enqueue(record)), record);
    EXPECT_EQ(runSync(dao().getByDeduplicationKey(record.deduplicationKey)), record);
}

TEST_F(OutboundQueueTest, AppendAllStoresOnlyNewKeysFirstOneWins) {
    q.exec(QStringLiteral("INSERT INTO outbound_operations (deduplication_key, kind, last_failure_class) VALUES "
                          "('orderCreate:old', 'orderCreate', 'cosmicRay')"));
    auto first = operation(QStringLiteral("new"));
    auto second = first;
    second.operationId = QStringLiteral("second");
    // Both new records share the key orderCreate:new, so the second is dropped. The old key counts
    // as taken although its row cannot be read: appendAll goes by the key alone and, unlike
    // enqueue, does not replace such a row. That leaves 2 rows, and the old one is still
    // unreadable.
    runSync(dao().appendAll({first, second, operation(QStringLiteral("old"))}));
    EXPECT_EQ(runSync(dao().getByDeduplicationKey(first.deduplicationKey)), first);
    EXPECT_EQ(q.count(QStringLiteral("outbound_operations")), 2);
    EXPECT_FALSE(runSync(dao().getByDeduplicationKey(QStringLiteral("orderCreate:old"))).has_value());
}

TEST_F(OutboundQueueTest, SaveReplacesTheDependenciesAndDropsRepeatedKeys) {
    runSync(dao().save(operation(QStringLiteral("o1"), Kind::orderCreate, Status::pending,
                                 {onProduct("p1"), onProduct("p2"), onCustomer("c")})));
    // Saving under the same key replaces the whole dependency list: p1 and c disappear, and the
    // repeated p2 is stored once. The row count proves that no dependency rows of the first save
    // are left behind.
    runSync(dao().save(operation(QStringLiteral("o1"), Kind::orderCreate, Status::blocked, {onProduct("p2"), onProduct("p2")})));
    EXPECT_EQ(storedDependencies(QStringLiteral("orderCreate:o1")), std::vector<OutboundDependencyRecord>{onProduct("p2")});
    EXPECT_EQ(q.count(QStringLiteral("outbound_operation_dependencies")), 1);
}

TEST_F(OutboundQueueTest, UnreadableRowsAreSkippedByRecordReadsOnly) {
    runSync(dao().save(operation(QStringLiteral("good"), Kind::productCreate)));
    runSync(dao().save(operation(QStringLiteral("odd"), Kind::productCreate)));
    // Rows can be unreadable in different places: here the failure class, next the kind, and last
    // the entity type of a dependency. The last one hides the operation that owns the dependency.
    q.exec(QStringLiteral("UPDATE outbound_operations SET last_failure_class = 'meteor' WHERE entity_id = 'odd'"));
    q.exec(QStringLiteral("INSERT INTO outbound_operations (deduplication_key, kind, status, entity_id) VALUES "
                          "('x', 'teleport', 'pending', 'odd-kind')"));
    runSync(dao().save(operation(QStringLiteral("dep"), Kind::orderCreate, Status::pending, {onProduct("p")})));
    q.exec(QStringLiteral("UPDATE outbound_operation_dependencies SET entity_type = 'spaceship'"));

    // One unreadable row must not fail the whole read; it is left out and the readable one is
    // still returned.
    const auto records = runSync(dao().getByStatuses(QStringLiteral("company-1"), {Status::pending}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().entityId, QStringLiteral("good"));
    EXPECT_TRUE(runSync(dao().getByEntityId(QStringLiteral("odd"))).empty());
    EXPECT_FALSE(runSync(dao().getByDeduplicationKey(QStringLiteral("productCreate:odd"))).has_value());
    EXPECT_FALSE(runSync(dao().getByDeduplicationKey(QStringLiteral("orderCreate:dep"))).has_value());
    // Keys and entity ids are read without building records, so unreadable rows still appear. That
    // keeps their keys known and lets them be deleted, as the count of 2 below shows.
    EXPECT_EQ(runSync(dao().getKeys()),
              QSet<QString>({"productCreate:good", "productCreate:odd", "x", "orderCreate:dep"}));
    EXPECT_EQ(runSync(dao().getEntityIds({Kind::productCreate})), QSet<QString>({"good", "odd"}));
    EXPECT_EQ(runSync(dao().deleteByKeys({QStringLiteral("productCreate:odd"), QStringLiteral("x")})), 2);
}

TEST_F(OutboundQueueTest, ABrokenDependencyRowFailsTheReadOfItsOperation) {
    runSync(dao().save(operation(QStringLiteral("o1"), Kind::orderCreate, Status::pending, {onProduct("p")})));
    // The row now has both an entity and an operation id, which fits neither dependency form.
    // Unlike an unknown enum name, which only hides the record, this broken shape makes the read
    // throw.
    q.exec(QStringLiteral("UPDATE outbound_operation_dependencies SET operation_id = 'also'"));
    EXPECT_THROW(runSync(dao().getByEntityId(QStringLiteral("o1"))), OutboundFormatError);
}

TEST_F(OutboundQueueTest, QueriesByEntityOperationKeyAndReference) {
    runSync(dao().saveAll({operation("o1", Kind::orderCreate, Status::pending, {onCustomer("c1")}),
                           operation("o1", Kind::orderEdit, Status::succeeded),
                           operation("o2", Kind::orderCreate, Status::failedPermanent),
                           operation("c1", Kind::customerCreate, Status::retryWait)}));
    // Collects the deduplication keys, since an entity id alone would not tell o1's create from
    // its edit. They are sorted because these checks do not depend on the order of the results.
    const auto entityIds = [](const OutboundOperationDao::Records& records) {
        QStringList ids;
        for (const auto& r : records) ids << r.deduplicationKey;
        ids.sort();
        return ids;
    };
    // The empty and the repeated id add nothing, and o1's edit is left out because it has
    // succeeded.
    EXPECT_EQ(entityIds(runSync(dao().getByEntityIds({"o1", "o2", "", "o1"}, {Status::pending, Status::failedPermanent}))),
              QStringList({"orderCreate:o1", "orderCreate:o2"}));
    // The optional kind narrows the result further: o1's pending create matches the statuses but
    // not the kind.
    EXPECT_EQ(entityIds(runSync(dao().getByEntityIds({"o1"}, {Status::succeeded, Status::pending}, Kind::orderEdit))),
              QStringList({"orderEdit:o1"}));
    // An empty filter selects nothing. If it meant "no restriction", a caller with an empty list
    // would get the entire queue.
    EXPECT_TRUE(runSync(dao().getByEntityIds({"", ""}, {Status::pending})).empty());
    EXPECT_TRUE(runSync(dao().getByEntityIds({"o1"}, {})).empty());
    // Finds the operation on the customer itself and also the order that depends on it.
    EXPECT_EQ(entityIds(runSync(dao().referencing(QStringLiteral("c1")))),
              QStringList({"customerCreate:c1", "orderCreate:o1"}));
    EXPECT_TRUE(runSync(dao().referencing(QString())).empty());
    EXPECT_EQ(entityIds(runSync(dao().getByOperationIds({"op-orderCreate-o2", "op-customerCreate-c1", "nope"}))),
              QStringList({"customerCreate:c1", "orderCreate:o2"}));
    // Called without statuses it returns the open operations, so the succeeded edit is missing.
    EXPECT_EQ(entityIds(runSync(dao().getByStatusesInEveryCompany())),
              QStringList({"customerCreate:c1", "orderCreate:o1", "orderCreate:o2"}));
    EXPECT_TRUE(runSync(dao().getByStatuses(QStringLiteral("company-2"), {Status::pending})).empty());
    EXPECT_TRUE(runSync(dao().getByStatuses(QStringLiteral("company-1"), {})).empty());
}

// What the product, order and customer merges ask before overwriting a row with the server's.
TEST_F(OutboundQueueTest, UnsentEntityIdsCountEveryOpenStatus) {
    struct Case {
        Status status;
        bool pending;
    };
    const std::vector<Case> cases{{Status::pending, true},    {Status::running, true},          {Status::blocked, true},
                                  {Status::retryWait, true},  {Status::failedPermanent, true},  {Status::succeeded, false},
                                  {Status::cancelled, false}};
    OutboundOperationDao::Records records;
    QStringList ids;
    QSet<QString> expected;
    // Each status name doubles as the entity id, so a wrong result names the status that was
    // misjudged.
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(enumName(c.status));
        records.push_back(operation(id, Kind::productCreate, c.status));
        ids << id;
        if (c.pending) expected.insert(id);
    }
    // The id "pending" now exists under two kinds, which shows that the answer depends on the kind
    // and not on the id alone.
    records.push_back(operation(QStringLiteral("pending"), Kind::customerCreate, Status::pending));
    runSync(dao().saveAll(records));
    // Ids that are not in the queue, or are empty, must simply not come back.
    ids << QStringLiteral("unknown") << QString();
    EXPECT_EQ(runSync(dao().unresolvedEntityIdsAmong({Kind::productCreate}, ids)), expected);
    EXPECT_EQ(runSync(dao().unresolvedEntityIdsAmong({Kind::customerCreate}, ids)), QSet<QString>({"pending"}));
    EXPECT_TRUE(runSync(dao().unresolvedEntityIdsAmong({Kind::orderEdit}, ids)).isEmpty());
    // The same answer from inside a caller's transaction, seeing that transaction's own writes.
    const auto inside = runSync(q.db->write(OutboundOperationDao::queueTables(), [](Sql& sql) {
        OutboundOperationDao::enqueue(sql, operation(QStringLiteral("fresh"), Kind::orderEdit));
        // The fresh edit is found before the commit. The id "pending" is asked for too, but it is
        // queued only as a product and a customer, so these order kinds do not match it.
        return OutboundOperationDao::unresolvedEntityIdsAmong(sql, {Kind::orderCreate, Kind::orderEdit, Kind::orderDelete},
                                                              {QStringLiteral("fresh"), QStringLiteral("pending")});
    }));
    EXPECT_EQ(inside, QSet<QString>({"fresh"}));
    const auto fromRanges = runSync(q.db->read([](Sql& sql) {
        // The ids may come as a vector or as a set. The first call drops "succeeded" and returns
        // "running", the second returns "pending", and the sum is the union of both.
        const auto a = OutboundOperationDao::unresolvedEntityIdsAmong(sql, {Kind::productCreate},
                                                                      std::vector<QString>{"running", "succeeded"});
        const auto b = OutboundOperationDao::unresolvedEntityIdsAmong(sql, {Kind::customerCreate}, QSet<QString>{"pending"});
        return a + b;
    }));
    EXPECT_EQ(fromRanges, QSet<QString>({"running", "pending"}));
}

TEST_F(OutboundQueueTest, AClaimIsStoredAndAnExpiredOneReleased) {
    runSync(dao().enqueue(operation(QStringLiteral("o1"))));
    auto claimed = *runSync(dao().getByDeduplicationKey(QStringLiteral("orderCreate:o1")));
    // A claim is an ordinary save of the record with running status, an owner and a lease end.
    claimed.status = Status::running;
    claimed.leaseOwner = QStringLiteral("outbound-1");
    claimed.leaseUntilMs = 241000;
    runSync(dao().save(claimed));
    const auto running = runSync(dao().getByStatuses(QStringLiteral("company-1"), {Status::running}));
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running.front().leaseOwner, QStringLiteral("outbound-1"));
    // A claimed operation still counts as unresolved, so a merge that asks while it is being sent
    // learns that local work is open.
    EXPECT_EQ(runSync(dao().unresolvedEntityIdsAmong({Kind::orderCreate}, {QStringLiteral("o1")})), QSet<QString>({"o1"}));
    // The release works on the record in memory; the queue sees it only through this save. At
    // 300000 the lease until 241000 is over, and the one abandoned claim makes the attempt count
    // 1.
    runSync(dao().save(running.front().releaseLease(300000)));
    const auto released = *runSync(dao().getByOperationId(claimed.operationId));
    EXPECT_EQ(released.status, Status::pending);
    EXPECT_EQ(released.attemptCount, 1);
    EXPECT_FALSE(released.leaseOwner.has_value());
}

TEST_F(OutboundQueueTest, PurgeKeepsOldOperationsThatOpenOnesStillAwait) {
    auto awaited = operation(QStringLiteral("o1"), Kind::orderCreate, Status::succeeded);
    awaited.updatedAtMs = 100;
    auto atCutoff = operation(QStringLiteral("o2"), Kind::orderCreate, Status::cancelled);
    // Exactly at the cutoff of 500, so it stays: only operations updated before the cutoff are
    // purged.
    atCutoff.updatedAtMs = 500;
    auto old = operation(QStringLiteral("o3"), Kind::orderCreate, Status::succeeded);
    old.updatedAtMs = 100;
    // Pending and dependent on the first order, which therefore survives the purge although it
    // finished at 100. Removing it would leave the waiter with a dependency that cannot be found.
    auto waiter = operation(QStringLiteral("o1"), Kind::eposLogUpload, Status::pending, {onOperation(awaited.operationId)});
    runSync(dao().saveAll({awaited, atCutoff, old, waiter}));
    EXPECT_EQ(runSync(dao().purgeBefore(QStringLiteral("company-1"), 500)), 1);
    EXPECT_EQ(runSync(dao().getKeys()), QSet<QString>({"orderCreate:o1", "orderCreate:o2", "eposLogUpload:o1"}));
    // Once the waiter has succeeded nothing open awaits the first order, and the next purge takes
    // it. The waiter was itself updated at 600, after the cutoff, and stays.
    waiter.status = Status::succeeded;
    waiter.updatedAtMs = 600;
    runSync(dao().save(waiter));
    EXPECT_EQ(runSync(dao().purgeBefore(QStringLiteral("company-1"), 500)), 1);
    EXPECT_EQ(runSync(dao().getKeys()), QSet<QString>({"orderCreate:o2", "eposLogUpload:o1"}));
}

TEST_F(OutboundQueueTest, DeletesClearsAndHistoryRoots) {
    auto a = operation(QStringLiteral("o1"));
    a.historyRootId = QStringLiteral("root");
    a.createdAtMs = 50;
    auto b = operation(QStringLiteral("o2"), Kind::orderCreate, Status::succeeded);
    b.historyRootId = QStringLiteral("root");
    b.createdAtMs = 20;
    auto c = operation(QStringLiteral("o3"), Kind::orderCreate, Status::pending, {onProduct("p")});
    runSync(dao().saveAll({a, b, c}));
    // A root's birth is the earliest creation time among its operations, here the smaller of 50
    // and 20, and a succeeded operation counts too. The third operation was given no root and adds
    // no entry.
    EXPECT_EQ(runSync(dao().historyRootBirths(QStringLiteral("company-1"))), (std::map<QString, qint64>{{"root", 20}}));
    EXPECT_EQ(runSync(dao().deleteByKeys({"nope"})), 0);
    EXPECT_EQ(runSync(dao().deleteByKeys({})), 0);
    // The kept operation must also keep its dependency row, hence the count of 1 below; a full
    // clear empties both tables.
    runSync(dao().clearExcept({QStringLiteral("orderCreate:o3")}));
    EXPECT_EQ(runSync(dao().getKeys()), QSet<QString>({"orderCreate:o3"}));
    EXPECT_EQ(q.count(QStringLiteral("outbound_operation_dependencies")), 1);
    runSync(dao().clear());
    EXPECT_EQ(q.count(QStringLiteral("outbound_operations")), 0);
    EXPECT_EQ(q.count(QStringLiteral("outbound_operation_dependencies")), 0);
}

TEST_F(OutboundQueueTest, ImportReportsFailureByResultAndLog) {
    // Importing nothing is a success, not a failure.
    EXPECT_TRUE(runSync(dao().importAll({})));
    EXPECT_TRUE(runSync(dao().importAll({operation(QStringLiteral("o1"))})));
    // A refused dependency row rolls back the whole import, the operations written before it too.
    q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON outbound_operation_dependencies "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Log::init();
    // Import answers a database failure with false instead of an exception, so the caller has to
    // look at the result; the cause goes to the log.
    EXPECT_FALSE(runSync(dao().importAll({operation(QStringLiteral("o2")),
                                          operation(QStringLiteral("o3"), Kind::orderCreate, Status::pending, {onProduct("p")})})));
    EXPECT_EQ(runSync(dao().getKeys()), QSet<QString>({"orderCreate:o1"}));
    bool logged = false;
    for (const auto& e : Log::viewer().history()) logged = logged || e.message.contains(QStringLiteral("import outbound operation error"));
    EXPECT_TRUE(logged);
}

TEST_F(OutboundQueueTest, WatchSignalsCommittedQueueChanges) {
    int events = 0;
    auto stream = dao().watch();
    auto sub = stream.listen([&](const std::monostate&) { ++events; });
    runSync(dao().enqueue(operation(QStringLiteral("o1"))));
    // The event may arrive after the write has returned, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(waitUntil([&] { return events == 1; }));
    // Clearing the imports does not touch the queue and must raise no event: the count goes from 1
    // to 2 for the delete that follows.
    runSync(q.imports().clear());
    runSync(dao().deleteByKeys({QStringLiteral("orderCreate:o1")}));
    EXPECT_TRUE(waitUntil([&] { return events == 2; }));
}

}  // namespace

}  // namespace outbound_queue_test
