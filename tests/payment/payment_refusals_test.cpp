// What the local payment write refuses inside its own transaction, whatever the screen that
// opened the payment believed: a refund beyond what the sale has left, a return paid without the
// right to make one, goods the shelf no longer holds while negative stock is off.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/services/localization/localization.h"
#include "payment/payment_store_fixture.h"
#include "support/permission_tree.h"

using namespace marvo;
using namespace marvo::test;

namespace {

MakePaymentRequest cashPayment(const QString& orderId, double amount, bool refund) {
    MakePaymentRequest r;
    r.orderId = orderId;
    r.orderType = refund ? QStringLiteral("RETURN") : QStringLiteral("SALE");
    r.isRefund = refund;
    r.payments.insert({cashType(), amount});
    return r;
}

// The sold sale "sale-1": `sold` units of p-1 at 100, paid; `returned` of them already marked
// taken back on its line.
OrderSnapshot paidSale(double sold, double returned = 0) {
    auto sale = openOrder(QStringLiteral("sale-1"), {orderLine(QStringLiteral("p-1"), sold, 100, returned)});
    sale.isPaid = true;
    return sale;
}

// An unpaid return of `units` of p-1 from sale-1, as a return cheque or the sale page holds it.
OrderSnapshot openReturn(const QString& id, double units) {
    auto line = orderLine(QStringLiteral("p-1"), 0, 100, units);
    line.id = id + QStringLiteral("-L1");
    line.totalPrice = -100 * units;
    auto ret = openOrder(id, {line}, QStringLiteral("RETURN"));
    ret.parentId = QStringLiteral("sale-1");
    ret.orderNumber = QStringLiteral("N-sale-1");
    ret.orderDetail->totalPrice = -100 * units;
    return ret;
}

QString leftText(const QString& key, double left) {
    const QString product = Localization::text(QStringLiteral("MAKE_PAYMENT_LEFT_OF_PRODUCT"),
                                               {{QStringLiteral("name"), QStringLiteral("Product p-1")},
                                                {QStringLiteral("left"), QString::number(left)}});
    return QStringLiteral("make payment error: ") +
           Localization::text(key, {{QStringLiteral("products"), product}});
}

// The payment's failure text; empty when it was stored.
QString refusal(PaymentStore& store, const MakePaymentRequest& request) {
    try {
        runSync(store.repo->makePayment(request));
    } catch (const DbException& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(PaymentRefusal, aSaleIsRefundedOnceWhicheverReturnIsPaidFirst) {
    struct Case {
        const char* name;
        double sold;
        double first, second;      // units of the return paid first and of the one paid second
        bool firstIsTheLaterOne;   // the return opened second is paid first
        std::optional<double> left;  // what the second payment is told is left; none: it is paid
    };
    const Case cases[] = {
        {"both take the whole sale, the earlier paid first", 2, 2, 2, false, 0},
        {"both take the whole sale, the later paid first", 2, 2, 2, true, 0},
        {"the second asks for more than is left", 3, 2, 2, false, 1},
        {"the second asks for what is left", 3, 2, 1, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentStore store;
        store.put(stockedProduct(QStringLiteral("p-1"), 10));
        store.put(paidSale(c.sold));
        // Both are open at once: one on the sale page, one as a quick-sale return cheque.
        const QString earlier = QStringLiteral("ret-a"), later = QStringLiteral("ret-b");
        const QString firstId = c.firstIsTheLaterOne ? later : earlier;
        const QString secondId = c.firstIsTheLaterOne ? earlier : later;
        store.put(openReturn(firstId, c.first));
        store.put(openReturn(secondId, c.second));

        EXPECT_EQ(refusal(store, cashPayment(firstId, 100 * c.first, true)), QString());
        const QString second = refusal(store, cashPayment(secondId, 100 * c.second, true));

        const double back = c.first + (c.left ? 0 : c.second);
        const auto saleLines = *store.order(QStringLiteral("sale-1")).orderDetail->orderItems;
        EXPECT_EQ(saleLines.at(0).returnedMeasurementValue.value_or(0), back) << "the sale shows what was taken back, never more";
        EXPECT_EQ(store.active(QStringLiteral("p-1")), 10 + back) << "the shelf takes each unit back once";
        if (c.left) {
            EXPECT_EQ(second, leftText(QStringLiteral("MAKE_PAYMENT_RETURN_EXCEEDS_SALE"), *c.left));
            EXPECT_FALSE(store.order(secondId).isPaid.value_or(false));
            EXPECT_EQ(store.operations(secondId), 0) << "nothing goes to the back office for it";
        } else {
            EXPECT_EQ(second, QString());
            EXPECT_TRUE(store.order(secondId).isPaid.value_or(false));
        }
    }
}

TEST(PaymentRefusal, aSaleWhoseCopyLagsBehindItsPaidReturnIsNotRefundedAgain) {
    // The sale as the back office sent it still shows nothing taken back, but a paid return of
    // both units is stored beside it.
    PaymentStore store;
    store.put(stockedProduct(QStringLiteral("p-1"), 10));
    store.put(paidSale(2));
    auto paid = openReturn(QStringLiteral("ret-paid"), 2);
    paid.isPaid = true;
    store.put(paid);
    store.put(openReturn(QStringLiteral("ret-b"), 1));

    EXPECT_EQ(refusal(store, cashPayment(QStringLiteral("ret-b"), 100, true)),
              leftText(QStringLiteral("MAKE_PAYMENT_RETURN_EXCEEDS_SALE"), 0));
    EXPECT_EQ(store.active(QStringLiteral("p-1")), 10);
}

TEST(PaymentRefusal, aReturnIsPaidOnlyWithTheRightToReturn) {
    struct Case {
        const char* name;
        std::optional<Grants> rights;  // none: no permissions stored
        bool paid;
    };
    const Case cases[] = {
        {"the right is active", Grants{{"order-return", true}, {"all-sales", true}}, true},
        {"the right is switched off", Grants{{"order-return", false}, {"all-sales", true}}, false},
        {"the right is not granted at all", Grants{{"all-sales", true}}, false},
        {"no permissions stored", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentStore store;
        store.put(stockedProduct(QStringLiteral("p-1"), 10));
        store.put(paidSale(2));
        store.put(openReturn(QStringLiteral("ret-1"), 1));
        if (c.rights) ASSERT_TRUE(runSync(store.db->dao<UserPermissionsDao>().replace(permissionsOf(*c.rights, QStringLiteral("user-1")))));

        const QString failure = refusal(store, cashPayment(QStringLiteral("ret-1"), 100, true));

        if (c.paid) {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(store.active(QStringLiteral("p-1")), 11);
        } else {
            EXPECT_EQ(failure, QStringLiteral("make payment error: ") +
                                   Localization::text(QStringLiteral("MAKE_PAYMENT_RETURN_NOT_ALLOWED"), {}));
            EXPECT_FALSE(store.order(QStringLiteral("ret-1")).isPaid.value_or(false));
            EXPECT_EQ(store.active(QStringLiteral("p-1")), 10);
            EXPECT_EQ(store.order(QStringLiteral("sale-1")).orderDetail->orderItems->at(0).returnedMeasurementValue.value_or(0), 0);
        }
    }
}

TEST(PaymentRefusal, payingChecksTheShelfAgainWhileNegativeStockIsOff) {
    constexpr auto kService = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
    struct Case {
        const char* name;
        bool negativeAllowed;
        const char* type;          // the product's type
        bool postponed;            // parked: its goods left the shelf then
        std::optional<double> left;  // the shelf named as short; none: the cheque is paid
    };
    const Case cases[] = {
        {"the other till sold the shelf meanwhile", false, "69e939aa-9b8f-46a9-b605-8b2675475b7b", false, 0},
        {"negative stock allowed", true, "69e939aa-9b8f-46a9-b605-8b2675475b7b", false, std::nullopt},
        {"a service has no shelf", false, kService, false, std::nullopt},
        {"a postponed sale took its goods when parked", false, "69e939aa-9b8f-46a9-b605-8b2675475b7b", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentStore store;
        runSync(store.storage->setAllowNegativeBalance(c.negativeAllowed));
        store.put(stockedProduct(QStringLiteral("p-1"), 3, c.postponed ? 3 : 0, QString::fromLatin1(c.type)));
        // A cheque kept open with 3 units, while the sale page sells the same 3.
        auto kept = openOrder(QStringLiteral("o-kept"), {orderLine(QStringLiteral("p-1"), 3, 100)});
        if (c.postponed) {
            kept.futureTime = QStringLiteral("2026-12-18 10:00:00");
            kept.parkStatus = QStringLiteral("active");
        }
        store.put(kept);
        store.put(openOrder(QStringLiteral("o-page"), {orderLine(QStringLiteral("p-1"), 3, 100)}));
        ASSERT_EQ(refusal(store, cashPayment(QStringLiteral("o-page"), 300, false)), QString());

        const QString failure = refusal(store, cashPayment(QStringLiteral("o-kept"), 300, false));

        if (c.left) {
            EXPECT_EQ(failure, leftText(QStringLiteral("MAKE_PAYMENT_STOCK_SHORT"), *c.left));
            EXPECT_FALSE(store.order(QStringLiteral("o-kept")).isPaid.value_or(false));
            EXPECT_EQ(store.active(QStringLiteral("p-1")), 0) << "the shelf never goes below what it holds";
        } else {
            EXPECT_EQ(failure, QString());
            EXPECT_TRUE(store.order(QStringLiteral("o-kept")).isPaid.value_or(false));
        }
    }
}

TEST(PaymentRefusal, anExchangeChecksItsNewGoodsAgainstTheShelf) {
    // A return that takes back one p-1 and gives two p-2, of which the shelf holds one.
    PaymentStore store;
    store.put(stockedProduct(QStringLiteral("p-1"), 10));
    store.put(stockedProduct(QStringLiteral("p-2"), 1));
    store.put(paidSale(2));
    auto exchange = openReturn(QStringLiteral("ex-1"), 1);
    auto goods = orderLine(QStringLiteral("p-2"), 2, 100);
    exchange.orderDetail->orderItems->push_back(goods);
    exchange.orderDetail->totalPrice = 100;
    store.put(exchange);

    const QString failure = refusal(store, cashPayment(QStringLiteral("ex-1"), 100, false));

    const QString product = Localization::text(QStringLiteral("MAKE_PAYMENT_LEFT_OF_PRODUCT"),
                                               {{QStringLiteral("name"), QStringLiteral("Product p-2")},
                                                {QStringLiteral("left"), QStringLiteral("1")}});
    EXPECT_EQ(failure, QStringLiteral("make payment error: ") +
                           Localization::text(QStringLiteral("MAKE_PAYMENT_STOCK_SHORT"), {{QStringLiteral("products"), product}}));
    EXPECT_EQ(store.active(QStringLiteral("p-1")), 10);
    EXPECT_EQ(store.active(QStringLiteral("p-2")), 1);
}
