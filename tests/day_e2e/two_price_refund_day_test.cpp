// A sale that another till of the shop made (stored here as the sync brings it) holds one product
// on two lines at different money. The customer brings both units back, one at a time, on the
// sale page: each line is refunded once, at its own money, the list offers the line still left and
// nothing more, and the back office receives each refund at its line's money.
#include "cashier_day_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace two_price_refund_day_test {

// The helpers share the stored sale and its two prices, so storeTheOtherTillsSale must run before
// the others, and it needs the signed-in program's database. Lines go by index throughout: 0 is
// the cheaper one, 1 the dearer. Helpers that use ASSERT macros have to return void, so they hand
// results back through reference parameters and callers wrap them in ASSERT_NO_FATAL_FAILURE to
// stop the test on failure.
class TwoPriceRefundDay : public CashierDay {
protected:
    bool screensWanted() const override { return false; }

    // Ties the steps together: it is the order's id, the prefix of its line ids, part of the row
    // name on the return list and the parent_id expected on both refunds.
    const QString saleId = QStringLiteral("other-till-sale-1");
    // Borrowed from company and null until the sale is stored.
    const Json* product = nullptr;
    double dearer = 0, cheaper = 0;

    // The other till's sale: one unit at 20 percent off the shop's price, then one at the price.
    void storeTheOtherTillsSale() {
        product = &company.firstProduct(false, false, 20);
        dearer = (*product)["retail_price"].get<double>();
        // Rounded to a whole amount: 1000 gives 800, 999 gives 799. The prices must differ for the
        // test to tell the lines apart; a price of 2 would round back to 2.
        cheaper = std::round(dearer * 0.8);
        // UTC shifted by five hours and written without a zone: 21:30:00 UTC becomes 02:30:00 of
        // the next day.
        const QString now = QDateTime::currentDateTimeUtc().addSecs(5 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        OrderSnapshot sale;
        sale.id = saleId;
        sale.companyId = company.companyId();
        sale.orderNumber = QStringLiteral("OT-000001");
        sale.orderType = QStringLiteral("SALE");
        sale.createdAt = now;
        sale.displaySoldAt = now;
        sale.soldAt = now;
        sale.isPaid = true;
        // True epoch milliseconds, without the five-hour shift of the text times above.
        sale.serverConfirmedAtMs = QDateTime::currentMSecsSinceEpoch();
        OrderDetailRecord detail;
        detail.orderId = saleId;
        detail.shopId = company.shopId(0);
        detail.shop = OrderShopRecord{company.shopId(0), company.shopName(0)};
        detail.cashboxId = company.cashboxId(0);
        std::vector<OrderItemRecord> lines;
        int n = 0;
        // This order fixes the indexes the test uses. The ids come out as other-till-sale-1-L1 for
        // the cheaper line and other-till-sale-1-L2 for the dearer, while the product id is the
        // same on both.
        for (const double price : {cheaper, dearer}) {
            OrderItemRecord line;
            line.id = saleId + QStringLiteral("-L") + QString::number(++n);
            line.productId = idOf(*product);
            line.productTypeId = QString::fromStdString((*product)["product_type_id"].get<std::string>());
            line.name = QString::fromStdString((*product)["name"].get<std::string>());
            line.price = price;
            line.totalPrice = price;
            line.measurementValue = 1.0;
            // Nothing returned yet, so each line starts with its whole unit to give back.
            line.returnedMeasurementValue = 0.0;
            OrderProductRecord record;
            record.id = line.productId;
            record.name = line.name;
            line.product = record;
            lines.push_back(line);
        }
        // The totals must agree with the lines: at 1000 and 800 the sale is worth 1800 for 2.0
        // units.
        detail.totalPrice = dearer + cheaper;
        detail.totalProductsMeasurementValue = 2.0;
        detail.orderItems = lines;
        sale.orderDetail = detail;
        ASSERT_TRUE(runSync(ServiceLocator::instance().get<MarvoSqliteDatabase>()->dao<OrderDao>().addBulk({sale})));
    }

    // The sale on the return list: its lines as the return page offers them.
    void openTheSaleOnTheReturnList(return_exchange::ReturnOrderPage*& order) {
        QApplication::setActiveWindow(window.get());
        click(sale->findChild<QWidget*>(QStringLiteral("saleReturn")));
        return_exchange::ReturnExchangePage* list = nullptr;
        // The page is looked up anew on each poll, and the row is searched for only once the
        // orders have loaded.
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<return_exchange::ReturnExchangePage>(window.get());
            return list && list->isVisible() && list->controller().state().getOrdersStatus == Progress::success;
        }, 10000));
        OrderItemWidget* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = list->findChild<OrderItemWidget*>(QStringLiteral("return_row_") + saleId)) != nullptr; }, 10000))
            << "the return list does not hold the other till's sale";
        ASSERT_NO_FATAL_FAILURE(openReturnOrder(row, order));
    }

    // Reads the opened page's state, not the database, so it needs the page from the latest
    // opening.
    double offered(return_exchange::ReturnOrderPage* order, int line) {
        return return_exchange::returnableQuantity(order->controller().state().order.orderDetail->orderItems->at(static_cast<std::size_t>(line)));
    }

    // The line chosen on the return page, confirmed, and its money paid back in cash: answers the
    // refund's order id and money.
    void refundLine(return_exchange::ReturnOrderPage* order, int line, QString& refundId, double& money) {
        // Rows are named by line id, not by index, so the id is taken from the state first.
        const QString lineId = order->controller().state().order.orderDetail->orderItems->at(static_cast<std::size_t>(line)).id.value_or(QString());
        auto* row = order->findChild<QWidget*>(QStringLiteral("return_line_") + lineId);
        ASSERT_NE(row, nullptr);
        auto* box = row->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        // Exactly one: a second selected line would add its money to this refund.
        ASSERT_TRUE(waitUntil([&] { return order->controller().state().itemSelection.size() == 1u; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return !order->confirmButton()->params().isDisabled; }, 5000));
        click(order->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().returnItems.size() == 1u; }, 10000)) << flashes(window.get()).toStdString();
        // Id and money must be read before paying, because the sale page moves on to another order
        // afterwards.
        refundId = sale->controller().state().order.orderId.value_or(QString());
        // Compared without its sign; a missing total becomes 0 and fails the caller's price check.
        money = std::abs(sale->controller().state().order.totalPrice.value_or(Num(0)).toDouble());
        click(sale->payButton());
        MakePaymentPage* refund = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (refund = findIn<MakePaymentPage>(window.get())) != nullptr && !refund->grid()->tiles().isEmpty(); }, 10000));
        click(paymentTile(refund, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return !refund->buttons()->payButton()->params().isDisabled; }, 5000)) << refund->controller().state().payAmount;
        click(refund->buttons()->payButton());
        answerPrintQuestion();
        // Both conditions matter: a new order id and no return items left mean the sale page is
        // ready for the next refund.
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != refundId && sale->controller().state().returnItems.empty(); }, 20000))
            << flashes(window.get()).toStdString();
    }
};

