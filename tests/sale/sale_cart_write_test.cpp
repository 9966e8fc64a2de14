#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <sqlite3.h>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "features/till/data/sale_order_mapper.h"
#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QString P1 = QStringLiteral("P1");
const QString P2 = QStringLiteral("P2");
const QString P3 = QStringLiteral("P3");

struct CartWrites : ::testing::Test, SaleFixture {
    QString order;
    CartWrites() {
        // P1 costs 100, has stock 50 and a wholesale price of 80. P2 costs 30 with stock 3 and no
        // wholesale price, which makes it the product for refusals. P3 has stock 0 but is of the
        // service type.
        addProduct(saleProduct(P1, 100, 50, QStringLiteral("S1"), std::nullopt, 80));
        addProduct(saleProduct(P2, 30, 3));
        addProduct(saleProduct(P3, 10, 0, QStringLiteral("S1"), QString::fromLatin1(kServiceProductTypeId)));
        runSync(t.db->dao<UserDao>().put(saleUser(QStringLiteral("SEL1"), QStringLiteral("Oleg"), std::nullopt)));
        runSync(t.db->dao<UserDao>().put(saleUser(QStringLiteral("SEL2"), QStringLiteral("Dina"), QStringLiteral("Ali"))));
        order = newOrder();
    }
    // Without delta the quantity replaces what the line holds, so 1 followed by 2 gives 2, and 0
    // removes the line. With delta it is added, as a scan does.
    AddItemRequest add(const QString& product, double quantity, bool delta = false) {
        AddItemRequest r;
        r.orderId = order;
        r.productId = product;
        r.sellerId = QStringLiteral("SEL1");
        r.quantity = quantity;
        r.addToLine = delta;
        return r;
    }
    OrderSnapshot write(AddItemRequest r) { return runSync(client->addItem(std::move(r))); }
    // Returns the last line of the product, the same one a scan adds to. The reference points into
    // the snapshot, so it must not be used after that snapshot is gone or reassigned.
    const OrderItemRecord& lineOf(const OrderSnapshot& o, const QString& product) {
        const OrderItemRecord* found = nullptr;
        for (const auto& l : *o.orderDetail->orderItems)
            if (l.productId == product) found = &l;
        if (!found) throw std::runtime_error("no line");
        return *found;
    }
};

TEST_F(CartWrites, addingPricesAndMergesTheProductsLine) {
    auto o = write(add(P1, 1));
    // A copy, not a reference, because o is reassigned below and the first line's id is still
    // needed for comparison.
    const auto first = lineOf(o, P1);
    EXPECT_EQ(first.price, 100.0);
    EXPECT_EQ(first.totalPrice, 100.0);
    EXPECT_EQ(first.usedWholesalePrice, false);
    EXPECT_FALSE(first.discountUnit);
    ASSERT_TRUE(first.sellers);
    EXPECT_EQ((*first.sellers)[0].sellerId, QStringLiteral("SEL1"));
    EXPECT_EQ((*first.sellers)[0].seller->name, QStringLiteral("Oleg"));

    write(add(P2, 1));
    // The catalogue price changes; the line keeps its unit price and id, and moves behind the others.
    addProduct(saleProduct(P1, 999, 50));
    o = write(add(P1, 2));
    ASSERT_EQ(lineCount(o), 2u);
    EXPECT_EQ((*o.orderDetail->orderItems)[1].productId, P1);
    EXPECT_EQ(lineOf(o, P1).id, first.id);
    EXPECT_EQ(lineOf(o, P1).price, 100.0);
    EXPECT_EQ(lineOf(o, P1).totalPrice, 200.0);
    // P1 gives 2 x 100 at its kept price and P2 gives 1 x 30, together 230; the measurement total
    // is 2 + 1 = 3.
    EXPECT_EQ(o.orderDetail->totalPrice, 230.0);
    EXPECT_EQ(o.orderDetail->totalProductsMeasurementValue, 3.0);
    EXPECT_EQ(o.orderType, QStringLiteral("SALE"));

    o = write(add(P1, 0));
    EXPECT_EQ(lineCount(o), 1u);
    EXPECT_EQ(o.orderDetail->totalPrice, 30.0);
}

