/*
 * Covers what happens to an order around its sale: parking and restoring with the stock movement,
 * the debt left on a return, the sellers on offer, refunds by line, and the price and discount
 * data behind discount limits. The database tests change orders through the client, then read the
 * stored order or the stock table to see what was committed. Debt and seller filtering are tested
 * as plain functions on values built in place.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>

#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// GoogleTest builds a new object for each test, so every one starts with an open order of 2 of P1
// (stock 10) and 1.5 of P2 (stock 5). OTHER belongs to shop S2 and is not in the order.
struct Park : ::testing::Test, SaleFixture {
    QString order;
    Park() {
        addProduct(saleProduct(QStringLiteral("P1"), 100, 10));
        addProduct(saleProduct(QStringLiteral("P2"), 40, 5));
        addProduct(saleProduct(QStringLiteral("OTHER"), 40, 7, QStringLiteral("S2")));
        order = newOrder();
        for (auto [id, q] : {std::pair{"P1", 2.0}, std::pair{"P2", 1.5}}) {
            AddItemRequest r;
            r.orderId = order;
            r.productId = QString::fromLatin1(id);
            r.quantity = q;
            runSync(client->addItem(r));
        }
    }
    // Returns active stock first, then inactive. A null inactive value reads as 0, but a null
    // active value is not replaced.
    std::pair<double, double> stock(const char* product, const char* shop = "S1") {
        const auto active = t.scalar(QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks "
                                                    "WHERE product_id = '%1' AND shop_id = '%2'").arg(QString::fromLatin1(product), QString::fromLatin1(shop)));
        const auto inactive = t.scalar(QStringLiteral("SELECT COALESCE(total_inactive_measurement_value, 0) FROM product_shop_stocks "
                                                      "WHERE product_id = '%1' AND shop_id = '%2'").arg(QString::fromLatin1(product), QString::fromLatin1(shop)));
        // SQLite may hand back a whole number as an integer, so both kinds are accepted. Another
        // kind, such as text, makes std::get throw and the test fail.
        auto real = [](const SqlValue& v) { return std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<qint64>(v)); };
        return {real(active), real(inactive)};
    }
};

TEST_F(Park, parkingMovesStockAndRestoringMovesItBack) {
    const qint64 sequence = storage->orderSequence();
    runSync(client->createPostpone(order, QStringLiteral("2026-03-02 09:00"), QStringLiteral("after lunch")));
    // Committed with the order before the call returned.
    EXPECT_EQ(stock("P1"), std::pair(8.0, 2.0));
    EXPECT_EQ(stock("P2"), std::pair(3.5, 1.5));
    EXPECT_EQ(stock("OTHER", "S2"), std::pair(7.0, 0.0));
    const auto parked = stored(order);
    EXPECT_EQ(parked.parkStatus, QStringLiteral("active"));
    EXPECT_EQ(parked.futureTime, QStringLiteral("2026-03-02 09:00"));
    EXPECT_EQ(parked.orderDetail->comment, QStringLiteral("after lunch"));
    EXPECT_EQ(parked.isPaid, false);
    // The parked order keeps its number: parking draws none.
    EXPECT_EQ(storage->orderSequence(), sequence);

    // Parking twice does not take the stock twice.
    runSync(client->createPostpone(order, QStringLiteral("2026-03-03 09:00"), QStringLiteral("later")));
    EXPECT_EQ(stock("P1"), std::pair(8.0, 2.0));

    // Clearing the park status belongs to the restore: it tells a later call that there is no
    // stock left to move back.
    const auto restored = runSync(client->restorePostpone(order));
    EXPECT_FALSE(restored.parkStatus);
    EXPECT_EQ(stock("P1"), std::pair(10.0, 0.0));
    EXPECT_EQ(stock("P2"), std::pair(5.0, 0.0));
    // Restoring again changes nothing.
    runSync(client->restorePostpone(order));
    EXPECT_EQ(stock("P1"), std::pair(10.0, 0.0));
    // Parking and restoring leave the order's lines as they were.
    EXPECT_EQ(quantityOf(stored(order), QStringLiteral("P1")), 2.0);
}

TEST_F(Park, parkingAnUnknownOrderChangesNothing) {
    const qint64 sequence = storage->orderSequence();
    // An unknown id is no error here: the call returns normally and touches neither stock nor
    // sequence.
    runSync(client->createPostpone(QStringLiteral("missing"), QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_EQ(stock("P1"), std::pair(10.0, 0.0));
    EXPECT_EQ(storage->orderSequence(), sequence);
}

TEST_F(Park, aFailedParkMovesNoStock) {
    // The trigger blocks the stock update of P2 alone, so the one for P1 could succeed by itself.
    // P1 back at 10 and an unset park status show that stock and order are committed together or
    // not at all.
    t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON product_shop_stocks WHEN NEW.product_id = 'P2' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    try {
        runSync(client->createPostpone(order, QStringLiteral("t"), QStringLiteral("c")));
        // Reached when no exception came; without it, a call that wrongly succeeds would skip the
        // check in the handler.
        ADD_FAILURE() << "reported success";
    } catch (const DbException& e) {
        // The client puts its own prefix before the message, so the test compares the beginning
        // and leaves the rest open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("error create postpone: "))) << e.message().toStdString();
    }
    EXPECT_EQ(stock("P1"), std::pair(10.0, 0.0));
    EXPECT_FALSE(stored(order).parkStatus);
}

TEST(ReturnedDebt, perReturnOrder) {
    struct Case {
        const char* name;
        std::optional<double> total;
        std::optional<double> cashback;
        std::vector<std::pair<double, double>> payments;  // paid, returned
        double expected;
    };
    // Only a negative total counts as a return. The debt is its size less cashback and less
    // payments net of what was handed back: 100 - (120 - 30) = 10, and 100 - 25 - 50 = 25. Paying
    // 150 would give -50, which is raised to 0. The value 0.0625 is exact in binary, so it is a
    // true tie at three decimals and goes up to 0.063.
    const Case cases[] = {
        {"no detail total", std::nullopt, {}, {}, 0},
        {"a sale is no return", 100, {}, {{100, 0}}, 0},
        {"nothing paid back: all debt", -100, {}, {}, 100},
        {"partly paid back", -100, {}, {{60, 0}}, 40},
        {"fully paid back", -100, {}, {{100, 0}}, 0},
        {"paid with change returned", -100, {}, {{120, 30}}, 10},
        {"cashback counts as covered", -100, 25.0, {{50, 0}}, 25},
        {"overpaid gives 0", -100, {}, {{150, 0}}, 0},
        {"rounded to three decimals", -10.0004, {}, {}, 10},
        {"half away from zero", -0.0625, {}, {}, 0.063},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderSnapshot o;
        o.orderDetail = OrderDetailRecord{};
        o.orderDetail->totalPrice = c.total;
        o.orderDetail->withCashback = c.cashback;
        std::vector<OrderPaymentRecord> payments;
        for (auto [paid, back] : c.payments) {
            OrderPaymentRecord p;
            p.paidAmount = paid;
            p.returnedAmount = back;
            payments.push_back(p);
        }
        o.orderDetail->orderPayments = payments;
        EXPECT_NEAR(SaleDbClient::returnedDebtAmountOfOrder(o), c.expected, 1e-9);
    }
    // Without a detail record there is no total to owe, so the result is 0.
    EXPECT_EQ(SaleDbClient::returnedDebtAmountOfOrder(OrderSnapshot{}), 0);
}

}  // namespace

#include "features/till/data/sale_sellers.h"

namespace {

// A missing setting and an unusable one are opposites: no list lets everybody through, while an
// empty list, or a reader that throws, lets nobody through. The exception must not leave filter.
TEST(SaleSellers, filterFailsClosed) {
    const std::vector<UserSnapshot> users{saleUser(QStringLiteral("U1"), {}, {}), saleUser(QStringLiteral("U2"), {}, {}),
                                          saleUser(QStringLiteral("U3"), {}, {})};
    struct Case {
        const char* name;
        SaleSellers::SellerIdsReader read;
        QStringList expected;
    };
    // The list selects but does not sort: U3, U1, U9 gives U1, U3, because the users are walked in
    // their own order and the unknown U9 matches none.
    const Case cases[] = {
        {"key absent: everybody", [] { return std::optional<QStringList>(); }, {"U1", "U2", "U3"}},
        {"empty list: nobody", [] { return std::optional<QStringList>(QStringList{}); }, {}},
        {"listed ones, in user order", [] { return std::optional<QStringList>({"U3", "U1", "U9"}); }, {"U1", "U3"}},
        {"unreadable list: nobody",
         []() -> std::optional<QStringList> { throw std::runtime_error("settings not loaded"); },
         {}},
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const auto& u : SaleSellers::filter(users, c.read)) got << *u.id;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace

namespace {

struct ReturnLines : ::testing::Test, SaleFixture {};

TEST_F(ReturnLines, eachLineKeepsItsOwnRefund) {
    const QString order = newOrder();
    // Two sold lines of one product at different prices, a line of another product, and new goods.
    std::function<void(Sql&, OrderSnapshot&)> returnOrder = [](Sql&, OrderSnapshot& o) {
        auto returnLine = [](const char* id, const char* product, double price, double returned, double total) {
            OrderItemRecord r;
            r.id = QString::fromLatin1(id);
            r.productId = QString::fromLatin1(product);
            r.price = price;
            // A return line has quantity 0, a positive returned quantity and a negative total.
            // Line A has price 100 but a total of -180 for 2, so a refund of price times quantity
            // would be wrong.
            r.measurementValue = 0.0;
            r.returnedMeasurementValue = returned;
            r.totalPrice = total;
            return r;
        };
        OrderItemRecord goods;
        goods.id = QStringLiteral("NEW");
        // The same product as lines A and B, but sold and not returned: a change matched by
        // product instead of line id would hit this line too.
        goods.productId = QStringLiteral("P1");
        goods.price = 70.0;
        goods.measurementValue = 1.0;
        goods.returnedMeasurementValue = 0.0;
        goods.totalPrice = 70.0;
        o.orderType = QStringLiteral("RETURN");
        o.orderDetail->orderItems = std::vector<OrderItemRecord>{returnLine("A", "P1", 100, 2, -180),
                                                                 returnLine("B", "P1", 50, 1, -50),
                                                                 returnLine("C", "P2", 10, 3, -30), goods};
    };
    runSync(client->changeOrder(order, QStringLiteral("test: "), returnOrder));
    // Hands back a copy of the line. A missing id throws, so a lost line fails the test at once.
    auto line = [](const OrderSnapshot& o, const char* id) {
        for (const auto& l : *o.orderDetail->orderItems)
            if (l.id == QString::fromLatin1(id)) return l;
        throw std::runtime_error("no line");
    };
    struct Step {
        const char* line;
        double amount;
        double lineTotal;  // of the changed line
        double orderTotal;
    };
    // A keeps its 90 a unit (receipt discount included), through 0 and back.
    const Step steps[] = {
        {"A", 1, -90, -90 - 50 - 30 + 70},
        {"A", 0, 0, -50 - 30 + 70},
        {"A", 2, -180, -180 - 50 - 30 + 70},
        {"B", 0, 0, -180 - 30 + 70},
        {"B", 1, -50, -180 - 50 - 30 + 70},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.line) + " " + std::to_string(s.amount));
        const auto o = runSync(client->putReturnItem(order, QString::fromLatin1(s.line), s.amount));
        // The fallbacks 1 and -1 match no expected value, so an unset field cannot pass as 0.
        EXPECT_DOUBLE_EQ(line(o, s.line).totalPrice.value_or(1), s.lineTotal);
        EXPECT_DOUBLE_EQ(line(o, s.line).returnedMeasurementValue.value_or(-1), s.amount);
        EXPECT_DOUBLE_EQ(o.orderDetail->totalPrice.value_or(1), s.orderTotal);
        EXPECT_EQ(line(o, "NEW").returnedMeasurementValue, 0.0);  // new goods of the product are no return
        EXPECT_EQ(line(o, "C").totalPrice, -30.0);
    }
    try {
        // An id that matches no line is an error here, unlike parking an unknown order.
        runSync(client->putReturnItem(order, QStringLiteral("nope"), 1));
        ADD_FAILURE();
    } catch (const DbException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("update return item error: ")));
    }
}

}  // namespace

#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/models/catalog_snapshots.h"
#include "features/till/data/discount_limit_repository.h"

namespace {

struct PriceBases : ::testing::Test, SaleFixture {};

TEST_F(PriceBases, currentShopPricesOfKnownProducts) {
    addProduct(saleProduct(QStringLiteral("p1"), 1000, 1));
    // This product has its price in shop S9, not in the current shop.
    addProduct(saleProduct(QStringLiteral("p2"), 500, 1, QStringLiteral("S9")));
    DiscountLimitRepository repo(*t.db, *storage);
    // The empty id, the repeated p1 and the unknown id add no entries, which leaves two. p2 is a
    // known product, so it stays in the result with prices of 0.
    const auto bases = runSync(repo.getPriceBases({QStringLiteral("p1"), QString(), QStringLiteral("p1"), QStringLiteral("p2"),
                                                   QStringLiteral("unknown")}));
    ASSERT_EQ(bases.size(), 2);
    EXPECT_EQ(bases.value(QStringLiteral("p1")), (DiscountPriceBasis{QStringLiteral("p1"), QStringLiteral("Product p1"), 1000, 500}));
    EXPECT_EQ(bases.value(QStringLiteral("p2")).retailPrice, 0);  // no row for this shop
    EXPECT_EQ(bases.value(QStringLiteral("p2")).supplyPrice, 0);

    ProductSettingsSnapshot settings;
    settings.settings.companyId = QStringLiteral("C1");
    settings.settings.discountLimitEnabled = true;
    settings.settings.productDiscountLimit = 20;
    // The quick discounts are stored as 30 and then 15; the stream must deliver them as 15, 30.
    settings.discounts = {{QStringLiteral("d2"), QStringLiteral("C1"), 30, 2}, {QStringLiteral("d1"), QStringLiteral("C1"), 15, 1}};
    t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C1')"));
    // Declared before the subscription, whose callback writes to it by reference, so it is
    // destroyed after it.
    std::vector<std::optional<DiscountLimitSettings>> seen;
    auto settingsStream = repo.watchSettings();  // listened to only while it is held
    auto sub = settingsStream.listen([&](const std::optional<DiscountLimitSettings>& s) { seen.push_back(s); });
    runSync(t.db->dao<ProductSettingsDao>().replace(settings));
    // The settings may arrive some time after the write, and an empty value may come first. The
    // wait therefore looks for a last entry with a value, and the assertion protects the
    // dereferences that follow.
    ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().has_value(); }));
    EXPECT_EQ(seen.back()->productDiscountLimit, 20);
    EXPECT_EQ(seen.back()->quickDiscounts, (std::vector<double>{15, 30}));
}

}  // namespace
