/*
 * Tests how deleting an order reverses the stock it moved, and how hard deletes clear the order's
 * tables. Storing an order moves no stock here, so the fixture's quantities stand for the shop
 * after the sale, and the tests compare them with what the deletion adds or takes. deleteOrder
 * keeps the row and marks it deleted, which lets a repeated call be recognised; deleteBulk,
 * clearExcept and clear remove the rows. What is reversed depends on the order: sale, draft,
 * return, kit or postponed order.
 */
#include <gtest/gtest.h>

#include <future>

#include "order_test_support.h"

using namespace marvo;
using marvo::test::fullOrder;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// Product type ids. The type decides whether a component's stock is touched: a kit's stock-kept
// components are, its service is not.
constexpr const char* kit = "864c77c7-5407-45dc-8289-3162b71dc653";
constexpr const char* stockKept = "69e939aa-9b8f-46a9-b605-8b2675475b7b";

// Orders and the product stock they take back on deletion, over the program's own product tables.
struct OrderDelete : ::testing::Test {
    TempDatabase t;
    // Refers into the database, so it must be declared after it.
    OrderDao& dao = t.db->dao<OrderDao>();

    OrderDelete() {
        addProduct("PR0", stockKept, 10);
        addProduct("PR1", stockKept, 10);
        addProduct("KIT", kit, 5);
        addProduct("A", stockKept, 0);
        addProduct("SERVICE", "service-type", 0);
        // One KIT consists of 3 of A and 1 of SERVICE.
        t.exec("INSERT INTO product_set_products (kit_id, product_id, measurement_value) VALUES "
               "('KIT', 'A', 3), ('KIT', 'SERVICE', 1)");
    }
    void addProduct(const QString& id, const QString& type, double stock) {
        t.exec(QStringLiteral("INSERT INTO products (id, product_type_id) VALUES ('%1', '%2');"
                              "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, "
                              "total_inactive_measurement_value) VALUES ('%1', 'S1', %3, 4)")
                   .arg(id, type)
                   .arg(stock));
    }
    double stock(const QString& id) {
        return std::get<double>(t.scalar(
            QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = '%1'").arg(id)));
    }
    double inactiveStock(const QString& id) {
        return std::get<double>(t.scalar(
            QStringLiteral("SELECT total_inactive_measurement_value FROM product_shop_stocks WHERE product_id = '%1'").arg(id)));
    }
    qint64 count(const QString& sql) { return std::get<qint64>(t.scalar(sql)); }
};

// The order has a single line of PR0. For a return, pass quantity 0 and the returned amount.
OrderSnapshot saleOf(const QString& id, double quantity, double returned) {
    OrderSnapshot s = fullOrder(id, 1);
    auto& line = (*s.orderDetail->orderItems)[0];
    line.productId = QStringLiteral("PR0");
    line.measurementValue = quantity;
    line.returnedMeasurementValue = returned;
    return s;
}

TEST_F(OrderDelete, saleGivesBackWhatItTookOnce) {
    runSync(dao.put(saleOf("O1", 3, 1)));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    // 3 were sold and 1 already came back, so only 2 are still out: 10 + 2 = 12.
    EXPECT_DOUBLE_EQ(stock("PR0"), 12);
    const auto gone = runSync(dao.get(QStringLiteral("O1")));
    EXPECT_EQ(gone->deleted, true);
    EXPECT_EQ(gone->localRevision, 4);

    runSync(dao.deleteOrder(QStringLiteral("O1")));
    // The order is already marked deleted, so a second deletion adds nothing; otherwise this would
    // be 14.
    EXPECT_DOUBLE_EQ(stock("PR0"), 12);
}

TEST_F(OrderDelete, draftTookNoStock) {
    OrderSnapshot draft = saleOf("O1", 3, 0);
    // Unpaid and without a sale time, the order never took goods, so there is nothing to give
    // back.
    draft.isPaid = false;
    draft.displaySoldAt.reset();
    runSync(dao.put(draft));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("PR0"), 10);
    EXPECT_EQ(runSync(dao.get(QStringLiteral("O1")))->deleted, true);
}

TEST_F(OrderDelete, failedCreationKeepsStock) {
    // The hook says that the server refused the order's creation for good. The sale keeps its
    // units then, and the stock stays at 10 instead of rising to 13.
    dao.setCreationFailedForGood([](Sql&, const QString&) { return true; });
    runSync(dao.put(saleOf("O1", 3, 0)));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("PR0"), 10);
}

// A hook replaced while a deletion waits for the database thread does not reach that deletion:
// the job runs with the hooks it was started with.
TEST_F(OrderDelete, deletionUsesTheHooksItStartedWith) {
    runSync(dao.put(saleOf("O1", 3, 0)));
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    bool blockerDone = false;
    // The coroutine gets what it needs as parameters, not captures: the closure is a temporary
    // that is gone after this statement, while the coroutine goes on, and its parameters live in
    // its own frame.
    auto blocker = [](MarvoSqliteDatabase& db, std::shared_future<void> g, bool& done) -> QCoro::Task<> {
        // Occupies the database thread until the gate opens, so the deletion started next has to
        // wait behind it.
        auto task = db.read([g](Sql&) { g.wait(); });
        co_await task;
        done = true;
    }(*t.db, gate, blockerDone);
    bool deleted = false;
    auto deletion = [](OrderDao& d, bool& done) -> QCoro::Task<> {
        auto task = d.deleteOrder(QStringLiteral("O1"));
        co_await task;
        done = true;
    }(dao, deleted);
    // Swapped while the deletion is still waiting. Had the job picked up this hook, the stock
    // would stay at 10; the expected 13 proves that it did not.
    dao.setCreationFailedForGood([](Sql&, const QString&) { return true; });
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return blockerDone && deleted; }));
    EXPECT_DOUBLE_EQ(stock("PR0"), 13);
}