TEST_F(CartWrites, priceAndStockCases) {
    struct Case {
        const char* name;
        QString product;
        double quantity;
        bool wholesale;
        bool freePrice;
        std::optional<double> price;
        bool negativeAllowed;
        std::optional<double> unitPrice;  // none: refused as not enough product
        bool usedWholesale;
    };
    // Stock is compared inclusively: 3 of 3 passes, 4 of 3 is refused unless a negative balance is
    // allowed. A wholesale request counts only when the shop has a wholesale price above 0, so P2
    // falls back to 30 and its line is not marked wholesale.
    const Case cases[] = {
        {"retail", P1, 1, false, false, {}, false, 100.0, false},
        {"wholesale price above 0", P1, 2, true, false, {}, false, 80.0, true},
        {"wholesale asked, shop wholesale 0: retail", P2, 1, true, false, {}, false, 30.0, false},
        {"free price", P1, 2, false, true, 150.0, false, 150.0, false},
        {"stock 3, quantity 3", P2, 3, false, false, {}, false, 30.0, false},
        {"stock 3, quantity 4", P2, 4, false, false, {}, false, std::nullopt, false},
        {"stock 3, quantity 4, negative balance allowed", P2, 4, false, false, {}, true, 30.0, false},
        {"service type has no stock check", P3, 5, false, false, {}, false, 10.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new order for each case, so that quantities and prices kept on earlier lines can't
        // affect this one.
        order = newOrder();
        auto r = add(c.product, c.quantity);
        r.usedWholesalePrice = c.wholesale;
        r.freePrice = c.freePrice;
        r.price = c.price;
        r.allowNegativeBalance = c.negativeAllowed;
        if (!c.unitPrice) {
            try {
                write(r);
                ADD_FAILURE() << "accepted";
            } catch (const NotEnoughProductException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("not enough product"));
                EXPECT_EQ(e.available(), QStringLiteral("3"));
            }
            // A refusal must leave the stored cart without a line, not with one of quantity 0.
            EXPECT_EQ(lineCount(stored(order)), 0u);
            continue;
        }
        const auto o = write(r);
        const auto& line = lineOf(o, c.product);
        EXPECT_EQ(line.price, *c.unitPrice);
        EXPECT_EQ(line.totalPrice, *c.unitPrice * c.quantity);
        EXPECT_EQ(line.usedWholesalePrice, c.usedWholesale);
        EXPECT_EQ(line.freePrice, c.freePrice);
    }
}

// When the quantity changes, the discount already on the line is applied again to the new quantity
// instead of being lost or kept as a fixed sum.
TEST_F(CartWrites, carriedDiscountsScaleWithTheQuantity) {
    write(add(P1, 1));
    // Plants a discount on the only line, bypassing setDiscount. The total set here fits quantity
    // 1, so the write that follows has to work out its own.
    auto withUnit = [&](const char* unit, double percent, double value) {
        std::function<void(Sql&, OrderSnapshot&)> change = [=](Sql&, OrderSnapshot& o) {
            auto& l = (*o.orderDetail->orderItems)[0];
            l.discountUnit = QString::fromLatin1(unit);
            l.discountPercent = percent;
            l.discountValue = value;
            l.totalPrice = 100.0 * (1 - percent / 100);
        };
        runSync(client->changeOrder(order, QStringLiteral("test: "), change));
    };
    // For CURRENCY the value is the unit price after the discount: 80 x 3 = 240.
    withUnit("CURRENCY", 20, 80);
    EXPECT_EQ(lineOf(write(add(P1, 3)), P1).totalPrice, 240.0);
    // For PERCENTAGE the percent counts: 100 less 10 % is 90, times 2 is 180. The value is 0 here,
    // so a total built from it would be 0.
    withUnit("PERCENTAGE", 10, 0);
    EXPECT_EQ(lineOf(write(add(P1, 2)), P1).totalPrice, 180.0);
}

