/*
 * Rewrites a stored order from a whole receipt and checks the row that comes out: line ids, line
 * money, the order's detail, returns, paid and missing orders, and a rewrite racing a scan. The
 * fixture opens one order per test; receipt and receiptLine build the input, update runs the write
 * to its end, and the assertions compare the returned snapshot or the row read back. Starting
 * states that a receipt doesn't produce are put in place through changeOrder or the order DAO.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "features/till/data/sale_repository_impl.h"
#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The discount goes into discountPercent whatever the unit is, so with "amount" that field carries
// a unit price and not a percentage. The line gets no id, which leaves the choice of id to the
// rewrite.
SaleOrderItemEntity receiptLine(const char* productId, double price, double quantity, const char* unit = "none",
                                std::optional<double> discount = std::nullopt) {
    SaleOrderItemEntity l;
    l.productId = QString::fromLatin1(productId);
    SaleProductEntity p;
    p.id = l.productId;
    p.name = QStringLiteral("Name ") + *l.productId;
    p.barcode = QStringLiteral("BC-") + *l.productId;
    p.retailPrice = Num(price);
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("kg"), QStringLiteral("3")};
    l.product = p;
    l.price = Num(price);
    l.measurementValue = Num(quantity);
    l.discountUnit = QString::fromLatin1(unit);
    if (discount) l.discountPercent = Num(*discount);
    return l;
}

struct UpdateOrder : ::testing::Test, SaleFixture {
    QString order;
    // The SaleFixture base is complete before this body runs, so the client is ready to open the
    // order.
    UpdateOrder() { order = newOrder(); }

    // Stores lines with the given ids under the open order.
    void storeLines(std::vector<std::pair<QString, QString>> idAndProduct) {
        std::function<void(Sql&, OrderSnapshot&)> change = [idAndProduct](Sql&, OrderSnapshot& o) {
            std::vector<OrderItemRecord> lines;
            for (const auto& [id, product] : idAndProduct) {
                OrderItemRecord r;
                r.id = id;
                r.productId = product;
                r.measurementValue = 1.0;
                lines.push_back(r);
            }
            // Replaces the whole list, so lines left by an earlier write are gone; the order must
            // still have its detail.
            o.orderDetail->orderItems = lines;
        };
        runSync(client->changeOrder(order, QStringLiteral("test: "), change));
    }
    // Customer, total, discount and order number stay unset, so a test that leaves them out
    // exercises what the rewrite does without them.
    SaleOrderEntity receipt(const char* type = "SALE") {
        SaleOrderEntity e;
        e.orderId = order;
        e.orderType = QString::fromLatin1(type);
        return e;
    }
    // The register and its history differ from the CB1 and H1 the order was opened with, so a test
    // can tell that the rewrite stored the new ones.
    OrderSnapshot update(const SaleOrderEntity& e, std::vector<SaleOrderItemEntity> lines) {
        return runSync(client->updateOrder(e, QStringLiteral("H2"), QStringLiteral("CB2"), QStringLiteral("Till 2"), lines,
                                           QStringLiteral("S1"), QStringLiteral("Main shop")));
    }
    static QStringList ids(const OrderSnapshot& o) {
        QStringList out;
        // A line without an id yields "?" and isn't skipped, so positions in the result match the
        // lines.
        for (const auto& l : *o.orderDetail->orderItems) out << l.id.value_or(QStringLiteral("?"));
        return out;
    }
};

// The receipt's lines are A, B, A, A against stored a1, B, a2: the first A takes a1, B gets a new
// id, the second A takes a2, and the third finds no stored id left.
TEST_F(UpdateOrder, storedLineIdsAreReusedPerProductInOrder) {
    storeLines({{QStringLiteral("a1"), QStringLiteral("A")},
                {QStringLiteral("B"), QStringLiteral("B")},  // an id equal to its product id is not reused
                {QStringLiteral("a2"), QStringLiteral("A")}});
    struct Case {
        const char* type;
        QStringList expected;  // "new" stands for an id the rewrite made
    };
    // An exchange reuses none of the stored ids, even though the same lines are in the store.
    const Case cases[] = {
        {"SALE", {"a1", "new", "a2", "new"}},
        {"POSTPONE", {"a1", "new", "a2", "new"}},
        {"EXCHANGE", {"new", "new", "new", "new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto written = update(receipt(c.type), {receiptLine("A", 10, 1), receiptLine("B", 10, 1), receiptLine("A", 10, 2),
                                                      receiptLine("A", 10, 3)});
        QStringList got;
        // Ids from CountingIds start with "id-" and the stored ones here don't, so the prefix
        // tells them apart without fixing which number a line got.
        for (const auto& id : ids(written)) got << (id.startsWith(QStringLiteral("id-")) ? QStringLiteral("new") : id);
        EXPECT_EQ(got, c.expected);
        // Written over the same order (a rewrite that is no return keeps the row's id).
        EXPECT_EQ(written.id, order);
        // A postponed receipt is written as a SALE; the exchange keeps its own type.
        EXPECT_EQ(written.orderType, QString::fromLatin1(c.type) == u"EXCHANGE" ? QStringLiteral("EXCHANGE") : QStringLiteral("SALE"));
        // The rewrite has just replaced the lines, so the next case needs the original ids put
        // back.
        storeLines({{QStringLiteral("a1"), QStringLiteral("A")}, {QStringLiteral("B"), QStringLiteral("B")}, {QStringLiteral("a2"), QStringLiteral("A")}});
    }
}

TEST_F(UpdateOrder, lineMoneyByUnit) {
    struct Case {
        const char* name;
        SaleOrderItemEntity line;
        std::optional<QString> unit;
        std::optional<double> discountValue;
        std::optional<double> discountPercent;
        double total;
        bool manual;
    };
    // Turns a line into a returned one: r is the quantity given back and total the money refunded
    // for all of it, as a positive number.
    auto returned = [](SaleOrderItemEntity l, double r, double total) {
        l.returnedMeasurementValue = Num(r);
        l.totalPrice = Num(total);
        l.id = QStringLiteral("ret-1");
        return l;
    };
    // Percent: 200 * 2 less 25% is 300. Amount: 3 units at 90 make 270, and 90 against a price of
    // 100 is 10% off; at price 0 there is nothing to take a percentage of. Return: 160 refunded
    // for 2 units is 80 each, 20% below 100, and the total is stored negative as -160.
    const Case cases[] = {
        {"percent", receiptLine("A", 200, 2, "percent", 25), QStringLiteral("PERCENTAGE"), 25, 25, 300, true},
        {"amount: the percent field holds the unit price", receiptLine("A", 100, 3, "amount", 90), QStringLiteral("CURRENCY"), 90, 10, 270, true},
        {"amount at price 0: no percent", receiptLine("A", 0, 3, "amount", 90), QStringLiteral("CURRENCY"), 90, std::nullopt, 270, true},
        {"none", receiptLine("A", 100, 2, "none"), std::nullopt, std::nullopt, std::nullopt, 200, false},
        {"CURRENCY as given is no unit", receiptLine("A", 100, 2, "CURRENCY", 80), std::nullopt, 80, std::nullopt, 200, false},
        {"a return refunded below its price", returned(receiptLine("A", 100, 0, "percent", 20), 2, 160), QStringLiteral("CURRENCY"), 80, 20, -160, true},
        {"a return refunded at full price", returned(receiptLine("A", 100, 0, "none"), 2, 200), std::nullopt, std::nullopt, std::nullopt, -200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto written = update(receipt(), {c.line});
        const auto& l = written.orderDetail->orderItems->front();
        EXPECT_EQ(l.discountUnit, c.unit);
        EXPECT_EQ(l.discountValue, c.discountValue);
        // An absent percentage is a result of its own, distinct from 0, so it is checked
        // separately; the -1 fallback makes a missing value fail the comparison.
        if (c.discountPercent) {
            EXPECT_NEAR(l.discountPercent.value_or(-1), *c.discountPercent, 1e-9);
        } else {
            EXPECT_FALSE(l.discountPercent) << *l.discountPercent;
        }
        EXPECT_DOUBLE_EQ(l.totalPrice.value_or(-1), c.total);
        EXPECT_EQ(l.hasManualDiscount, c.manual);
        EXPECT_EQ(l.productId, QStringLiteral("A"));
        EXPECT_EQ(l.product->measurementUnit->name, QStringLiteral("kg"));
        EXPECT_EQ(l.product->measurementUnit->precision, QStringLiteral("3"));
        EXPECT_EQ(l.sellers->front().sellerId, QStringLiteral("U1"));  // the cashier
        EXPECT_EQ(l.sellers->front().seller->name, QStringLiteral("Anna Karimova"));
    }
}

TEST_F(UpdateOrder, detailFromTheReceiptAndTheStore) {
    // The deleter does nothing because the fixture's unique_ptr still owns the client; an ordinary
    // shared_ptr would delete it a second time.
    SaleRepositoryImpl repo(std::shared_ptr<SaleDbClient>(client.get(), [](SaleDbClient*) {}));
    SaleOrderEntity e = receipt();
    e.totalPrice = Num(150);
    e.discountUnit = QStringLiteral("PERCENTAGE");
    e.discountValue = Num(5);
    e.comment = QStringLiteral("by the window");
    CustomerEntity customer;
    customer.id = QStringLiteral("K1");
    customer.firstName = QStringLiteral("Olga");
    customer.balance = Num(12.5);
    e.customer = customer;
    auto service = receiptLine("S", 50, 1);
    service.product->productTypeId = QString::fromLatin1(kServiceProductTypeId);
    auto set = receiptLine("K", 10, 2);
    set.product->productTypeId = QString::fromLatin1(kSetProductTypeId);
    // A returned line sells nothing: its quantity is 0 and the 4 units stand only in the returned
    // field.
    auto back = receiptLine("A", 100, 0);
    back.returnedMeasurementValue = Num(4);
    back.id = QStringLiteral("r1");
    const auto value = runSync(repo.updateOrder(e, QStringLiteral("H2"), QStringLiteral("CB2"), QStringLiteral("Till 2"),
                                                {receiptLine("A", 10, 1.5), service, set, back}, QStringLiteral("S1"),
                                                QStringLiteral("Main shop")));
    EXPECT_EQ(value.orderId, order);
    // The this-> is needed: the new variable has the method's name and already hides it in its own
    // initialiser.
    const auto stored = this->stored(order);
    const auto& d = *stored.orderDetail;
    EXPECT_EQ(d.customerId, QStringLiteral("K1"));
    // The name is the first and last name joined by a space, and the space stays when there is no
    // last name.
    EXPECT_EQ(d.customer->name, QStringLiteral("Olga "));
    EXPECT_EQ(d.customer->balance, 12.5);
    EXPECT_EQ(d.cashboxName, QStringLiteral("Till 2"));
    EXPECT_EQ(d.cashboxHistoryId, QStringLiteral("H2"));
    EXPECT_EQ(d.shop->name, QStringLiteral("Main shop"));
    EXPECT_EQ(d.totalPrice, 150.0);
    EXPECT_EQ(d.hasDiscount, true);
    EXPECT_EQ(d.comment, QStringLiteral("by the window"));
    EXPECT_EQ(d.totalServicesMeasurementValue, 1.0);
    EXPECT_EQ(d.totalSetsMeasurementValue, 2.0);
    EXPECT_EQ(d.totalProductsMeasurementValue, 1.5 + 4);  // returned quantities count here
    EXPECT_EQ(d.totalReturnedMeasurementValue, 0.0);
    EXPECT_EQ(d.userId, QStringLiteral("U1"));
    EXPECT_EQ(stored.orderNumber, stored.orderNumber);
    EXPECT_EQ(ids(stored).at(3), QStringLiteral("r1"));  // a returned line keeps its id

    // A receipt without a customer keeps the stored one; without a total the stored total.
    const auto again = update(receipt(), {receiptLine("A", 10, 1)});
    EXPECT_EQ(again.orderDetail->customerId, QStringLiteral("K1"));
    EXPECT_EQ(again.orderDetail->customer->firstName, QStringLiteral("Olga"));
    EXPECT_EQ(again.orderDetail->totalPrice, 150.0);
    // Unlike the customer and the total, the discount flag isn't carried over from the stored
    // order: this receipt names no discount, so it turns false.
    EXPECT_EQ(again.orderDetail->hasDiscount, false);
}

TEST_F(UpdateOrder, aReturnOverASaleReceiptBecomesAnOrderOfItsOwn) {
    // Taken before the return is written, as the baseline for showing that the sale's row didn't
    // change.
    const auto before = stored(order);
    auto back = receiptLine("A", 100, 0);
    back.returnedMeasurementValue = Num(1);
    const auto written = update(receipt("RETURN"), {back});
    EXPECT_NE(written.id, order);
    EXPECT_EQ(written.parentId, order);
    EXPECT_EQ(written.orderType, QStringLiteral("RETURN"));
    // The return shares the sale's order number; its own id and the parent id tell the two apart.
    EXPECT_EQ(written.orderNumber, before.orderNumber);
    EXPECT_EQ(stored(order), before);  // the receipt's row stays as it was
    EXPECT_EQ(stored(*written.id), written);

    // Rewriting the return itself keeps its id.
    SaleOrderEntity again = receipt("RETURN");
    // The receipt now names the return and not the sale, so the row is rewritten in place and its
    // parent must remain the original sale.
    again.orderId = written.id;
    const auto rewritten = runSync(client->updateOrder(again, QString(), QString(), QString(), {back}, QStringLiteral("S1"), QString()));
    EXPECT_EQ(rewritten.id, written.id);
    EXPECT_EQ(rewritten.parentId, order);
}

TEST_F(UpdateOrder, anOrderWithoutDetailChangesOnlyNumberTypeAndTimes) {
    // Removes the detail and plants a recognisable creation time, so that a refreshed time can be
    // detected without knowing its value.
    std::function<void(Sql&, OrderSnapshot&)> drop = [](Sql&, OrderSnapshot& o) {
        o.orderDetail.reset();
        o.createdAt = QStringLiteral("old");
    };
    runSync(client->changeOrder(order, QStringLiteral("test: "), drop));
    auto before = stored(order);
    SaleOrderEntity e = receipt("EXCHANGE");
    e.orderNumber = QStringLiteral("N-77");
    const auto written = update(e, {receiptLine("A", 10, 1)});
    EXPECT_FALSE(written.orderDetail);
    // The expected row is the old one with just the permitted fields replaced, so comparing whole
    // snapshots catches a change to anything else. The times are copied from the result, which is
    // why createdAt gets its own check against "old".
    before.orderNumber = QStringLiteral("N-77");
    before.orderType = QStringLiteral("EXCHANGE");
    before.createdAt = written.createdAt;
    before.createdAtUtc = written.createdAtUtc;
    EXPECT_NE(written.createdAt, QStringLiteral("old"));
    EXPECT_EQ(written, before);
}

// A paid order keeps the lines, money and stock it was paid with: a whole-receipt rewrite or a
// parking of it is refused with PaidOrderException and writes nothing; a return written over it
// is an order of its own and still goes.
TEST_F(UpdateOrder, aPaidOrderTakesNoCartWrite) {
    addProduct(saleProduct(QStringLiteral("A"), 10, 100));
    const std::vector<SaleOrderItemEntity> sold{receiptLine("A", 10, 2)};
    update(receipt(), sold);
    auto paid = stored(order);
    // The flag is set directly through the DAO, after a normal rewrite has given the order its
    // lines; this snapshot is then what the row must equal after every case.
    paid.isPaid = true;
    runSync(t.db->dao<OrderDao>().put(paid));
    // Reads the column itself, so a stock movement would show even if the order's row were
    // unchanged.
    const auto activeStock = [this] {
        return t.scalar(QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = 'A'"));
    };
    const auto stockBefore = activeStock();
    auto back = receiptLine("A", 10, 0);
    back.returnedMeasurementValue = Num(1);
    struct Case {
        const char* name;
        std::function<void()> write;
        bool refused;
    };
    // The closures run later, one by one, against the same order. Nothing is reset between them,
    // because neither a refused write nor the separate return may alter the paid row or the active
    // stock.
    const Case cases[] = {
        {"the receipt again with one more unit", [&] { update(receipt(), {receiptLine("A", 10, 3)}); }, true},
        {"the receipt as a postponed sale", [&] { update(receipt("POSTPONE"), sold); }, true},
        {"parking it", [&] { runSync(client->createPostpone(order, QStringLiteral("2026-03-02 09:00"), QStringLiteral("later"))); }, true},
        {"a return written over it", [&] { update(receipt("RETURN"), {back}); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            // Caught by hand so that the order id inside the exception can be checked; an
            // exception of another type escapes and fails the test.
            try {
                c.write();
                ADD_FAILURE() << "the paid order took the write";
            } catch (const PaidOrderException& e) {
                EXPECT_EQ(e.orderId(), order);
            }
        } else {
            c.write();
        }
        EXPECT_EQ(stored(order), paid);
        EXPECT_EQ(activeStock(), stockBefore);
    }
}

TEST_F(UpdateOrder, aMissingOrderFailsAndWritesNothing) {
    SaleOrderEntity e = receipt();
    e.orderId = QStringLiteral("gone");
    try {
        update(e, {receiptLine("A", 10, 1)});
        ADD_FAILURE() << "no failure";
    } catch (const DbException& ex) {
        // The text before the colon names the operation that failed and the rest gives the cause,
        // so the check covers both.
        EXPECT_EQ(ex.message(), QStringLiteral("error while updating order: order not found"));
    }
    // The failed rewrite must not have created a row under the unknown id.
    EXPECT_FALSE(runSync(t.db->dao<OrderDao>().get(QStringLiteral("gone"))));
}

// A rewrite and a scan started together: each runs whole, one after the other, on the order's
// queue; the scan that comes second adds to the rewritten line.
TEST_F(UpdateOrder, aRewriteAndAScanStartedTogetherRunOneAfterTheOther) {
    addProduct(saleProduct(QStringLiteral("A"), 10, 100));
    AddItemRequest scan;
    scan.orderId = order;
    scan.productId = QStringLiteral("A");
    scan.quantity = 1;
    scan.addToLine = true;
    // Both calls are made before either is waited for, and the rewrite is asked first. It sets the
    // line to 5 and the scan raises it to 6; in the opposite order the rewrite would replace the
    // scanned line and leave 5.
    auto rewrite = client->updateOrder(receipt(), QStringLiteral("H2"), QStringLiteral("CB2"), QStringLiteral("Till 2"),
                                       {receiptLine("A", 10, 5)}, QStringLiteral("S1"), QStringLiteral("Main shop"));
    auto add = client->addItem(scan);
    // The tasks can only be moved, so each is handed over to runSync.
    runSync(std::move(rewrite));
    runSync(std::move(add));
    EXPECT_EQ(quantityOf(stored(order), QStringLiteral("A")), 6.0);
    // A single line shows that the scan joined the rewritten one; a quantity of 6 alone could also
    // come from separate lines of 5 and 1.
    EXPECT_EQ(lineCount(stored(order)), 1u);
}

}  // namespace
