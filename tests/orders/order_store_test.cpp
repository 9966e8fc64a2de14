/*
 * Runs OrderDao against a temporary SQLite database and pins down what a written order looks like
 * when it is read again. Most tests build an order with fullOrder(), change a few fields, write it
 * with put() or addBulk(), then compare stored() with an expected snapshot or count() with an
 * expected number of rows. Raw SQL sets up states that a snapshot does not express, such as
 * unknown kinds, a failing insert or a changed operation status. The watch tests wait for an
 * expected delivery before they go on, so each delivery can be matched to its cause.
 */
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"
#include "order_test_support.h"
#include "support/virtual_time.h"

using namespace marvo;
using marvo::test::fullOrder;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

// Computes the id expected for a row that was written without a usable one. The id is name-based,
// so the same seed gives the same text in every run and the tests can state it in advance.
QString uuid5(const QString& seed) {
    return QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")), seed.toUtf8())
        .toString(QUuid::WithoutBraces);
}

// GoogleTest makes a new fixture for each test, so each one starts with its own database and no
// orders left by another.
struct OrderStore : ::testing::Test {
    TempDatabase t;
    // Must stay declared after t: members are initialised in declaration order, and this reference
    // is taken from the open database.
    OrderDao& dao = t.db->dao<OrderDao>();

    // The query must yield an integer. std::get throws on another type, so a NULL result fails the
    // test instead of passing as 0.
    qint64 count(const QString& sql) { return std::get<qint64>(t.scalar(sql)); }
    // A missing order is recorded as a failure, and an empty snapshot is returned so that the
    // caller's comparison can still run without reading an empty optional.
    OrderSnapshot stored(const QString& id) {
        auto s = runSync(dao.get(id));
        EXPECT_TRUE(s.has_value()) << id.toStdString();
        return s.value_or(OrderSnapshot{});
    }
};

TEST_F(OrderStore, schemaHasTheTwentyFourTablesAndTheirIndexes) {
    for (const auto& table : OrderDao::allTables())
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table)), 1)
            << table.toStdString();
    // Counts only indexes whose names begin with "order", so adding or dropping such an index
    // means changing this number too.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'order%'"), 19);
    // Only id is required: the defaults fill the NOT NULL markers.
    t.exec("INSERT INTO orders (id) VALUES ('bare')");
    // Adding the columns checks all three at once: a single NULL would make the whole sum NULL,
    // which count() cannot read as an integer.
    EXPECT_EQ(count("SELECT created_offline + local_revision + has_epos_info FROM orders WHERE id = 'bare'"), 0);
}

TEST_F(OrderStore, writeThenReadGivesEveryPartBack) {
    const OrderSnapshot order = fullOrder(QStringLiteral("O1"));
    runSync(dao.put(order));
    EXPECT_EQ(stored("O1"), order);
    EXPECT_EQ(runSync(dao.count()), 1);
}

// What a write followed by a read does not give back unchanged, case by case.
struct NotPreserved {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    // Applied to a full order before it is stored.
    std::function<void(OrderSnapshot&)> written;
    // Applied to a copy of the written order to get the expected one. An empty function states
    // that the change survives the round trip.
    std::function<void(OrderSnapshot&)> readBack;
};

// The order must have a detail and a line list with more than i entries; nothing is checked here.
OrderItemRecord& line(OrderSnapshot& s, std::size_t i) {
    return (*s.orderDetail->orderItems)[i];
}

// Combines the database fixture with one NotPreserved case per test, so the cases cannot affect
// each other.
class OrderRoundTrip : public OrderStore, public ::testing::WithParamInterface<NotPreserved> {};

// The expected order is copied after the first change and before the write, so readBack has to
// describe only the difference the store makes.
TEST_P(OrderRoundTrip, readsBackAsDocumented) {
    OrderSnapshot written = fullOrder(QStringLiteral("O1"));
    GetParam().written(written);
    OrderSnapshot expected = written;
    GetParam().readBack(expected);
    runSync(dao.put(written));
    EXPECT_EQ(stored("O1"), expected);
}

