#include <gtest/gtest.h>

#include <algorithm>

#include "delivery_fixture.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;

const QString createKey = QStringLiteral("order:create:o-1");
const QString editKey = QStringLiteral("order:edit:o-1");
const QString deleteKey = QStringLiteral("order:delete:o-1");

// The order data client's write: the changed order (one revision up) and its intent, together.
void changeOrder(DeliveryFixture& f, OrderSnapshot order) {
    order.localRevision += 1;
    runSync(f.d.db->write(TableNames(OutboundIntentService::orderWriteTables()), [&f, order](Sql& sql) {
        sql.transaction([&] {
            OrderDao::putAll(sql, {order});
            f.intents.orderChanged(sql, order.id.value_or(QString()));
        });
    }));
}

OrderSnapshot stored(DeliveryFixture& f, const QString& id) { return *runSync(f.d.db->dao<OrderDao>().get(id)); }

bool dependsOn(const OutboundOperation& op, const QString& operationId) {
    return std::find(op.dependencies.begin(), op.dependencies.end(),
                     OutboundDependency(OperationSucceededDependency{operationId})) != op.dependencies.end();
}

// What a local change of a sale does to its queue, by the state of the sale's create: while the
// server never took the sale, the create carries the change; once it may have, an edit does.
TEST(OrderChanges, aChangeRidesOnTheCreateUntilTheServerMayHaveTheOrder) {
    struct Case {
        const char* name;
        const char* createState;  // SQL assignments, empty: as queued; nullptr: no create at all
        bool folded;
        bool editWaitsForCreate;
    };
    const Case cases[] = {
        {"no create (a server order)", nullptr, false, false},
        {"never attempted", "", true, false},
        {"blocked, never attempted", "status = 'blocked'", true, false},
        {"retry after a definite refusal", "status = 'retryWait', attempt_count = 2, backoff_attempt = 2, "
                                           "next_attempt_at_ms = 9999999999999, last_failure_class = 'retryable', "
                                           "last_error_code = '500'", true, false},
        {"refused for good", "status = 'failedPermanent', attempt_count = 1, last_failure_class = 'terminal', "
                             "last_error_code = 'validation'", true, false},
        {"verdict unknown", "status = 'retryWait', attempt_count = 1, last_failure_class = 'unknownOutcome', "
                            "last_error_code = 'transport'", false, true},
        {"refused, but an earlier attempt may have landed", "status = 'failedPermanent', attempt_count = 1, "
                                                            "last_failure_class = 'unknownOutcome'", false, true},
        {"being sent", "status = 'running', lease_owner = 'outbound-1', lease_until_ms = 9999999999999", false, true},
        {"delivered", "status = 'succeeded', attempt_count = 1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryFixture f;
        const QString id = QStringLiteral("o-1");
        if (c.createState) {
            f.complete(aSale(id));
            if (*c.createState)
                f.d.exec(QStringLiteral("UPDATE outbound_operations SET %1 WHERE deduplication_key = '%2'")
                             .arg(QString::fromLatin1(c.createState), createKey));
        } else {
            runSync(f.d.db->dao<OrderDao>().addUpdate(aSale(id)));
        }
        const auto before = f.d.byKey(createKey);

        OrderSnapshot changed = stored(f, id);
        changed.orderDetail->comment = QStringLiteral("two more");
        changeOrder(f, changed);

        const auto create = f.d.byKey(createKey);
        const auto edit = f.d.byKey(editKey);
        if (c.folded) {
            EXPECT_FALSE(edit);
            ASSERT_TRUE(create);
            EXPECT_EQ(create->status, Status::pending);
            EXPECT_EQ(create->sourceRevision, 1);
            EXPECT_EQ(create->attemptCount, before->attemptCount);
            EXPECT_EQ(create->backoffAttempt, 0);
            EXPECT_FALSE(create->nextAttemptAtUtc);
            EXPECT_FALSE(create->lastErrorCode);
            EXPECT_FALSE(create->lastFailureClass);
        } else {
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->status, Status::pending);
            EXPECT_EQ(edit->sourceRevision, 1);
            if (before) {
                EXPECT_EQ(f.d.byKey(createKey)->status, before->status);  // the create is left alone
            }
            EXPECT_EQ(before && dependsOn(*edit, before->operationId), c.editWaitsForCreate);
        }
    }
}

