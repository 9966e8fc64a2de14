// A draft continued in the quick sale is held to the shop's stock like the lines scanned there: the
// quick sale runs over the real sale cart, lookups, payment write and saved state on one database
// file, the draft written as the sale cart writes any receipt (each line under an id of its own).
#include <gtest/gtest.h>

#include "quick_sale_over_sale.h"
#include "features/quick_sale/domain/grocery_totals.h"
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

// A stored line of a draft: `quantity` of the product at `price`, `amountEach` the price after an
// amount off (0: none), `free` a free price of the cashier's.
struct StoredLine {
    double quantity = 1;
    double price = 100;
    double amountEach = 0;
    bool free = false;
};

// An unpaid sale of the shop with the given lines of one product (`stock` on its shelf), each as
// the sale cart writes it, at the total its lines come to.
QString writeDraftOf(QuickSaleOverSale& w, const std::vector<StoredLine>& stored, double stock, bool freePrice) {
    SaleOrderEntity order = runSync(w.till.orders->createOrder(QStringLiteral("cb-1"), QString(), QStringLiteral("shop-1")));
    SaleProductEntity product;
    product.id = kProduct;
    product.name = QStringLiteral("Product ") + kProduct;
    product.retailPrice = Num(100);
    product.freePrice = freePrice;
    product.totalActiveMeasurementValue = Num(stock);
    std::vector<SaleOrderItemEntity> items;
    double total = 0;
    for (const StoredLine& l : stored) {
        SaleOrderItemEntity line = grocery_stock::toCartLine(product, stock, l.quantity, false);
        line.productId = kProduct;
        line.price = Num(l.price);
        line.freePriceValue = Num(l.price);
        line.freePrice = l.free;
        if (l.amountEach > 0) {
            line.discountUnit = QStringLiteral("amount");
            line.discountPercent = Num(l.amountEach);
        }
        total += (l.amountEach > 0 ? l.amountEach : l.price) * l.quantity;
        items.push_back(line);
    }
    order.orderType = QStringLiteral("SALE");
    order.totalPrice = Num(total);
    const SaleOrderEntity written = runSync(w.till.orders->updateOrder(order, QString(), QStringLiteral("cb-1"), QStringLiteral("Till 1"),
                                                                  items, QStringLiteral("shop-1"), QStringLiteral("Shop 1")));
    return written.orderId.value_or(QString());
}

double paidIn(const OrderSnapshot& order) {
    double paid = 0;
    if (order.orderDetail && order.orderDetail->orderPayments)
        for (const auto& p : *order.orderDetail->orderPayments) paid += p.paidAmount.value_or(0) - p.returnedAmount.value_or(0);
    return paid;
}

// Two stored lines of one product at different money come back as two lines, each at its own
// price and discount: the continued draft shows and is paid exactly what it was stored at. Lines
// at the same money still join in one line.
TEST(QuickSaleRestoredDraft, aContinuedDraftIsPaidWhatItWasStoredAt) {
    struct Case {
        const char* name;
        std::vector<StoredLine> lines;
        bool freePrice;
        double total;
        std::size_t cartLines;
    };
    const std::vector<Case> cases = {
        {"two prices", {{2, 10000}, {1, 8000}}, false, 28000, 2},
        {"the first line at a price, the second at an amount off", {{2, 10000}, {1, 10000, 8000}}, false, 28000, 2},
        {"the first line at an amount off, the second without", {{1, 10000, 8000}, {2, 10000}}, false, 28000, 2},
        {"two amounts off", {{1, 10000, 8000}, {1, 10000, 9000}}, false, 17000, 2},
        {"two free prices", {{1, 5000, 0, true}, {1, 7000, 0, true}}, true, 12000, 2},
        {"the same price twice", {{1, 10000}, {2, 10000}}, false, 30000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickSaleOverSale w;
        w.store.put(shelfProduct(kProduct, kBarcode, 10));
        const QString draftId = writeDraftOf(w, c.lines, 10, c.freePrice);
        const OrderSnapshot draft = w.store.order(draftId);
        ASSERT_TRUE(draft.orderDetail && draft.orderDetail->totalPrice);
        ASSERT_DOUBLE_EQ(*draft.orderDetail->totalPrice, c.total) << "the draft as stored";
        w.openPage();
        w.bloc->add(GroceryRestoreOrderEvent{dbOrderToEntity(draft), false});
        w.settle();
        const auto* cheque = w.state().activeCheque();
        ASSERT_NE(cheque, nullptr);
        ASSERT_EQ(cheque->chequeId, draftId);
        EXPECT_EQ(cheque->items.size(), c.cartLines);
        EXPECT_DOUBLE_EQ(grocery_totals::chequeTotal(*cheque), c.total) << "the cart's total";
        EXPECT_EQ(cheque->items.front().id.value_or(QString()), kProduct) << "a scan finds the product's first line";

        w.pressPay();
        ASSERT_TRUE(waitUntil([&] { return w.payments == 1 && !w.state().chequeIndexOf(draftId) && w.bloc->runningHandlers() == 0; },
                              30000));
        w.settle();
        const OrderSnapshot paid = w.store.order(draftId);
        EXPECT_EQ(paid.isPaid, true);
        ASSERT_TRUE(paid.orderDetail && paid.orderDetail->totalPrice);
        EXPECT_DOUBLE_EQ(*paid.orderDetail->totalPrice, c.total) << "the total written with the payment";
        EXPECT_DOUBLE_EQ(paidIn(paid), c.total) << "the money taken";
        double quantity = 0;
        for (const StoredLine& l : c.lines) quantity += l.quantity;
        EXPECT_DOUBLE_EQ(w.store.active(kProduct), 10 - quantity);
    }
}

// 3 on the shelf and a draft of one unit at 100 and one at 90: the two lines count together for
// the stock. Right on the first line stops at 2, a scan (which lands on that line) is refused.
TEST(QuickSaleRestoredDraft, theLinesOfOneProductAtDifferentPricesShareTheShelf) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(kProduct, kBarcode, 3));
    const QString draftId = writeDraftOf(w, {{1, 100}, {1, 90}}, 3, false);
    w.openPage();
    w.bloc->add(GroceryRestoreOrderEvent{dbOrderToEntity(w.store.order(draftId)), false});
    w.settle();
    ASSERT_EQ(w.state().activeCheque()->items.size(), 2U);
    for (int i = 0; i < 3; ++i) w.press(Qt::Key_Right);
    const auto* cheque = w.state().activeCheque();
    ASSERT_EQ(cheque->items.size(), 2U);
    EXPECT_DOUBLE_EQ(valueOf(cheque->items[0].measurementValue) + valueOf(cheque->items[1].measurementValue), 3)
        << "raised past the shelf";
    w.scan(kBarcode);
    cheque = w.state().activeCheque();
    ASSERT_EQ(cheque->items.size(), 2U) << "the scan opened a third line";
    EXPECT_DOUBLE_EQ(valueOf(cheque->items[0].measurementValue) + valueOf(cheque->items[1].measurementValue), 3)
        << "the scan went past the shelf";
    EXPECT_DOUBLE_EQ(grocery_totals::chequeTotal(*cheque), 290);

    w.pressPay();
    ASSERT_TRUE(waitUntil([&] { return w.payments == 1 && !w.state().chequeIndexOf(draftId) && w.bloc->runningHandlers() == 0; },
                          30000));
    w.settle();
    EXPECT_DOUBLE_EQ(paidIn(w.store.order(draftId)), 290);
    EXPECT_DOUBLE_EQ(w.store.active(kProduct), 0);
}

}  // namespace
}  // namespace marvo::test::restored_draft_test
