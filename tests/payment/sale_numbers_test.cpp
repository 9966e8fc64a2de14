// The numbers a cashier's receipts take, on the till's own writes and the payment's, over one
// SQLite file: each receipt opened takes the next number, paying draws none, a refund carries its
// sale's number and draws none, and an empty receipt the screen leaves hands its number to the
// next one.
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/sql.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "payment/payment_store_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct Till {
    PaymentStore store;
    OpenOrderWriteQueue queue;
    SequentialIds orderIds{QStringLiteral("order-")};
    SaleDbClient client{*store.db, *store.storage, queue, orderIds, store.clock};

    Till() {
        runSync(store.storage->setOrderPrefix(QStringLiteral("D1")));
        runSync(store.storage->setCurrentShopId(QStringLiteral("shop-1")));
        store.put(stockedProduct(QStringLiteral("p-1"), 100));
    }
    CreatedOrder open() { return runSync(client.createOrder(QStringLiteral("cb-1"), QStringLiteral("h-1"), QStringLiteral("shop-1"))); }
    void pay(const QString& orderId, double amount, const QString& type, bool refund = false) {
        PaymentTypeMap<double> cash;
        cash.insert({cashType(), amount});
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = type;
        r.isRefund = refund;
        r.payments = cash;
        runSync(store.repo->makePayment(r));
    }
    // One unit at 100, paid in cash.
    void sell(const CreatedOrder& order) {
        AddItemRequest line;
        line.orderId = order.orderId;
        line.productId = QStringLiteral("p-1");
        line.quantity = 1;
        line.freePrice = true;
        line.price = 100;
        runSync(client.addItem(line));
        pay(order.orderId, 100, QStringLiteral("SALE"));
    }
    OrderSnapshot refundOf(const QString& saleId) {
        OrderItemEntity back;
        back.productId = QStringLiteral("p-1");
        back.product.id = QStringLiteral("p-1");
        back.measurementValue = Num(1);
        back.totalPrice = Num(100);
        back.price = Num(100);
        return runSync(client.returnOrder(QStringLiteral("cb-1"), {}, saleId, {back}, QStringLiteral("shop-1")));
    }
    QStringList storedNumbers() {
        return runSync(store.db->read([](Sql& sql) {
            QStringList out;
            Query q = sql.query(QStringLiteral("SELECT order_number FROM orders WHERE coalesce(deleted, 0) = 0 ORDER BY order_number"));
            while (q.next()) out << readColumn<QString>(q, 0, "order_number");
            return out;
        }));
    }
};

QString number(int n) { return QStringLiteral("D1") + QString::number(1000000001 + n); }

}  // namespace

TEST(SaleNumbers, sixSalesFollowOneAnotherAndTheirRefundCarriesItsSalesNumber) {
    Till till;
    QStringList sold;
    QStringList soldIds;
    // The sale page opens its receipt at once, and the next one as soon as a sale is paid.
    CreatedOrder shown = till.open();
    for (int i = 0; i < 6; ++i) {
        sold << shown.orderNumber;
        soldIds << shown.orderId;
        till.sell(shown);
        shown = till.open();
    }
    EXPECT_EQ(sold, (QStringList{number(1), number(2), number(3), number(4), number(5), number(6)}));
    EXPECT_EQ(shown.orderNumber, number(7)) << "the empty receipt after the sixth sale";

    // A customer brings back the fourth sale's unit: the screen leaves its empty receipt for the
    // return, which carries the fourth sale's number; the empty receipt's number comes back.
    till.client.leaveEmptyOrder(shown.orderId);
    const OrderSnapshot refund = till.refundOf(soldIds[3]);
    EXPECT_FALSE(runSync(till.client.orderExists(shown.orderId)));
    EXPECT_EQ(refund.orderNumber, number(4));
    EXPECT_EQ(refund.parentId, soldIds[3]);
    till.pay(*refund.id, 100, QStringLiteral("RETURN"), true);
    EXPECT_EQ(till.store.order(soldIds[3]).orderNumber, number(4)) << "the sale keeps its number";
    EXPECT_EQ(till.store.order(*refund.id).orderNumber, number(4)) << "the paid refund keeps its sale's";

    const CreatedOrder next = till.open();
    EXPECT_EQ(next.orderNumber, number(7));
    EXPECT_EQ(till.storedNumbers(),
              (QStringList{number(1), number(2), number(3), number(4), number(4), number(5), number(6), number(7)}))
        << "every receipt stored once, none skipped, the refund beside its sale";
}

