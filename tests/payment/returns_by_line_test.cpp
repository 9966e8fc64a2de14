// What a sale gives back, judged by its line: the return list, the payment's cap and write, the
// shelf and the sale's own returned figures, for a return and an exchange alike, on both tills,
// over one SQLite file.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/services/localization/localization.h"
#include "payment/return_desk.h"

namespace returns_by_line_test {

using namespace marvo;
using namespace marvo::test;

namespace {

const QString kSale = QStringLiteral("sale-1");
const QString kSold = QStringLiteral("p-1");
const QString kNew = QStringLiteral("p-2");

QString exceeds(double left) {
    const QString product = Localization::text(QStringLiteral("MAKE_PAYMENT_LEFT_OF_PRODUCT"),
                                               {{QStringLiteral("name"), QStringLiteral("Product p-1")},
                                                {QStringLiteral("left"), QString::number(left)}});
    return QStringLiteral("make payment error: ") +
           Localization::text(QStringLiteral("MAKE_PAYMENT_RETURN_EXCEEDS_SALE"), {{QStringLiteral("products"), product}});
}

QString notAllowed() {
    return QStringLiteral("make payment error: ") + Localization::text(QStringLiteral("MAKE_PAYMENT_RETURN_NOT_ALLOWED"), {});
}

}  // namespace

// One product sold on lines at different money: each line goes back once, at its own money,
// whatever order the lines come back in, whole or a unit at a time.
TEST(ReturnsByLine, eachLineIsGivenBackOnceAtItsOwnMoney) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> sold;           // units, price per line
        std::vector<std::pair<std::size_t, double>> returns;  // line, units: each paid on its own
    };
    std::vector<Case> cases = {
        {"two lines, the dearer first", {{1, 80}, {1, 100}}, {{1, 1}, {0, 1}}},
        {"two lines, the cheaper first", {{1, 80}, {1, 100}}, {{0, 1}, {1, 1}}},
        {"two lines of two, a unit at a time", {{2, 80}, {2, 100}}, {{1, 1}, {0, 1}, {1, 1}, {0, 1}}},
        {"two lines of two, the dearer whole", {{2, 80}, {2, 100}}, {{1, 2}, {0, 1}, {0, 1}}},
    };
    // Three lines, returned in every order.
    std::vector<std::size_t> order{0, 1, 2};
    do {
        Case c{"three lines", {{1, 80}, {1, 100}, {1, 120}}, {}};
        for (const auto i : order) c.returns.push_back({i, 1});
        cases.push_back(c);
    } while (std::next_permutation(order.begin(), order.end()));

    for (const auto& c : cases) {
        std::string trace = c.name;
        for (const auto& [line, units] : c.returns) trace += " " + std::to_string(line) + "x" + std::to_string(units);
        SCOPED_TRACE(trace);
        ReturnDesk desk;
        desk.store.put(pricedProduct(kSold, 10, 100));
        desk.sell(kSale, kSold, c.sold);
        std::vector<double> back(c.sold.size(), 0.0);
        double refund = 0;
        for (const auto& [line, units] : c.returns) {
            ASSERT_GE(desk.offeredOn(kSale, line), units) << "the list offers what the line has left";
            const QString id = desk.openReturn(kSale, {{line, units}});
            ASSERT_EQ(desk.pay(id), QString());
            back[line] += units;
            refund += units * c.sold[line].second;
            for (std::size_t i = 0; i < c.sold.size(); ++i)
                EXPECT_EQ(desk.offeredOn(kSale, i), c.sold[i].first - back[i]) << "line " << i << " offers what it has left";
            EXPECT_EQ(desk.returnedOnSale(kSale), back) << "each unit is written on the line it came from";
        }
        EXPECT_DOUBLE_EQ(desk.refunded(kSale), refund) << "each refund at its own line's money";
        EXPECT_DOUBLE_EQ(desk.store.active(kSold), 10 + std::accumulate(back.begin(), back.end(), 0.0));
    }
}

