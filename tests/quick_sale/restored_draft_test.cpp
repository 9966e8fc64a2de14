// A draft continued in the quick sale is held to the shop's stock like the lines scanned there: the
// quick sale runs over the real sale cart, lookups, payment write and saved state on one database
// file, the draft written as the sale cart writes any receipt (each line under an id of its own).
#include <gtest/gtest.h>

#include "quick_sale_over_sale.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo::test::restored_draft_test {
namespace {

const QString kBarcode = QStringLiteral("4780001");
const QString kProduct = QStringLiteral("p-1");

// An unpaid sale of the shop with `lines` of the product, one unit each: a draft in the list.
QString writeDraft(QuickSaleOverSale& w, int lines) {
    SaleOrderEntity order = runSync(w.till.orders->createOrder(QStringLiteral("cb-1"), QString(), QStringLiteral("shop-1")));
    SaleProductEntity product;
    product.id = kProduct;
    product.name = QStringLiteral("Product ") + kProduct;
    product.retailPrice = Num(100);
    product.totalActiveMeasurementValue = Num(3);
    std::vector<SaleOrderItemEntity> items;
    for (int i = 0; i < lines; ++i) {
        SaleOrderItemEntity line = grocery_stock::toCartLine(product, 3, 1, false);
        line.productId = kProduct;
        items.push_back(line);
    }
    order.orderType = QStringLiteral("SALE");
    order.totalPrice = Num(100.0 * lines);
    const SaleOrderEntity written = runSync(w.till.orders->updateOrder(order, QString(), QStringLiteral("cb-1"), QStringLiteral("Till 1"),
                                                                  items, QStringLiteral("shop-1"), QStringLiteral("Shop 1")));
    return written.orderId.value_or(QString());
}

// 3 on the shelf and a draft of 2 (in one stored line, or in two): the draft comes back as one
// line of the product under the product's id; Right three times stops at the shelf's 3, a scan
// joins that line and is refused too, and the payment takes 3 off the shelf.
TEST(QuickSaleRestoredDraft, aContinuedDraftIsHeldToTheShelfInOneLinePerProduct) {
    for (const int storedLines : {1, 2}) {
        SCOPED_TRACE(storedLines == 1 ? "the draft in one line of 2" : "the draft in two lines of 1");
        QuickSaleOverSale w;
        w.store.put(shelfProduct(kProduct, kBarcode, 3));
        QString draftId;
        if (storedLines == 1) {
            // The quick sale's own draft: a cheque of 2 written into its order, then left, as a
            // closed shift leaves it.
            w.start();
            w.scan(kBarcode);
            w.scan(kBarcode);
            draftId = w.state().activeCheque()->chequeId;
            ASSERT_TRUE(runSync(w.bloc->currentOrder(QStringLiteral("cb-1"), QStringLiteral("Till 1"), draftId)).has_value());
            w.bloc->add(GroceryRefreshEvent{});
            w.bloc->add(GroceryInitialEvent{});
            w.settle();
        } else {
            draftId = writeDraft(w, 2);
        }
        const OrderSnapshot draft = w.store.order(draftId);
        ASSERT_TRUE(draft.orderDetail && draft.orderDetail->orderItems);
        ASSERT_EQ(draft.orderDetail->orderItems->size(), static_cast<std::size_t>(storedLines));
        EXPECT_NE(draft.orderDetail->orderItems->front().id.value_or(QString()), kProduct) << "the stored line has an id of its own";
        w.openPage();
        w.bloc->add(GroceryRestoreOrderEvent{dbOrderToEntity(draft), false});
        w.settle();
        const auto* cheque = w.state().activeCheque();
        ASSERT_NE(cheque, nullptr);
        ASSERT_EQ(cheque->chequeId, draftId);
        EXPECT_TRUE(cheque->isDraft);
        ASSERT_EQ(cheque->items.size(), 1U);
        EXPECT_EQ(cheque->items[0].id.value_or(QString()), kProduct);
        EXPECT_DOUBLE_EQ(valueOf(cheque->items[0].measurementValue), 2);

        for (int i = 0; i < 3; ++i) w.press(Qt::Key_Right);
        ASSERT_EQ(w.state().activeCheque()->items.size(), 1U);
        EXPECT_DOUBLE_EQ(valueOf(w.state().activeCheque()->items[0].measurementValue), 3) << "raised past the shelf";
        w.scan(kBarcode);
        ASSERT_EQ(w.state().activeCheque()->items.size(), 1U) << "the scan opened a second line of the product";
        EXPECT_DOUBLE_EQ(valueOf(w.state().activeCheque()->items[0].measurementValue), 3) << "the scan went past the shelf";

        w.pressPay();
        ASSERT_TRUE(waitUntil([&] { return w.payments == 1 && !w.state().chequeIndexOf(draftId) && w.bloc->runningHandlers() == 0; },
                              30000));
        w.settle();
        EXPECT_EQ(w.store.order(draftId).isPaid, true);
        EXPECT_DOUBLE_EQ(w.store.active(kProduct), 0);
    }
}

}  // namespace
}  // namespace marvo::test::restored_draft_test