TEST_F(OrderDelete, kitGivesBackItsStockKeptComponentsOnce) {
    OrderSnapshot sale = saleOf("O1", 2, 0);
    (*sale.orderDetail->orderItems)[0].productId = QStringLiteral("KIT");
    runSync(dao.put(sale));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    // Two kits come back as kits, 5 + 2 = 7, and as components, 2 x 3 = 6 of A. SERVICE stays at
    // 0, as it keeps no stock.
    EXPECT_DOUBLE_EQ(stock("KIT"), 7);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_DOUBLE_EQ(stock("SERVICE"), 0);
}

TEST_F(OrderDelete, returnTakesItsQuantityBackFromTheParentLineAndTheStock) {
    OrderSnapshot parent = saleOf("P", 5, 3);
    runSync(dao.put(parent));
    // A paid return of one unit: return lines carry quantity 0 and the returned quantity, and the
    // return put the unit back into stock (10 -> 11).
    t.exec("UPDATE product_shop_stocks SET total_active_measurement_value = 11 WHERE product_id = 'PR0'");
    OrderSnapshot ret = saleOf("R", 0, 1);
    ret.orderType = QStringLiteral("RETURN");
    ret.parentId = QStringLiteral("P");
    runSync(dao.put(ret));
    runSync(dao.deleteOrder(QStringLiteral("R")));
    const auto back = runSync(dao.get(QStringLiteral("P")));
    // The parent counted 3 as returned. Without the deleted return of 1 it counts 2, and the unit
    // leaves the stock again: 11 becomes 10.
    EXPECT_EQ((*back->orderDetail->orderItems)[0].returnedMeasurementValue, 2.0);
    EXPECT_DOUBLE_EQ(stock("PR0"), 10);
    EXPECT_DOUBLE_EQ(inactiveStock("PR0"), 4);
}

TEST_F(OrderDelete, returnOfAKitTakesBackItsComponents) {
    OrderSnapshot ret = saleOf("R", 0, 1);
    ret.orderType = QStringLiteral("RETURN");
    // Without a parent there is no line to correct, and the stock must still be taken back.
    ret.parentId.reset();
    (*ret.orderDetail->orderItems)[0].productId = QStringLiteral("KIT");
    runSync(dao.put(ret));
    runSync(dao.deleteOrder(QStringLiteral("R")));
    EXPECT_DOUBLE_EQ(stock("KIT"), 4);
    // One kit holds 3 of A and none are in stock, so the figure goes below zero and is not cut off
    // at 0.
    EXPECT_DOUBLE_EQ(stock("A"), -3);
    EXPECT_DOUBLE_EQ(stock("SERVICE"), 0);
}

// Parking moved the quantity from active to inactive stock; the payment of a postponed order
// then takes it out of the inactive stock.
TEST_F(OrderDelete, postponedOrderGivesBackWhatParkingAndPaymentMoved) {
    struct Case {
        const char* name;
        std::optional<bool> isPaid;
        std::optional<QString> parkStatus;
        double active;
        double inactive;
    };
    const Case cases[] = {
        {"parked", false, QStringLiteral("active"), 12, 2},
        {"parked, expired", false, QStringLiteral("expired"), 12, 2},
        {"parked, paid", true, QStringLiteral("completed"), 12, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a WHERE clause this resets all products, so each case starts from 10 active and
        // 4 inactive.
        t.exec("UPDATE product_shop_stocks SET total_active_measurement_value = 10, "
               "total_inactive_measurement_value = 4");
        // The case name goes into the id, because the orders of earlier cases are still stored,
        // marked as deleted.
        OrderSnapshot parked = saleOf(QStringLiteral("O-%1").arg(QLatin1String(c.name)), 2, 0);
        parked.futureTime = QStringLiteral("2026-03-01 10:00");
        parked.isPaid = c.isPaid;
        parked.parkStatus = c.parkStatus;
        runSync(dao.put(parked));
        runSync(dao.deleteOrder(*parked.id));
        // An unpaid parked order moves its 2 back from inactive to active: 12 and 2. Once paid,
        // they have already left the inactive stock, so only the active side grows: 12 and 4.
        EXPECT_DOUBLE_EQ(stock("PR0"), c.active);
        EXPECT_DOUBLE_EQ(inactiveStock("PR0"), c.inactive);
    }
}

TEST_F(OrderDelete, hardDeletesLeaveNoChildRows) {
    runSync(dao.put(fullOrder(QStringLiteral("O1"))));
    runSync(dao.put(fullOrder(QStringLiteral("O2"))));
    runSync(dao.put(fullOrder(QStringLiteral("O3"))));
    EXPECT_EQ(runSync(dao.deleteBulk({QStringLiteral("O1")})), 1);
    // Removes O2, the last order besides O3, as O1 went with deleteBulk.
    runSync(dao.clearExcept({QStringLiteral("O3")}));
    for (const auto& table : OrderDao::allTables()) {
        // The orders table is keyed by its own id, the child tables by the order they belong to.
        const QString key = table == QStringLiteral("orders") ? QStringLiteral("id") : QStringLiteral("order_id");
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2 <> 'O3'").arg(table, key)), 0)
            << table.toStdString();
    }
    // Comparing the whole order shows that O3 kept its child rows while those of the others were
    // removed.
    EXPECT_EQ(runSync(dao.get(QStringLiteral("O3"))), fullOrder(QStringLiteral("O3")));
    // The result counts orders, not rows in the child tables: O3 is the only one left.
    EXPECT_EQ(runSync(dao.clear()), 1);
    for (const auto& table : OrderDao::allTables())
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)), 0) << table.toStdString();
}

}  // namespace