// A return cheque kept open while the same line went back on another: paying it refunds that line
// again nowhere, not at its own money nor on the cheaper line of the product.
TEST(ReturnsByLine, aLineGivenBackIsNotRefundedAgainByAChequeKeptOpen) {
    struct Case {
        const char* name;
        std::size_t first, second;  // the lines of the two cheques (both opened before either is paid)
        bool secondPaid;
    };
    const Case cases[] = {
        {"the dearer line twice", 1, 1, false},
        {"the cheaper line twice", 0, 0, false},
        {"each line once", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnDesk desk;
        desk.store.put(pricedProduct(kSold, 10, 100));
        desk.sell(kSale, kSold, {{1, 80}, {1, 100}});
        const QString a = desk.openReturn(kSale, {{c.first, 1}});
        const QString b = desk.openReturn(kSale, {{c.second, 1}});
        ASSERT_EQ(desk.pay(a), QString());
        const QString second = desk.pay(b);
        EXPECT_EQ(second.isEmpty(), c.secondPaid) << second.toStdString();
        EXPECT_LE(desk.refunded(kSale), 180) << "the refunds of a sale never pass what it took";
        EXPECT_DOUBLE_EQ(desk.refunded(kSale), c.secondPaid ? 180 : (c.first == 1 ? 100 : 80));
        EXPECT_DOUBLE_EQ(desk.store.active(kSold), c.secondPaid ? 12 : 11);
    }
}

// Every document that takes goods back is held to the sale's cap and to the right to return: a
// return, an exchange (on either till) and an exchange after a return, each past the sale.
TEST(ReturnsByLine, anExchangeIsHeldToTheCapAndTheRightAsAReturnIs) {
    enum class Kind { returnThenReturn, exchangeThenExchange, returnThenExchange };
    struct Case {
        const char* name;
        Kind kind;
        TillKind till;
    };
    const Case cases[] = {
        {"a return past the sale", Kind::returnThenReturn, TillKind::salePage},
        {"an exchange past the sale, sale page", Kind::exchangeThenExchange, TillKind::salePage},
        {"an exchange past the sale, quick sale", Kind::exchangeThenExchange, TillKind::quickSale},
        {"an exchange after a return, sale page", Kind::returnThenExchange, TillKind::salePage},
        {"an exchange after a return, quick sale", Kind::returnThenExchange, TillKind::quickSale},
    };
    for (const auto& c : cases)
        for (const bool mayReturn : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (mayReturn ? ", with the right" : ", without the right"));
            ReturnDesk desk;
            desk.store.put(pricedProduct(kSold, 10, 100));
            desk.store.put(pricedProduct(kNew, 10, 30));
            desk.sell(kSale, kSold, {{2, 100}});
            // Both cheques take the whole sale back; both are opened before either is paid.
            const QString first = desk.openReturn(kSale, {{0, 2}});
            const QString second = desk.openReturn(kSale, {{0, 2}});
            if (c.kind == Kind::exchangeThenExchange) desk.sellInto(c.till, first, kNew, 1);
            if (c.kind != Kind::returnThenReturn) desk.sellInto(c.till, second, kNew, 1);
            ASSERT_EQ(desk.store.order(second).orderType, c.kind == Kind::returnThenReturn ? "RETURN" : "EXCHANGE");
            desk.grant(mayReturn);

            const QString paidFirst = desk.pay(first);
            const QString paidSecond = desk.pay(second);

            if (mayReturn) {
                EXPECT_EQ(paidFirst, QString());
                EXPECT_EQ(paidSecond, exceeds(0));
            } else {
                EXPECT_EQ(paidFirst, notAllowed());
                EXPECT_EQ(paidSecond, notAllowed());
            }
            EXPECT_FALSE(desk.store.order(second).isPaid.value_or(false));
            const double back = mayReturn ? 2 : 0;
            EXPECT_EQ(desk.returnedOnSale(kSale), std::vector<double>{back});
            EXPECT_DOUBLE_EQ(desk.store.active(kSold), 10 + back) << "the shelf takes back what was sold, once";
            const bool firstSold = mayReturn && c.kind == Kind::exchangeThenExchange;
            EXPECT_DOUBLE_EQ(desk.store.active(kNew), firstSold ? 9 : 10);
        }
}