// The create sends the order as it is: what it waits for follows the order's current lines and
// customer, while what it waits for by operation (its fiscal log) stays. An edit queued while the
// create was out is filed again at the new revision.
TEST(OrderChanges, aFoldedCreateWaitsForWhatTheOrderUsesNow) {
    DeliveryFixture f;
    f.d.exec(QStringLiteral("INSERT INTO products (id, server_confirmed_at_ms) VALUES ('p-new', NULL), ('p-other', NULL);"
                            "INSERT INTO customers (id, server_confirmed_at_ms) VALUES ('c-new', NULL);"),
             {QStringLiteral("products"), QStringLiteral("customers")});
    OrderSnapshot sale = aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-new"))});
    sale.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr/1"), QStringLiteral("sign"), QStringLiteral("t-1"),
                                        QStringLiteral("7"), QStringLiteral("2026-12-17 14:30:00")};
    f.complete(sale);
    const QString logId = f.d.byKey(QStringLiteral("epos:log:o-1"))->operationId;
    // An edit filed while the create was being sent, which then came back refused with a
    // definite answer.
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'running', lease_owner = 'outbound-1', "
                            "lease_until_ms = 9999999999999 WHERE deduplication_key = '%1'")
                 .arg(createKey));
    changeOrder(f, stored(f, QStringLiteral("o-1")));
    ASSERT_TRUE(f.d.byKey(editKey));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'retryWait', attempt_count = 1, lease_owner = NULL, "
                            "lease_until_ms = NULL, last_failure_class = 'retryable' WHERE deduplication_key = '%1'")
                 .arg(createKey));

    OrderSnapshot changed = stored(f, QStringLiteral("o-1"));
    changed.orderDetail->orderItems = std::vector<OrderItemRecord>{saleLine(QStringLiteral("p-other")), saleLine(QStringLiteral("p-old"))};
    changed.orderDetail->customerId = QStringLiteral("c-new");
    changeOrder(f, changed);

    const auto create = f.d.byKey(createKey);
    EXPECT_EQ(create->dependencies, (std::vector<OutboundDependency>{
                                        EntityExistsDependency{OutboundEntityType::product, QStringLiteral("p-other")},
                                        EntityExistsDependency{OutboundEntityType::customer, QStringLiteral("c-new")},
                                        OperationSucceededDependency{logId}}));
    EXPECT_EQ(create->sourceRevision, 2);
    EXPECT_EQ(create->status, Status::pending);
    const auto edit = f.d.byKey(editKey);
    EXPECT_EQ(edit->sourceRevision, 2);
    EXPECT_TRUE(dependsOn(*edit, create->operationId));

    // Once the product is known to the server, a refresh lets the create go without it.
    f.d.exec(QStringLiteral("UPDATE products SET server_confirmed_at_ms = 1 WHERE id = 'p-other'"), {QStringLiteral("products")});
    runSync(f.intents.refreshOrderDependencies(QStringLiteral("o-1")));
    EXPECT_EQ(f.d.byKey(createKey)->dependencies,
              (std::vector<OutboundDependency>{EntityExistsDependency{OutboundEntityType::customer, QStringLiteral("c-new")},
                                               OperationSucceededDependency{logId}}));
}

TEST(OrderChanges, aRefreshLeavesACreateThatIsBeingSentOrSettledAsItIs) {
    DeliveryFixture f;
    f.d.exec(QStringLiteral("INSERT INTO products (id, server_confirmed_at_ms) VALUES ('p-new', 1);"), {QStringLiteral("products")});
    for (const char* status : {"running", "succeeded", "cancelled"}) {
        SCOPED_TRACE(status);
        f.d.exec(QStringLiteral("DELETE FROM outbound_operations"));
        f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-new"))}));
        f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = '%1'")
                     .arg(QString::fromLatin1(status)));
        f.d.exec(QStringLiteral("UPDATE products SET server_confirmed_at_ms = NULL WHERE id = 'p-new'"), {QStringLiteral("products")});
        runSync(f.intents.refreshOrderDependencies(QStringLiteral("o-1")));
        EXPECT_TRUE(f.d.byKey(createKey)->dependencies.empty());
        f.d.exec(QStringLiteral("UPDATE products SET server_confirmed_at_ms = 1 WHERE id = 'p-new'"), {QStringLiteral("products")});
    }
}