// Derived ids are built from the order id, the table and the zero-based position: the second line
// of O1 uses the seed "O1/order_items/1". When a line id repeats, the first line keeps it and the
// later one gets the derived id. A payment id that is an empty string is treated like a missing
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderRoundTrip,
    ::testing::Values(
        NotPreserved{"detailOrderIdIsTheOrderId", [](OrderSnapshot& s) { s.orderDetail->orderId = QStringLiteral("other"); },
                     [](OrderSnapshot& s) { s.orderDetail->orderId = QStringLiteral("O1"); }},
        NotPreserved{"lineWithoutIdGetsDerivedId", [](OrderSnapshot& s) { line(s, 1).id.reset(); },
                     [](OrderSnapshot& s) { line(s, 1).id = uuid5(QStringLiteral("O1/order_items/1")); }},
        NotPreserved{"repeatedLineIdGetsDerivedId", [](OrderSnapshot& s) { line(s, 1).id = QStringLiteral("L0"); },
                     [](OrderSnapshot& s) { line(s, 1).id = uuid5(QStringLiteral("O1/order_items/1")); }},
        NotPreserved{"paymentWithoutIdGetsDerivedId", [](OrderSnapshot& s) { (*s.orderDetail->orderPayments)[1].id = QString(); },
                     [](OrderSnapshot& s) { (*s.orderDetail->orderPayments)[1].id = uuid5(QStringLiteral("O1/order_payments/1")); }},
        NotPreserved{"repeatedEntriesDropped",
                     [](OrderSnapshot& s) {
                         // Each value is already in the list that fullOrder() builds. The phones
                         // become +2, +1, +2 and read back as +2, +1: the first occurrence keeps
                         // its place, and the later one is dropped.
                         s.orderDetail->customer->phoneNumbers->push_back(QStringLiteral("+2"));
                         s.orderDetail->promoCodes->push_back(QStringLiteral("P1"));
                         line(s, 0).markingCodes->push_back(QStringLiteral("MC1"));
                     },
                     [](OrderSnapshot& s) {
                         s.orderDetail->customer->phoneNumbers->pop_back();
                         s.orderDetail->promoCodes->pop_back();
                         line(s, 0).markingCodes->pop_back();
                     }},
        NotPreserved{"emptyListWithoutMarkerReadsAsNull",
                     [](OrderSnapshot& s) {
                         // An empty list leaves no rows behind. For these three lists nothing else
                         // records that they were present, so they read back as null, unlike the
                         // marking codes in the next case.
                         s.orderDetail->promoCodes = std::vector<QString>{};
                         s.debtPayments = std::vector<OrderDebtPaymentRecord>{};
                         line(s, 0).sellers = std::vector<OrderSellersRecord>{};
                     },
                     [](OrderSnapshot& s) {
                         s.orderDetail->promoCodes.reset();
                         s.debtPayments.reset();
                         line(s, 0).sellers.reset();
                     }},
        NotPreserved{"emptyListWithMarkerStaysEmpty", [](OrderSnapshot& s) { line(s, 0).markingCodes = std::vector<QString>{}; },
                     [](OrderSnapshot&) {}},
        NotPreserved{"absentLinesAndPaymentsReadAsEmpty",
                     [](OrderSnapshot& s) {
                         // The opposite of the lists above: with a detail present, missing lines
                         // and payments come back as empty lists, never as null.
                         s.orderDetail->orderItems.reset();
                         s.orderDetail->orderPayments.reset();
                     },
                     [](OrderSnapshot& s) {
                         s.orderDetail->orderItems = std::vector<OrderItemRecord>{};
                         s.orderDetail->orderPayments = std::vector<OrderPaymentRecord>{};
                     }},
        NotPreserved{"allNullShopReadsAsNull", [](OrderSnapshot& s) { s.orderDetail->shop = OrderShopRecord{}; },
                     [](OrderSnapshot& s) { s.orderDetail->shop.reset(); }},
        NotPreserved{"sellerWithoutSellerIdLosesSeller", [](OrderSnapshot& s) { (*line(s, 0).sellers)[0].sellerId.reset(); },
                     [](OrderSnapshot& s) { (*line(s, 0).sellers)[0].seller.reset(); }},
        NotPreserved{"sellerIdWithoutSellerGetsEmptySeller", [](OrderSnapshot& s) { (*line(s, 0).sellers)[1].seller.reset(); },
                     [](OrderSnapshot& s) { (*line(s, 0).sellers)[1].seller = OrderSellerRecord{}; }},
        NotPreserved{"noDetailKeepsNoLines", [](OrderSnapshot& s) { s.orderDetail.reset(); }, [](OrderSnapshot&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Shrinks an order from three lines to one. The new snapshot has no confirmation time, yet the
// stored one must remain, while the child rows of the two removed lines must go.
TEST_F(OrderStore, rewriteKeepsConfirmationAndLeavesNoRowsOfRemovedLines) {
    runSync(dao.put(fullOrder(QStringLiteral("O1"), 3)));
    OrderSnapshot fewer = fullOrder(QStringLiteral("O1"), 1);
    fewer.serverConfirmedAtMs.reset();
    runSync(dao.put(fewer));
    OrderSnapshot expected = fewer;
    expected.serverConfirmedAtMs = 1700000000000;
    EXPECT_EQ(stored("O1"), expected);
    // fullOrder() gives each line two sellers and one set part, so one remaining line means 2 and
    // 1 rows; leftovers of the removed lines would give 6 and 3.
    EXPECT_EQ(count("SELECT count(*) FROM order_item_sellers"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM order_item_product_set_products"), 1);
}

TEST_F(OrderStore, failedWriteLeavesThePreviousVersion) {
    const OrderSnapshot v1 = fullOrder(QStringLiteral("O1"), 3);
    runSync(dao.put(v1));
    // The payments are inserted after the lines: failing there breaks the write in its middle.
    t.exec("CREATE TRIGGER boom BEFORE INSERT ON order_payments WHEN NEW.payment_id = 'BOOM' "
           "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    // Has one line where the stored version has three, so a write that was only partly undone
    // would show up as missing lines.
    OrderSnapshot v2 = fullOrder(QStringLiteral("O1"), 1);
    (*v2.orderDetail->orderPayments)[0].id = QStringLiteral("BOOM");
    EXPECT_THROW(runSync(dao.put(v2)), DbException);
    EXPECT_EQ(stored("O1"), v1);

    // Also inside a caller's transaction that survives the failure: the write undoes only itself.
    runSync(t.db->write(OrderDao::allTables(), [v2](Sql& sql) {
        // The exception is caught inside the transaction, which therefore goes on to commit. The
        // stored order can equal v1 only if putAll() has already taken back its own deletes and
        // inserts.
        try {
            OrderDao::putAll(sql, {v2});
        } catch (const DbException&) {
        }
    }));
    EXPECT_EQ(stored("O1"), v1);
}

TEST_F(OrderStore, unknownStoredEnumValueDoesNotFailTheList) {
    runSync(dao.put(fullOrder(QStringLiteral("O1"))));
    runSync(dao.put(fullOrder(QStringLiteral("O2"))));
    // Gives one debt and one skip list of O1 names that the reader does not know. The debt must
    // then read as absent and the list as present but empty, and O2 must still load in full.
    t.exec("UPDATE order_debts SET kind = 'parent_order_debt' WHERE order_id = 'O1' AND kind = 'parentOrderDebt'");
    t.exec("UPDATE order_skip_field_values SET field = 'PRICE' WHERE order_id = 'O1' AND field = 'deletedUser'");
    const auto all = runSync(dao.hydrateIds({QStringLiteral("O1"), QStringLiteral("O2")}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].parentOrderDebt.has_value());
    EXPECT_EQ(all[0].skipFields->deletedUser, std::vector<QString>{});
    EXPECT_EQ(all[1], fullOrder(QStringLiteral("O2")));
}

TEST_F(OrderStore, watchEmitsOnItsOrderOnly) {
    std::vector<std::optional<OrderSnapshot>> seen;
    auto stream = dao.watchOrder(QStringLiteral("A"));
    auto sub = stream.listen([&](const std::optional<OrderSnapshot>& s) { seen.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    // The first delivery comes without any write and is empty, because order A is not stored yet.
    EXPECT_FALSE(seen[0].has_value());

    runSync(dao.put(fullOrder(QStringLiteral("A"))));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], fullOrder(QStringLiteral("A")));

    // Two writes of another order go to the same tables. Had they caused deliveries, the final
    // count would exceed 3.
    runSync(dao.put(fullOrder(QStringLiteral("B"))));
    runSync(dao.put(fullOrder(QStringLiteral("B"), 3)));
    OrderSnapshot paid = fullOrder(QStringLiteral("A"));
    paid.isPaid = false;
    runSync(dao.put(paid));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 3; }));
    // Lets deliveries that are still queued arrive before the exact count is checked; the wait
    // above ends as soon as the third is there.
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], paid);
}

// The order view shows the delivery state of the order: a change of its order operations alone
// delivers the snapshot again; another entity's operation delivers nothing.
TEST_F(OrderStore, watchEmitsWhenOnlyItsOperationsChange) {
    runSync(dao.put(fullOrder(QStringLiteral("A"))));
    std::vector<std::optional<OrderSnapshot>> seen;
    auto stream = dao.watchOrder(QStringLiteral("A"));
    auto sub = stream.listen([&](const std::optional<OrderSnapshot>& s) { seen.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    // The operation id and the deduplication key are both made from the entity id, so the
    // operations of A and B stay distinct in the queue.
    const auto enqueue = [&](const QString& entityId, OutboundOperationKind kind) {
        OutboundOperationRecord r;
        r.kind = kind;
        r.entityId = entityId;
        r.operationId = QStringLiteral("op-") + entityId;
        r.deduplicationKey = QStringLiteral("k-") + entityId;
        r.companyId = QStringLiteral("C1");
        r.status = OutboundOperationStatus::pending;
        runSync(t.db->write(OutboundOperationDao::queueTables(),
                            [r](Sql& sql) { (void)OutboundOperationDao::enqueue(sql, r); }));
    };
    // Touches only the operations of A, and no order row, so a delivery that follows can come only
    // from the queue.
    const auto setStatus = [&](const QString& status) {
        runSync(t.db->write(OutboundOperationDao::queueTables(), [status](Sql& sql) {
            sql.exec(QStringLiteral("UPDATE outbound_operations SET status = ? WHERE entity_id = 'A'"), {status});
        }));
    };
    enqueue(QStringLiteral("A"), OutboundOperationKind::orderEdit);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // The snapshot is the same as before: the delivery itself is the signal, even though the order
    // has not changed.
    EXPECT_EQ(seen[1], seen[0]);

    setStatus(QStringLiteral("running"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], fullOrder(QStringLiteral("A")));

    enqueue(QStringLiteral("B"), OutboundOperationKind::orderCreate);
    QCoreApplication::processEvents();
    runSync(dao.put(fullOrder(QStringLiteral("B"))));  // a later value flushes any delivery owed
    // This is the fourth and last expected delivery. Neither the queued operation of B nor the
    // write of order B may add one.
    setStatus(QStringLiteral("succeeded"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 4u);
}

// Rows whose stored kind this build does not know are not part of the snapshot; every rewrite of
// the order keeps them as stored.
TEST_F(OrderStore, rewritesKeepRowsOfUnknownKinds) {
    // The rewrites of what was read carry one debt; a server copy or a new snapshot carries both.
    struct Case {
        const char* name;
        std::function<void(OrderDao&)> rewrite;
        // Rows expected after the rewrite, including the one of unknown kind. A rewrite of what
        // was read has the known debt plus that row, 2 in all; a full snapshot brings both of its
        // debts, which makes 3.
        qint64 debtRows;
    };
    // The order can still be read after deleteOrder, so that case too is a rewrite of the stored
    // order and not a removal of its rows.
    const Case cases[] = {
        {"markChanged", [](OrderDao& d) { runSync(d.markChanged(QStringLiteral("A"), std::nullopt)); }, 2},
        {"deleteOrder", [](OrderDao& d) { runSync(d.deleteOrder(QStringLiteral("A"))); }, 2},
        {"server merge", [](OrderDao& d) { EXPECT_TRUE(runSync(d.addBulk({fullOrder(QStringLiteral("A"))}))); }, 3},
        {"put", [](OrderDao& d) { runSync(d.put(fullOrder(QStringLiteral("A")))); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runSync(dao.put(fullOrder(QStringLiteral("A"))));
        // The amount 77 differs from the 10 that fullOrder() writes, which shows later that the
        // row was kept as it was and not built again from a snapshot.
        t.exec("UPDATE order_debts SET kind = 'laterKind', amount = 77 WHERE order_id = 'A' AND kind = 'parentOrderDebt';"
               "INSERT INTO order_skip_field_values (order_id, field, value) VALUES ('A', 'laterList', 'x')");
        const OrderSnapshot before = stored(QStringLiteral("A"));
        EXPECT_FALSE(before.parentOrderDebt.has_value());
        c.rewrite(dao);
        EXPECT_EQ(count("SELECT count(*) FROM order_debts WHERE order_id = 'A'"), c.debtRows);
        EXPECT_EQ(count("SELECT count(*) FROM order_debts WHERE order_id = 'A' AND kind = 'laterKind' AND amount = 77"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM order_skip_field_values WHERE order_id = 'A' AND field = 'laterList'"), 1);
        EXPECT_EQ(stored(QStringLiteral("A")).debt, before.debt);
        // Every case uses the same order id, and the unknown rows survive a put, so without this
        // they would carry over into the next case.
        runSync(dao.clear());
    }
}

}  // namespace

// An order the server sends without a confirmation time is confirmed at the program's now; one
// already confirmed keeps its time when the clock moves on.
TEST_F(OrderStore, unconfirmedServerOrdersAreStampedWithTheProgramClock) {
    marvo::test::VirtualTime time;
    // Read before the first write; time moves only through advance(), so the first order must be
    // stamped with exactly this value.
    const qint64 start = time.clock().nowMs();
    auto unconfirmed = [](const QString& id) {
        OrderSnapshot s = fullOrder(id);
        s.serverConfirmedAtMs.reset();
        return s;
    };
    ASSERT_TRUE(runSync(dao.addBulk({unconfirmed("first")})));

    time.advance(std::chrono::hours(5));
    // "first" arrives again without a time, five hours later. It must keep its original stamp,
    // while "second" gets start plus 18,000,000 ms.
    ASSERT_TRUE(runSync(dao.addBulk({unconfirmed("first"), unconfirmed("second")})));
    EXPECT_EQ(stored("first").serverConfirmedAtMs, start);
    EXPECT_EQ(stored("second").serverConfirmedAtMs, start + 5 * 3600 * 1000);
}