// The order on the payment screen, paid in cash through its controller without a fiscal receipt:
// how the payment ended.
Progress payOnTheScreen(ReturnDesk& desk, const QString& orderId) {
    const OrderSnapshot order = desk.store.order(orderId);
    const double total = order.orderDetail->totalPrice.value_or(0);
    FakeTypes types;
    FakeCashboxes cashboxes;
    MakePaymentInputs in;
    in.totalPrice = std::abs(total);
    in.retailPrecision = 2;
    in.isRefund = total < 0;
    in.financesEnabled = true;
    in.companyName = QStringLiteral("Shop One");
    MakePaymentBloc bloc(in, MakePaymentServices{*desk.store.repo, types, cashboxes, nullptr});
    bloc.add(SelectPaymentEvent{cashType()});
    DoMakePaymentEvent e;
    e.order.orderId = orderId;
    e.order.orderNumber = order.orderNumber;
    e.orderType = order.orderType.value_or(QString());
    e.isRefund = total < 0;
    e.cashierName = QStringLiteral("Anna Karimova");
    bloc.add(e);
    EXPECT_TRUE(waitUntil([&] {
        const auto status = bloc.state().makePaymentStatus;
        return status == Progress::success || status == Progress::failure;
    }, 10000));
    return bloc.state().makePaymentStatus;
}

// The payment screen pays an exchange as the write judges it: past the sale or without the right,
// it ends in failure and nothing is stored.
TEST(ReturnsByLine, thePaymentScreenRefusesAnExchangeAsAReturn) {
    for (const bool mayReturn : {true, false}) {
        SCOPED_TRACE(mayReturn ? "with the right" : "without the right");
        ReturnDesk desk;
        desk.store.put(pricedProduct(kSold, 10, 100));
        desk.store.put(pricedProduct(kNew, 10, 30));
        desk.sell(kSale, kSold, {{2, 100}});
        const QString first = desk.openReturn(kSale, {{0, 2}});
        const QString second = desk.openReturn(kSale, {{0, 2}});
        desk.sellInto(TillKind::salePage, first, kNew, 1);
        desk.sellInto(TillKind::salePage, second, kNew, 1);
        desk.grant(mayReturn);

        EXPECT_EQ(payOnTheScreen(desk, first), mayReturn ? Progress::success : Progress::failure);
        EXPECT_EQ(payOnTheScreen(desk, second), Progress::failure);

        EXPECT_FALSE(desk.store.order(second).isPaid.value_or(false));
        EXPECT_EQ(desk.store.operations(second), 0) << "nothing goes to the back office for it";
        EXPECT_DOUBLE_EQ(desk.store.active(kSold), mayReturn ? 12 : 10);
        EXPECT_DOUBLE_EQ(desk.store.active(kNew), mayReturn ? 9 : 10);
    }
}