// The user takes a deletion back: the delete goes, the create and the edit stay, and an edit
// that was filed before the order moved on is filed again at the order's revision.
TEST(OrderChanges, undoingADeletionCancelsOnlyTheDeleteAndRefilesAStaleEdit) {
    DeliveryFixture f;
    f.complete(aSale(QStringLiteral("o-1")));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'succeeded', attempt_count = 1"));
    changeOrder(f, stored(f, QStringLiteral("o-1")));  // edit at revision 1
    OrderSnapshot deleted = stored(f, QStringLiteral("o-1"));
    deleted.deleted = true;
    deleted.localRevision += 1;
    runSync(f.d.db->write(TableNames(OutboundIntentService::orderWriteTables()), [&f, deleted](Sql& sql) {
        sql.transaction([&] {
            OrderDao::putAll(sql, {deleted});
            f.intents.orderDeleted(sql, QStringLiteral("o-1"));
        });
    }));
    ASSERT_EQ(f.d.byKey(deleteKey)->status, Status::pending);
    // The deletion moved the waiting edit to the order's revision, so it is not refused for it.
    EXPECT_EQ(f.d.byKey(editKey)->sourceRevision, 2);
    const QString editId = f.d.byKey(editKey)->operationId;

    OrderSnapshot back = stored(f, QStringLiteral("o-1"));
    back.deleted = false;
    back.localRevision += 1;
    runSync(f.d.db->write(TableNames(OutboundIntentService::orderWriteTables()), [&f, back](Sql& sql) {
        sql.transaction([&] {
            OrderDao::putAll(sql, {back});
            f.intents.cancelOrderDeletion(sql, QStringLiteral("o-1"));
        });
    }));
    EXPECT_EQ(f.d.byKey(deleteKey)->status, Status::cancelled);
    EXPECT_EQ(f.d.byKey(createKey)->status, Status::succeeded);
    const auto edit = f.d.byKey(editKey);
    EXPECT_EQ(edit->status, Status::pending);
    EXPECT_EQ(edit->operationId, editId);
    EXPECT_EQ(edit->sourceRevision, 3);
}

TEST(OrderChanges, aDeletionThatMayHaveReachedTheServerCannotBeTakenBack) {
    DeliveryFixture f;
    f.complete(aSale(QStringLiteral("o-1")));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'succeeded', attempt_count = 1"));
    runSync(f.intents.orderDeleted(QStringLiteral("o-1")));
    runSync(f.intents.orderEdited(QStringLiteral("o-1")));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'retryWait', attempt_count = 1, "
                            "last_failure_class = 'unknownOutcome' WHERE deduplication_key = '%1'")
                 .arg(deleteKey));
    EXPECT_THROW(runSync(f.intents.cancelOrderDeletion(QStringLiteral("o-1"))), std::logic_error);
    EXPECT_EQ(f.d.byKey(deleteKey)->status, Status::retryWait);
    EXPECT_EQ(f.d.byKey(editKey)->status, Status::pending);
}

// Taking over the server's copy settles what was queued for the order: the create counts as
// delivered (the order is confirmed locally), the edit is dropped.
TEST(OrderChanges, takingTheServersOrderSettlesTheCreateAndCancelsTheEdit) {
    DeliveryFixture f;
    f.complete(aSale(QStringLiteral("o-1")));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'running' WHERE deduplication_key = '%1'").arg(createKey));
    runSync(f.intents.orderEdited(QStringLiteral("o-1")));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'blocked', attempt_count = 0 WHERE deduplication_key = '%1'")
                 .arg(createKey));
    runSync(f.intents.acceptServerOrder(QStringLiteral("o-1")));
    EXPECT_EQ(f.d.byKey(createKey)->status, Status::succeeded);
    EXPECT_EQ(f.d.byKey(editKey)->status, Status::cancelled);
    EXPECT_FALSE(std::holds_alternative<std::monostate>(
        f.d.scalar(QStringLiteral("SELECT server_confirmed_at_ms FROM orders WHERE id = 'o-1'"))));
}

// End to end: a sale changed before the back office came back arrives once, as changed, by its
// create; no edit is sent for it.
TEST(OrderChanges, aSaleChangedBeforeItWasSentArrivesOnceAsChanged) {
    EngineFixture f;
    std::vector<Json> uploads;
    f.api.server.route("POST", QStringLiteral("/v2/order-offline"), [&uploads](const SeenRequest& r) {
        uploads.push_back(r.json());
        return FakeReply::json(offlineVerdict(QStringLiteral("o-1")));
    });
    f.connectivity->set(false);
    f.complete(aSale(QStringLiteral("o-1")));
    f.pass();
    OrderSnapshot changed = stored(f, QStringLiteral("o-1"));
    changed.orderDetail->orderItems->push_back(saleLine(QStringLiteral("p-2")));
    changeOrder(f, changed);

    f.connectivity->set(true);
    f.pass();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["orders"][0]["order_items"].size(), 2u);
    EXPECT_TRUE(f.api.server.requests(QStringLiteral("/v2/order/o-1")).empty());
    EXPECT_EQ(f.d.byKey(createKey)->status, Status::succeeded);
    EXPECT_FALSE(f.d.byKey(editKey));
}

}  // namespace
}  // namespace marvo::test