TEST_F(CartWrites, anExchangeKeepsItsReturnedLineFirstAndEveryBoughtLine) {
    // A returned line has no quantity of its own, a returned quantity above 0 and a negative
    // total.
    std::function<void(Sql&, OrderSnapshot&)> returnLine = [](Sql&, OrderSnapshot& o) {
        OrderItemRecord r;
        r.id = QStringLiteral("R1");
        r.productId = QStringLiteral("P1");
        r.price = 100.0;
        r.measurementValue = 0.0;
        r.returnedMeasurementValue = 1.0;
        r.totalPrice = -100.0;
        o.orderDetail->orderItems = std::vector<OrderItemRecord>{r};
    };
    runSync(client->changeOrder(order, QStringLiteral("test: "), returnLine));
    // P1 is also the product of the returned line, yet the purchase gets a line of its own instead
    // of merging into R1. The order total is -100 + 2 x 100 = 100.
    auto o = write(add(P1, 2));
    EXPECT_EQ(o.orderType, QStringLiteral("EXCHANGE"));
    ASSERT_EQ(lineCount(o), 2u);
    EXPECT_EQ((*o.orderDetail->orderItems)[0].id, QStringLiteral("R1"));
    EXPECT_EQ(o.orderDetail->totalPrice, 100.0);
    EXPECT_EQ(o.orderDetail->totalReturnedMeasurementValue, 1.0);
    const auto sale = parseOrderResponse(o);
    ASSERT_EQ(sale.items.size(), 1u);  // the returned line has no quantity of its own
    EXPECT_EQ(sale.quantityOf(P1), 2);
}

TEST_F(CartWrites, scansAddToTheLineAndEarlierLinesOfTheProductStay) {
    // Two lines of one product (e.g. restored from a postponed sale): a scan adds to the last one.
    std::function<void(Sql&, OrderSnapshot&)> twoLines = [](Sql&, OrderSnapshot& o) {
        std::vector<OrderItemRecord> lines;
        for (const char* id : {"A", "B"}) {
            OrderItemRecord l;
            l.id = QString::fromLatin1(id);
            l.productId = QStringLiteral("P1");
            l.price = 100.0;
            l.measurementValue = 2.0;
            l.totalPrice = 200.0;
            lines.push_back(l);
        }
        o.orderDetail->orderItems = lines;
    };
    runSync(client->changeOrder(order, QStringLiteral("test: "), twoLines));
    // Line B goes from 2 to 3 and A stays at 2, so the total is 200 + 300 = 500. Merging both into
    // one line would give the same total, which is why ids and quantities are checked as well.
    const auto o = write(add(P1, 1, true));
    ASSERT_EQ(lineCount(o), 2u);
    EXPECT_EQ((*o.orderDetail->orderItems)[0].id, QStringLiteral("A"));
    EXPECT_EQ((*o.orderDetail->orderItems)[0].measurementValue, 2.0);
    EXPECT_EQ((*o.orderDetail->orderItems)[1].id, QStringLiteral("B"));
    EXPECT_EQ((*o.orderDetail->orderItems)[1].measurementValue, 3.0);
    EXPECT_EQ(o.orderDetail->totalPrice, 500.0);
    EXPECT_EQ(parseOrderResponse(o).items.size(), 2u);
}

TEST_F(CartWrites, scansFiredTogetherEachCount) {
    std::vector<QCoro::Task<OrderSnapshot>> scans;
    // QCoro tasks begin running when they are created, so all 20 scans are under way before the
    // first is awaited. If two of them started from the same stored quantity, a unit would be lost
    // and the sum would stay below 20.
    for (int i = 0; i < 20; ++i) scans.push_back(client->addItem(add(P1, 1, true)));
    for (auto& s : scans) runSync(std::move(s));
    // Read back from the database, since a single scan's result may show the cart before the
    // others were stored.
    const auto o = stored(order);
    EXPECT_EQ(quantityOf(o, P1), 20.0);
    EXPECT_EQ(lineCount(o), 1u);
    EXPECT_EQ(o.orderDetail->totalPrice, 2000.0);
}