// The back office's copy of the sale replaces the stored one while this till's own refund is still
// queued: the copy counts another till's refund, and this till's is added to it.
TEST(ReturnsByLine, aLaggingCopyOfTheSaleLetsNoRefundPastIt) {
    struct Case {
        const char* name;
        double sold;
        bool ownDelivered;    // the back office has this till's refund (and its copy counts it)
        double copyReturned;  // what the copy's line says came back
        double asked;
        std::optional<double> left;  // none: the refund is paid
    };
    const Case cases[] = {
        {"own refund queued, the copy counts the other till's", 2, false, 1, 1, 0},
        {"own refund queued, the copy counts the other till's, some left", 3, false, 1, 1, std::nullopt},
        {"own refund delivered and counted by the copy", 3, true, 2, 1, std::nullopt},
        {"own refund delivered and counted by the copy, asked past it", 3, true, 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnDesk desk;
        if (c.ownDelivered)
            desk.store.db->dao<OrderDao>().setPendingMutationsAmong([](Sql&, const QStringList&) { return QSet<QString>{}; });
        else
            connectOutboundQueueToStores(*desk.store.db);
        desk.store.put(pricedProduct(kSold, 10, 100));
        desk.sell(kSale, kSold, {{c.sold, 100}});
        const QString own = desk.openReturn(kSale, {{0, 1}});
        ASSERT_EQ(desk.pay(own), QString());

        OrderSnapshot copy = desk.store.order(kSale);
        copy.orderDetail->orderItems->at(0).returnedMeasurementValue = c.copyReturned;
        copy.serverConfirmedAtMs = 1767000000000;
        ASSERT_TRUE(runSync(desk.store.db->dao<OrderDao>().addBulk({copy})));

        const QString next = desk.openReturn(kSale, {{0, c.asked}});
        const QString paid = desk.pay(next);
        EXPECT_EQ(paid, c.left ? exceeds(*c.left) : QString());
        const double back = c.copyReturned + (c.ownDelivered ? 0 : 1) + (c.left ? 0 : c.asked);
        EXPECT_LE(back, c.sold);
        EXPECT_EQ(desk.returnedOnSale(kSale), std::vector<double>{back}) << "the sale counts every refund once";
        // A refused cheque stays open and holds what the line has left.
        EXPECT_DOUBLE_EQ(desk.offeredOn(kSale, 0), c.sold - back - (c.left ? std::min(c.asked, *c.left) : 0.0));
    }
}

// A return or an exchange the sale page lets go of unpaid is given back at the next receipt: its
// units are offered again and the goods it would have sold stay on the shelf. A paid one stays.
TEST(ReturnsByLine, aReturnOrAnExchangeLeftUnpaidGivesTheSaleBack) {
    for (const bool exchange : {false, true})
        for (const bool paid : {false, true}) {
            SCOPED_TRACE(std::string(exchange ? "an exchange" : "a return") + (paid ? ", paid" : ", unpaid"));
            ReturnDesk desk;
            desk.store.put(pricedProduct(kSold, 10, 100));
            desk.store.put(pricedProduct(kNew, 10, 30));
            desk.sell(kSale, kSold, {{2, 100}});
            const QString id = desk.openReturn(kSale, {{0, 2}});
            if (exchange) desk.sellInto(TillKind::salePage, id, kNew, 1);
            if (paid) ASSERT_EQ(desk.pay(id), QString());
            EXPECT_DOUBLE_EQ(desk.offeredOn(kSale, 0), 0) << "held while it is open";

            desk.client->leaveEmptyOrder(id);
            runSync(desk.client->createOrder(QStringLiteral("cb-1"), QStringLiteral("h-1"), QStringLiteral("shop-1")));

            EXPECT_EQ(runSync(desk.client->orderExists(id)), paid);
            EXPECT_DOUBLE_EQ(desk.offeredOn(kSale, 0), paid ? 0 : 2);
            EXPECT_DOUBLE_EQ(desk.store.active(kSold), paid ? 12 : 10);
            EXPECT_DOUBLE_EQ(desk.store.active(kNew), paid && exchange ? 9 : 10);
        }
}

// A sale whose refund an older build wrote onto the product's first line: the paid return names
// the dearer line by its money, so that line is the one given back, and the cheaper one is offered
// and refunded still.
TEST(ReturnsByLine, aRefundWrittenOntoAnotherLineOfTheProductMovesToItsOwn) {
    ReturnDesk desk;
    desk.store.put(pricedProduct(kSold, 10, 100));
    desk.sell(kSale, kSold, {{1, 80}, {1, 100}});
    const QString earlier = desk.openReturn(kSale, {{1, 1}});
    OrderSnapshot paid = desk.store.order(earlier);
    paid.isPaid = true;
    desk.store.put(paid);
    OrderSnapshot sale = desk.store.order(kSale);
    sale.orderDetail->orderItems->at(0).returnedMeasurementValue = 1;
    desk.store.put(sale);

    EXPECT_DOUBLE_EQ(desk.offeredOn(kSale, 0), 1);
    EXPECT_DOUBLE_EQ(desk.offeredOn(kSale, 1), 0);
    ASSERT_EQ(desk.pay(desk.openReturn(kSale, {{0, 1}})), QString());
    EXPECT_DOUBLE_EQ(desk.refunded(kSale), 180);
    EXPECT_EQ(desk.pay(desk.openReturn(kSale, {{1, 1}})), exceeds(0));
}

}  // namespace returns_by_line_test