// A return the sale page lets go of unpaid (cleared, replaced by another, the page gone) is given
// back at the next receipt opened, so its units are offered for return again; a paid one stays.
// Neither gives a number back: a return carries its sale's.
TEST(SaleNumbers, aReturnLeftUnpaidIsGivenBackAndAPaidOneStays) {
    for (const bool paid : {false, true}) {
        SCOPED_TRACE(paid ? "paid" : "unpaid");
        Till till;
        const CreatedOrder sale = till.open();
        till.sell(sale);
        const CreatedOrder shown = till.open();
        const OrderSnapshot refund = till.refundOf(sale.orderId);
        if (paid) till.pay(*refund.id, 100, QStringLiteral("RETURN"), true);
        till.client.leaveEmptyOrder(*refund.id);
        EXPECT_EQ(till.open().orderNumber, number(3));
        EXPECT_EQ(runSync(till.client.orderExists(*refund.id)), paid);
        EXPECT_TRUE(runSync(till.client.orderExists(shown.orderId)));
    }
}

// What an empty receipt left behind gives back when the next one is opened: its number only while
// it is the last drawn and nothing was written to it; anything with a line, a customer, a payment
// or a park state stays.
TEST(SaleNumbers, onlyAnEmptyReceiptLeftBehindIsReleasedAndOnlyTheLastDrawnNumberComesBack) {
    struct Case {
        const char* name;
        std::function<void(Till&, const CreatedOrder&)> before;
        bool released;
        int nextNumber;
    };
    const auto addLine = [](Till& t, const CreatedOrder& o) {
        AddItemRequest line;
        line.orderId = o.orderId;
        line.productId = QStringLiteral("p-1");
        line.quantity = 1;
        runSync(t.client.addItem(line));
    };
    const Case cases[] = {
        {"empty, the last drawn", [](Till&, const CreatedOrder&) {}, true, 1},
        {"empty, but a later receipt drew after it", [](Till& t, const CreatedOrder&) { t.open(); }, true, 3},
        {"left twice", [](Till& t, const CreatedOrder& o) { t.client.leaveEmptyOrder(o.orderId); }, true, 1},
        {"a line in the cart", addLine, false, 2},
        {"a line put in and cleared again",
         [&](Till& t, const CreatedOrder& o) {
             addLine(t, o);
             runSync(t.client.clearItems(o.orderId));
         },
         true, 1},
        {"a customer chosen", [](Till& t, const CreatedOrder& o) { runSync(t.client.setCustomer(o.orderId, QStringLiteral("cust-1"))); },
         false, 2},
        {"parked", [&](Till& t, const CreatedOrder& o) {
             addLine(t, o);
             runSync(t.client.createPostpone(o.orderId, QStringLiteral("2026-12-20 10:00"), QString()));
         },
         false, 2},
        {"paid", [](Till& t, const CreatedOrder& o) { t.sell(o); }, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Till till;
        const CreatedOrder left = till.open();
        c.before(till, left);
        till.client.leaveEmptyOrder(left.orderId);
        EXPECT_TRUE(runSync(till.client.orderExists(left.orderId))) << "nothing is removed before the next receipt";
        EXPECT_EQ(till.open().orderNumber, number(c.nextNumber));
        EXPECT_EQ(runSync(till.client.orderExists(left.orderId)), !c.released);
        const QStringList numbers = till.storedNumbers();
        EXPECT_EQ(numbers.size(), QSet<QString>(numbers.begin(), numbers.end()).size()) << numbers.join(u',').toStdString();
    }
}