// A run of scans reads the order once and builds on what the previous scan stored; a change made
// in between by anything else (a write on the same connection, another connection to the file) is
// what the next scan adds to.
TEST_F(CartWrites, aScanAddsToTheOrderAsStoredWhateverWroteItLast) {
    struct Case {
        const char* name;
        std::function<void()> between;
        double expected;
    };
    // Changes the line through the database layer, past the sale client. The order's own total is
    // left alone here, so the later check of 6 x 100 = 600 needs the next scan to sum the lines
    // again.
    const auto setP1 = [this](double quantity) {
        runSync(t.db->write(OrderDao::allTables(), [id = order, quantity](Sql& sql) {
            auto o = OrderDao::hydrateIds(sql, {id}).front();
            for (auto& line : *o.orderDetail->orderItems)
                if (line.productId == P1) {
                    line.measurementValue = quantity;
                    line.totalPrice = quantity * 100;
                }
            OrderDao::putAll(sql, {o});
        }));
    };
    // Two scans come before the change and one after it: 1 + 1 + 1 = 3 untouched, 5 + 1 = 6 and 7
    // + 1 = 8 after an outside write. A scan that built on a remembered quantity would give 3 in
    // all three cases.
    const Case cases[] = {
        {"nothing", [] {}, 3.0},
        {"the same connection", [&] { setP1(5); }, 6.0},
        {"another connection",
         [&] {
             sqlite3* other = nullptr;
             // ASSERT_EQ leaves just this lambda, not the test; the quantity check after it would
             // then fail too.
             ASSERT_EQ(sqlite3_open(t.path.toUtf8().constData(), &other), SQLITE_OK);
             // Waits up to five seconds for a lock held by the database under test instead of
             // failing at once with SQLITE_BUSY.
             sqlite3_busy_timeout(other, 5000);
             const QByteArray update = QStringLiteral("UPDATE order_items SET measurement_value = 7, total_price = 700 "
                                                         "WHERE order_id = '%1'")
                                           .arg(order)
                                           .toUtf8();
             EXPECT_EQ(sqlite3_exec(other, update.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(other);
         },
         8.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambdas above read the member order when they run, so they act on the order created
        // here.
        order = newOrder();
        write(add(P1, 1, true));
        write(add(P1, 1, true));
        c.between();
        const auto o = write(add(P1, 1, true));
        EXPECT_EQ(quantityOf(o, P1), c.expected);
        EXPECT_EQ(quantityOf(stored(order), P1), c.expected);
        EXPECT_EQ(stored(order).orderDetail->totalPrice, c.expected * 100);
    }
}

// add / setCustomer / changeSeller / clear started together in a random order: the final order is
// what running them one after another in that order gives, with no line or unit lost.
TEST_F(CartWrites, interleavedWritesNeverLoseALineOrAUnit) {
    runSync(t.db->dao<CustomerDao>().put([] {
        CustomerSnapshot c;
        c.id = QStringLiteral("CU1");
        c.firstName = QStringLiteral("Vera");
        return c;
    }()));
    for (quint32 seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        order = newOrder();
        // The generator yields the same sequence for the same seed, so the seed in the trace is
        // enough to repeat a failing mix.
        QRandomGenerator rng(seed);
        std::vector<QCoro::Task<OrderSnapshot>> tasks;
        double expectP1 = 0, expectP2 = 0;
        bool customer = false;
        // Between 12 and 23 writes, as bounded(12) gives 0 to 11.
        const int n = 12 + int(rng.bounded(12));
        for (int i = 0; i < n; ++i) {
            // The expected values are updated in the order the tasks are created, which is the
            // order the writes must take effect in. Changing the seller moves no quantity and so
            // updates nothing.
            switch (rng.bounded(6)) {
                case 0:
                case 1:
                    tasks.push_back(client->addItem(add(P1, 1, true)));
                    expectP1 += 1;
                    break;
                case 2:
                    tasks.push_back(client->addItem(add(P2, 0.5, true)));
                    // Six scans of 0.5 reach the stock of 3; a seventh would need 3.5, is refused
                    // and leaves the line at 3. Halves are exact in binary, so the quantities can
                    // be compared with EXPECT_EQ.
                    expectP2 = std::min(expectP2 + 0.5, 3.0);  // stock 3 refuses the rest
                    break;
                case 3:
                    tasks.push_back(client->setCustomer(order, QStringLiteral("CU1")));
                    customer = true;
                    break;
                case 4:
                    tasks.push_back(client->changeSeller(order, QStringLiteral("SEL1"), QStringLiteral("SEL2")));
                    break;
                default:
                    // Clearing comes up in about one of 24 writes, often enough to hit some carts
                    // and rare enough to let lines build up. It resets both quantities but leaves
                    // the customer flag, because a cleared cart keeps its customer.
                    if (rng.bounded(4) == 0) {
                        tasks.push_back(client->clearItems(order));
                        expectP1 = expectP2 = 0;
                    } else {
                        tasks.push_back(client->removeCustomer(order));
                        customer = false;
                    }
            }
        }
        // Every task has to be awaited before the order is read. A stock refusal is an expected
        // outcome; any other exception leaves the loop and fails the test.
        for (auto& task : tasks) {
            try {
                runSync(std::move(task));
            } catch (const NotEnoughProductException&) {
            }
        }
        const auto o = stored(order);
        EXPECT_EQ(quantityOf(o, P1), expectP1);
        EXPECT_EQ(quantityOf(o, P2), expectP2);
        // An order that never had a customer may hold no id, while a removed one holds an empty
        // string; value_or treats both as no customer.
        EXPECT_EQ(o.orderDetail->customerId.value_or(QString()), customer ? QStringLiteral("CU1") : QString());
        // The total must match the lines whatever the mix was, so it is summed from them and not
        // predicted.
        double total = 0;
        for (const auto& l : *o.orderDetail->orderItems) total += l.totalPrice.value_or(0.0);
        EXPECT_DOUBLE_EQ(o.orderDetail->totalPrice.value_or(0.0), total);
    }
}

TEST_F(CartWrites, sellerCustomerAndClearing) {
    write(add(P1, 1));
    auto r = add(P2, 1);
    r.sellerId = QStringLiteral("SEL2");
    write(r);
    // P1's line moves from SEL1 to SEL2, and P2's line, already SEL2's, stays as it is. The name
    // joins both parts of the user's name with a space; a user without the second part, like SEL1,
    // shows the first alone.
    auto o = runSync(client->changeSeller(order, QStringLiteral("SEL1"), QStringLiteral("SEL2")));
    for (const auto& l : *o.orderDetail->orderItems) {
        EXPECT_EQ((*l.sellers)[0].sellerId, QStringLiteral("SEL2"));
        EXPECT_EQ((*l.sellers)[0].seller->name, QStringLiteral("Dina Ali"));
    }
    EXPECT_EQ(o.orderDetail->totalPrice, 130.0);

    // An id without a customer record is accepted: it is stored as given and the name becomes a
    // single space.
    o = runSync(client->setCustomer(order, QStringLiteral("unknown")));
    EXPECT_EQ(o.orderDetail->customerId, QStringLiteral("unknown"));
    EXPECT_EQ(o.orderDetail->customer->name, QStringLiteral(" "));
    EXPECT_EQ(lineCount(o), 2u);

    o = runSync(client->removeCustomer(order));
    // The id must be present and empty: an optional without a value would not compare equal to
    // QString().
    EXPECT_EQ(o.orderDetail->customerId, QString());
    EXPECT_EQ(o.debt, OrderDebtRecord{});

    o = runSync(client->clearItems(order));
    EXPECT_EQ(lineCount(o), 0u);
    EXPECT_EQ(o.orderDetail->totalPrice, 0.0);
    EXPECT_EQ(o.orderDetail->totalProductsMeasurementValue, 0.0);
}

TEST_F(CartWrites, unknownOrderFailsWithTheOperationsPrefixAndWritesNothing) {
    struct Case {
        const char* prefix;
        std::function<QCoro::Task<OrderSnapshot>()> run;
    };
    const QString missing = QStringLiteral("missing");
    // Each operation puts its own prefix before the message, so callers and logs can tell which
    // write failed.
    const Case cases[] = {
        {"error while adding product to cart: ", [&] { auto r = add(P1, 1); r.orderId = missing; return client->addItem(r); }},
        {"error change seller: ", [&] { return client->changeSeller(missing, QStringLiteral("SEL1"), QStringLiteral("SEL2")); }},
        {"set customer error: ", [&] { return client->setCustomer(missing, QStringLiteral("CU1")); }},
        {"remove customer error: ", [&] { return client->removeCustomer(missing); }},
        {"error while clearing cart: ", [&] { return client->clearItems(missing); }},
    };
    for (const auto& c : cases) {
        try {
            runSync(c.run());
            ADD_FAILURE() << c.prefix;
        } catch (const DbException& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.prefix))) << e.message().toStdString();
        }
    }
    // One order, the fixture's: a failed write must not create a row for the unknown id. The queue
    // must also be free of it, or that id would stay marked busy.
    EXPECT_EQ(runSync(t.db->dao<OrderDao>().count()), 1);
    EXPECT_EQ(queue.busyOrders(), 0);
}

}  // namespace

