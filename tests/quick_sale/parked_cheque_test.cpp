// A cheque parked just before the program stops: the parked order waits in the postponed list with
// its quantities held aside, and the cheque it left must not come back as a cheque over it. The
// quick sale runs over the real sale cart, payment write and saved state on one database file.
#include <gtest/gtest.h>

#include "quick_sale_over_sale.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo::test::parked_cheque_test {
namespace {

const QString kBarcode = QStringLiteral("4780002");
const QString kProduct = QStringLiteral("p-2");

double quantityIn(const OrderSnapshot& order) {
    double q = 0;
    if (order.orderDetail && order.orderDetail->orderItems)
        for (const auto& line : *order.orderDetail->orderItems) q += line.measurementValue.value_or(0);
    return q;
}

// Presses pay on the page and waits until the cheque `chequeId` is paid and closed (by value: the
// cheque it came from goes).
void payCheque(QuickSaleOverSale& w, QString chequeId) {
    const int before = w.payments;
    w.pressPay();
    ASSERT_TRUE(waitUntil([&] {
        const auto* active = w.state().activeCheque();
        return w.payments == before + 1 && active && active->chequeId != chequeId && !w.state().chequeIndexOf(chequeId) &&
               w.bloc->runningHandlers() == 0;
    }, 30000));
    w.settle();
}

TEST(QuickSaleParkedCheque, aChequeParkedBeforeAStopStaysParkedAndItsPaymentTakesItsStockOnce) {
    Log::init();
    TempFolders folders;
    const QString dir = folders.documents();
    QString parkedId;
    {
        QuickSaleOverSale before(dir);
        before.store.put(shelfProduct(kProduct, kBarcode, 10));
        before.start();
        before.scan(kBarcode);
        before.scan(kBarcode);
        parkedId = before.state().activeCheque()->chequeId;
        before.bloc->add(GroceryPostponeEvent{QStringLiteral("after lunch"), QStringLiteral("2026-03-02 14:00:00"),
                                              QStringLiteral("cb-1"), QStringLiteral("Till 1"), false});
        before.settle();
        // Parked: two units held aside. No page listens, so the cheque is never closed: the
        // program stops here, with the cheque still among the saved ones.
        ASSERT_FALSE(before.store.order(parkedId).futureTime.value_or(QString()).isEmpty());
        ASSERT_TRUE(before.state().chequeIndexOf(parkedId).has_value());
        before.flush();
        ASSERT_DOUBLE_EQ(before.store.active(kProduct), 8);
        ASSERT_DOUBLE_EQ(before.store.inactive(kProduct), 2);
    }

    QuickSaleOverSale after(dir);
    after.start();
    ASSERT_EQ(after.state().cheques.size(), 1U);
    EXPECT_NE(after.state().cheques.front().chequeId, parkedId) << "the parked order came back as a cheque";
    EXPECT_TRUE(after.state().cheques.front().items.empty());
    EXPECT_EQ(logged(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is postponed")
                         .arg(after.store.order(parkedId).orderNumber.value_or(QString()), parkedId)),
              1);

    // One more scan in the cheque on screen, and pay: one unit sold from the shelf, the parked
    // two still held aside.
    after.openPage();
    after.scan(kBarcode);
    const auto* sold = after.state().activeCheque();
    ASSERT_NE(sold, nullptr);
    ASSERT_EQ(sold->items.size(), 1U);
    EXPECT_DOUBLE_EQ(valueOf(sold->items.front().measurementValue), 1);
    payCheque(after, sold->chequeId);
    EXPECT_DOUBLE_EQ(after.store.active(kProduct), 7);
    EXPECT_DOUBLE_EQ(after.store.inactive(kProduct), 2);
    EXPECT_NE(after.store.order(parkedId).isPaid, true);

    // The parked order continued from the postponed list and paid: its two units leave the
    // inactive stock, once; the shelf keeps what it has.
    after.bloc->add(GroceryRestoreOrderEvent{dbOrderToEntity(after.store.order(parkedId)), true});
    after.settle();
    const auto* parked = after.state().activeCheque();
    ASSERT_NE(parked, nullptr);
    ASSERT_EQ(parked->chequeId, parkedId);
    EXPECT_EQ(parked->saleType, ChequeSaleType::postponeSale);
    payCheque(after, parkedId);
    const OrderSnapshot paid = after.store.order(parkedId);
    EXPECT_EQ(paid.isPaid, true);
    EXPECT_DOUBLE_EQ(quantityIn(paid), 2);
    EXPECT_DOUBLE_EQ(after.store.active(kProduct), 7);
    EXPECT_DOUBLE_EQ(after.store.inactive(kProduct), 0);
}

}  // namespace
}  // namespace marvo::test::parked_cheque_test