// The dearer line goes first although it is second in the sale. A refund that matched by product
// alone and took the first line would pay 800 instead of 1000 and fail at once.
TEST_P(TwoPriceRefundDay, eachLineOfAProductSoldAtTwoPricesIsRefundedOnceAtItsOwnMoney) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    ASSERT_NO_FATAL_FAILURE(storeTheOtherTillsSale());
    phase("the other till's sale stored");

    return_exchange::ReturnOrderPage* order = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheSaleOnTheReturnList(order));
    EXPECT_EQ(offered(order, 0), 1);
    EXPECT_EQ(offered(order, 1), 1);
    QString dearRefund, cheapRefund;
    double dearMoney = 0, cheapMoney = 0;
    ASSERT_NO_FATAL_FAILURE(refundLine(order, 1, dearRefund, dearMoney));
    EXPECT_NEAR(dearMoney, dearer, 0.01);
    phase("the dearer line refunded");

    // Opened afresh, so the quantities checked are those left after the first refund.
    ASSERT_NO_FATAL_FAILURE(openTheSaleOnTheReturnList(order));
    EXPECT_EQ(offered(order, 1), 0) << "the dearer line went back";
    EXPECT_EQ(offered(order, 0), 1) << "the cheaper line is still offered";
    ASSERT_NO_FATAL_FAILURE(refundLine(order, 0, cheapRefund, cheapMoney));
    EXPECT_NEAR(cheapMoney, cheaper, 0.01);
    phase("the cheaper line refunded");

    // The sale must still be listed after both refunds, since the helper fails when its row is
    // absent.
    ASSERT_NO_FATAL_FAILURE(openTheSaleOnTheReturnList(order));
    EXPECT_EQ(order->controller().state().returnableItemCount(), 0) << "the sale has nothing left to give back";
    const auto stored = runSync(ServiceLocator::instance().get<MarvoSqliteDatabase>()->dao<OrderDao>().get(saleId));
    ASSERT_TRUE(stored && stored->orderDetail && stored->orderDetail->orderItems);
    // One unit on each line; both refunds booked on the same line would show 2.0 and 0.0.
    EXPECT_EQ(stored->orderDetail->orderItems->at(0).returnedMeasurementValue, 1.0);
    EXPECT_EQ(stored->orderDetail->orderItems->at(1).returnedMeasurementValue, 1.0);

    // Each refund reaches the back office at its own line's money.
    for (const auto& refund : {std::pair{dearRefund, dearer}, std::pair{cheapRefund, cheaper}}) {
        const QString id = refund.first;
        const double money = refund.second;
        // At least one delivery is enough here, so a repeated one does not fail the test.
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(id) >= 1; }, 30000)) << seen(server).toStdString();
        const Json back = company.acceptedOrder(id);
        // A refund without parent_id reads as null and fails the comparison.
        EXPECT_EQ(back.value("parent_id", Json()), Json(saleId.toStdString())) << back.dump(1);
        EXPECT_NEAR(std::abs(number(back, "total_price")), money, 0.01) << back.dump(1);
    }
    phase("both refunds delivered");
}

// Russian only: refundLine finds the cash tile by its Russian caption.
INSTANTIATE_TEST_SUITE_P(Russian, TwoPriceRefundDay, ::testing::Values("ru"), [](const auto& info) { return std::string(info.param); });

}  // namespace two_price_refund_day_test