namespace {

// How many commits of `body` were made without waiting for the disk ("synchronous = NORMAL" set).
int unsyncedDuring(TempDatabase& t, const std::function<void()>& body) {
    // Shared with the trace callback through a raw pointer, so this owner has to live until the
    // trace is removed below. It is atomic because the statements may run on another thread than
    // the one reading the count.
    auto count = std::make_shared<std::atomic<int>>(0);
    runSync(t.db->read([count](Sql& sql) {
        // SQLite calls this as a statement starts to run, on the traced connection alone;
        // statements from a separately opened handle are not counted.
        sqlite3_trace_v2(
            sql.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (text && QByteArray(text).toLower().contains("synchronous = normal"))
                    ++*static_cast<std::atomic<int>*>(context);
                return 0;
            },
            count.get());
    }));
    body();
    // An event mask of 0 with no callback switches tracing off, before count can go out of scope.
    runSync(t.db->read([](Sql& sql) { sqlite3_trace_v2(sql.handle(), 0, nullptr, nullptr); }));
    return count->load();
}

// Only an unpaid cart's edits after the first, with nothing written to the order since the edit
// before, commit without waiting for the disk; everything else stays synced.
TEST_F(CartWrites, onlyAnUnpaidCartsFollowingEditsCommitUnsynced) {
    // Marks the order paid behind the sale client's back, so the next scan can learn of it only
    // from the file.
    const auto markPaidFromAnotherConnection = [this] {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(t.path.toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);
        const QByteArray update = QStringLiteral("UPDATE orders SET is_paid = 1 WHERE id = '%1'").arg(order).toUtf8();
        EXPECT_EQ(sqlite3_exec(other, update.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    };
    // Unlike the other tables, these steps share one order and build on each other: the first scan
    // makes the cart, the next two follow it directly, and the payment ends the run. Reordering
    // them changes the expected counts.
    const struct {
        const char* name;
        std::function<void()> before;
        int unsynced;
        bool refused;  // a paid order takes no cart write
    } steps[] = {
        {"the first scan of a new cart", [] {}, 0, false},
        {"the next scan", [] {}, 1, false},
        {"the one after", [] {}, 1, false},
        {"a scan after the order was paid elsewhere", markPaidFromAnotherConnection, 0, true},
        {"a scan onto the paid order", [] {}, 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        EXPECT_EQ(unsyncedDuring(t, [&] {
                      if (step.refused)
                          EXPECT_THROW(write(add(P1, 1, true)), PaidOrderException);
                      else
                          write(add(P1, 1, true));
                  }),
                  step.unsynced);
        // 2 is SQLite's FULL. The lowered setting must not outlast the commit it was meant for, or
        // later writes such as a payment would also skip the wait.
        EXPECT_EQ(t.scalar(QStringLiteral("PRAGMA synchronous")), SqlValue(qint64{2}));
    }
    // Three scans were accepted; the two refused ones added nothing.
    EXPECT_EQ(quantityOf(stored(order), P1), 3.0);
}

}  // namespace
