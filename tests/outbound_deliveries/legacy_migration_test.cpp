/*
 * Checks the one-time handover of unsent work from the old store into the outbound queue.
 * In-memory fakes supply the old orders, customers and attempt counts, and record what the
 * migration marks. Each test stores the orders in the new database, lists their old sync states,
 * runs the migration for a company and inspects the queued operations. The number returned by a
 * run is the number of operations it added, so a sale with several pieces of work counts more than
 * once. A per-company marker keeps a finished handover from running again.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/local_source/legacy_sync_state.h"
#include "delivery_fixture.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"

namespace marvo::test {
namespace {

using Kind = OutboundOperationKind;

// Marking only records the ids and does not shorten the lists, so a second run is offered the same
// orders and customers again.
struct FakeLegacyStore final : LegacyIsarStore {
    // While this is true the migration postpones itself and hands nothing over.
    bool backlog = false;
    std::vector<LegacyUnsentOrder> orders;
    QStringList customers;
    QSet<QString> ordersMarked, customersMarked;
    QCoro::Task<bool> hasLegacyBacklog() override { co_return backlog; }
    QCoro::Task<std::vector<LegacyUnsentOrder>> getLegacyUnsentOrders(QString) override {
        auto copy = orders;
        co_return copy;
    }
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString) override {
        auto copy = customers;
        co_return copy;
    }
    QCoro::Task<> markLegacyOrdersQueued(QSet<QString> ids) override {
        ordersMarked += ids;
        co_return;
    }
    QCoro::Task<> markLegacyCustomersQueued(QSet<QString> ids) override {
        customersMarked += ids;
        co_return;
    }
    QCoro::Task<bool> forgetLegacyClientDebts(QSet<QString>) override { co_return true; }
};

struct FakeLegacyState final : LegacySyncState {
    QSet<QString> marks;
    std::map<QString, qint64> attempts;
    [[nodiscard]] LegacyCursorSnapshot readCursors() const override { return {}; }
    [[nodiscard]] qint64 orderSyncAttemptsOf(const QString& id) const override {
        // An order without a recorded count has made 0 attempts.
        const auto found = attempts.find(id);
        return found == attempts.end() ? 0 : found->second;
    }
    [[nodiscard]] bool isMarked(const QString& flag) const override { return marks.contains(flag); }
    QCoro::Task<> mark(QString flag) override {
        marks.insert(flag);
        co_return;
    }
};

struct MigrationFixture : DeliveryFixture {
    FakeLegacyStore legacy;
    FakeLegacyState state;
    // The migration works on the two fakes above it, so a test can change them between runs and
    // the next run sees the change.
    LegacyOutboundMigration migration{*d.db, legacy, state, session, intents.factory(), [] { return QStringLiteral("user-1"); }};

    // Writes the order straight to its table without queueing anything, so any operation found
    // later comes from the migration.
    void storePaid(OrderSnapshot order) {
        order.isPaid = true;
        runSync(d.db->dao<OrderDao>().put(order));
    }
    int run(const QString& company = QStringLiteral("company-1")) { return runSync(migration.run(company)); }
};

// A state left out becomes nullopt, meaning the old store has no work of that sort for the order;
// any text given is passed on unchanged.
LegacyUnsentOrder legacyOrder(const char* id, const char* sync, const char* edit = nullptr, const char* del = nullptr) {
    auto text = [](const char* v) { return v ? std::optional<QString>(QString::fromLatin1(v)) : std::nullopt; };
    return {QString::fromLatin1(id), text(sync), text(edit), text(del)};
}

TEST(LegacyMigration, aFailedFiscalisedSaleBecomesItsLogUploadAndCreateWithItsOldAttempts) {
    MigrationFixture f;
    OrderSnapshot sale = aSale(QStringLiteral("o-1"));
    // The fiscal data is what makes this sale need a log upload besides its creation, hence two
    // operations from one legacy order.
    sale.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr"), {}, {}, {}, {}};
    f.storePaid(sale);
    f.legacy.orders = {legacyOrder("o-1", "FAIL")};
    f.state.attempts[QStringLiteral("o-1")] = 3;
    EXPECT_EQ(f.run(), 2);
    const auto log = f.d.byKey(QStringLiteral("epos:log:o-1"));
    const auto create = f.d.byKey(QStringLiteral("order:create:o-1"));
    ASSERT_TRUE(log && create);
    // The old attempts are carried over as history, but the backoff starts from zero.
    EXPECT_EQ(create->attemptCount, 3);
    EXPECT_EQ(create->backoffAttempt, 0);
    EXPECT_EQ(create->flags.skipOfd, false);
    // The creation waits until the log upload has succeeded.
    EXPECT_EQ(create->dependencies, (std::vector<OutboundDependency>{OperationSucceededDependency{log->operationId}}));
    EXPECT_TRUE(f.legacy.ordersMarked.contains(QStringLiteral("o-1")));
}

TEST(LegacyMigration, editsAndDeletesWaitForTheCreateAndParentsChainOnlyOnRealIds) {
    MigrationFixture f;
    f.storePaid(aSale(QStringLiteral("o-1")));
    OrderSnapshot child = aSale(QStringLiteral("o-2"));
    // The child names a real parent, so it joins the history of o-1 and its creation waits for the
    // parent's.
    child.parentId = QStringLiteral("o-1");
    f.storePaid(child);
    OrderSnapshot a = aSale(QStringLiteral("o-3"));
    a.parentId = QString();  // an empty parent names no parent
    f.storePaid(a);
    OrderSnapshot b = aSale(QStringLiteral("o-4"));
    b.parentId = QString();
    f.storePaid(b);
    OrderSnapshot unpaid = aSale(QStringLiteral("o-5"));
    // Stored without storePaid, so the order stays unpaid and no creation is queued for it.
    runSync(f.d.db->dao<OrderDao>().put(unpaid));
    f.legacy.orders = {legacyOrder("o-1", "PROCESS", "FAIL", "PROCESS"), legacyOrder("o-2", "FAIL"), legacyOrder("o-3", "FAIL"),
                       legacyOrder("o-4", "FAIL"), legacyOrder("o-5", "PROCESS", "PROCESS")};
    // o-1 gives three operations (create, edit, delete), o-2, o-3 and o-4 give one creation each,
    // and o-5 only its edit: 3 + 3 + 1 = 7.
    EXPECT_EQ(f.run(), 7);

    const auto create1 = f.d.byKey(QStringLiteral("order:create:o-1"));
    // The edit and the deletion each wait for the creation alone, not for one another.
    const std::vector<OutboundDependency> onCreate{OperationSucceededDependency{create1->operationId}};
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:edit:o-1"))->dependencies, onCreate);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:delete:o-1"))->dependencies, onCreate);
    const auto create2 = f.d.byKey(QStringLiteral("order:create:o-2"));
    EXPECT_EQ(create2->historyRootId, QStringLiteral("o-1"));
    // The parent is the root at sequence 0, so its child comes next at 1.
    EXPECT_EQ(create2->sequence, 1);
    EXPECT_EQ(create2->dependencies, onCreate);
    // Two orders with an empty parent are needed here: if the empty id counted as a parent, both
    // would land in one shared history instead of each being its own root at sequence 0.
    for (const char* id : {"o-3", "o-4"}) {
        const auto c = f.d.byKey(QStringLiteral("order:create:") + QString::fromLatin1(id));
        EXPECT_EQ(c->historyRootId, QString::fromLatin1(id));
        EXPECT_EQ(c->sequence, 0);
    }
    EXPECT_FALSE(f.d.byKey(QStringLiteral("order:create:o-5")));  // unpaid: only its edit
    // No creation was queued for this order, so its edit has nothing to wait for.
    EXPECT_TRUE(f.d.byKey(QStringLiteral("order:edit:o-5"))->dependencies.empty());
}

TEST(LegacyMigration, theMarkerIsPerCompanyAndAPostponedRunLeavesItUnset) {
    MigrationFixture f;
    f.storePaid(aSale(QStringLiteral("o-1")));
    f.legacy.orders = {legacyOrder("o-1", "FAIL")};
    f.legacy.backlog = true;
    // A postponed run also returns 0, so the missing marker is what tells it apart from a finished
    // one and lets the next run try again.
    EXPECT_EQ(f.run(), 0);
    EXPECT_FALSE(f.state.isMarked(LegacyOutboundMigration::markerOf(QStringLiteral("company-1"))));
    EXPECT_FALSE(f.d.byKey(QStringLiteral("order:create:o-1")));

    f.legacy.backlog = false;
    EXPECT_EQ(f.run(), 1);
    // The old store still lists o-1.
    EXPECT_EQ(f.run(), 0);  // done for this company
    EXPECT_TRUE(f.state.isMarked(LegacyOutboundMigration::markerOf(QStringLiteral("company-1"))));
    EXPECT_FALSE(f.state.isMarked(LegacyOutboundMigration::markerOf(QStringLiteral("company-2"))));
    // Another company signed in on this device still has its own work handed over.
    f.storePaid(aSale(QStringLiteral("o-2")));
    f.legacy.orders = {legacyOrder("o-2", "FAIL")};
    EXPECT_EQ(f.run(QStringLiteral("company-2")), 1);
    // The company comes from the argument of the run, and the marker of company-1 does not hold
    // this one back.
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-2"))->companyId, QStringLiteral("company-2"));
}

TEST(LegacyMigration, workTheQueueAlreadyHoldsIsTakenOverAndParkedOrdersAreReleased) {
    MigrationFixture f;
    // Completing the sale queues its creation in the normal way, so the queue already holds the
    // work that the old store lists as failed.
    f.complete(aSale(QStringLiteral("o-1")));
    f.d.exec(QStringLiteral("UPDATE orders SET is_paid = 1 WHERE id = 'o-1'"), {QStringLiteral("orders")});
    runSync(f.d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-1"), {QStringLiteral("1")}, 5)));
    runSync(f.d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-2"), {QStringLiteral("2")}, 5)));
    // This order is not in the legacy list; it only carries an old error and refers to the
    // customer c-2.
    OrderSnapshot parked = aSale(QStringLiteral("o-9"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-2"));
    parked.errorType = QStringLiteral("retry limit reached");
    runSync(f.d.db->dao<OrderDao>().put(parked));
    f.legacy.orders = {legacyOrder("o-1", "FAIL")};
    f.legacy.customers = {QStringLiteral("c-2")};
    EXPECT_EQ(f.run(), 1);  // only the customer's creation
    // The order is marked as handed over although nothing new was queued for it, since the queue
    // already covers it.
    EXPECT_TRUE(f.legacy.ordersMarked.contains(QStringLiteral("o-1")));
    EXPECT_TRUE(f.legacy.customersMarked.contains(QStringLiteral("c-2")));
    // The customer's confirmation is cleared, so it counts as unconfirmed until the queued
    // creation is delivered.
    EXPECT_FALSE(runSync(f.d.db->dao<CustomerDao>().find(QStringLiteral("c-2")))->serverConfirmedAtMs);
    // Clearing the old error releases the order, and this adds nothing to the count of one above.
    EXPECT_FALSE(runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-9")))->errorType);
}

TEST(LegacyMigration, anEmptyLegacyStoreHandsNothingOverAndMarksTheCompany) {
    MigrationFixture f;
    EmptyLegacyIsarStore empty;
    // Built separately because the fixture's own migration is tied to the fake store.
    LegacyOutboundMigration migration{*f.d.db, empty, f.state, f.session, f.intents.factory(), {}};
    EXPECT_EQ(runSync(migration.run(QStringLiteral("company-1"))), 0);
    // Finding nothing to do still completes the handover, so the marker is set, unlike after a
    // postponed run.
    EXPECT_TRUE(f.state.isMarked(LegacyOutboundMigration::markerOf(QStringLiteral("company-1"))));
    EXPECT_EQ(f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 0);
}

}  // namespace
}  // namespace marvo::test
