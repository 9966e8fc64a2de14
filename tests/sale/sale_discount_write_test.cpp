/*
 * Checks how line and receipt discounts change prices, percents and totals, and that refused or
 * unavailable operations leave the order untouched. A test plants lines with store, which replaces
 * whatever the order held, then calls the client and examines the returned snapshot or compares
 * the stored order with an earlier copy. Line discounts act on the lines of one product, while a
 * receipt discount is turned into a percent of the whole order and spread over its lines.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/till/data/sale_repository_impl.h"
#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A returned quantity above 0 turns the line into a return with a negative total.
struct Line {
    const char* product;
    double price;
    double quantity;
    double returned = 0;
    bool freePrice = false;
    bool wholesale = false;
};

struct DiscountWrites : ::testing::Test, SaleFixture {
    QString order;
    DiscountWrites() {
        // CAT has a price in the sale's shop; NOROW is listed in shop S9 instead, so looking up
        // its price for this sale finds no row.
        addProduct(saleProduct(QStringLiteral("CAT"), 80, 100));
        addProduct(saleProduct(QStringLiteral("NOROW"), 80, 100, QStringLiteral("S9")));
        order = newOrder();
    }
    void store(const std::vector<Line>& lines) {
        // Writes the lines as given, past the pricing of an ordinary add, which allows unknown
        // products, a price of 0 and several lines of one product. Ids run from L1 in the order
        // given.
        std::function<void(Sql&, OrderSnapshot&)> change = [lines](Sql&, OrderSnapshot& o) {
            std::vector<OrderItemRecord> records;
            int n = 0;
            for (const auto& l : lines) {
                OrderItemRecord r;
                r.id = QStringLiteral("L%1").arg(++n);
                r.productId = QString::fromLatin1(l.product);
                r.price = l.price;
                r.measurementValue = l.quantity;
                r.returnedMeasurementValue = l.returned;
                // A return counts its returned quantity alone: price 100, quantity 4, returned 1
                // gives -100, not 300 or -400.
                r.totalPrice = l.returned > 0 ? -l.price * l.returned : l.price * l.quantity;
                r.freePrice = l.freePrice;
                r.usedWholesalePrice = l.wholesale;
                records.push_back(r);
            }
            o.orderDetail->orderItems = records;
        };
        runSync(client->changeOrder(order, QStringLiteral("test: "), change));
    }
    static const OrderItemRecord& line(const OrderSnapshot& o, int i) { return (*o.orderDetail->orderItems)[std::size_t(i)]; }
};

TEST_F(DiscountWrites, lineDiscount) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        const char* unit;
        double value;
        std::vector<double> totals;
        std::vector<double> prices;
        double percentOfFirst;
        bool hasDiscount;
    };
    // For CURRENCY the value is the new unit price: 150 on 200 is 25 % off, and two pieces cost
    // 300. With a price of 0 there is nothing to take a percent of, so the percent stays 0 while
    // the total is 2 x 5 = 10. A free price is dropped first: 50 returns to the catalogue's 80,
    // and 10 % off gives 72. Without a shop row 50 remains the base and gives 45.
    const Case cases[] = {
        {"percent on every line of the product", {{"X", 200, 1}, {"Y", 10, 1}, {"X", 200, 3}}, "PERCENTAGE", 10,
         {180, 10, 540}, {200, 10, 200}, 10, true},
        {"amount is the price after the discount", {{"X", 200, 2}}, "CURRENCY", 150, {300}, {200}, 25, true},
        {"amount on a price of 0", {{"X", 0, 2}}, "CURRENCY", 5, {10}, {0}, 0, true},
        {"value 0", {{"X", 200, 1}}, "PERCENTAGE", 0, {200}, {200}, 0, false},
        {"free price goes back to the catalogue price", {{"CAT", 50, 1, 0, true}}, "PERCENTAGE", 10, {72}, {80}, 10, true},
        {"free price without a shop row keeps its price", {{"NOROW", 50, 1, 0, true}}, "PERCENTAGE", 10, {45}, {50}, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.lines);
        // The product of the first line is the one discounted, so Y at 10 must come through
        // unchanged.
        const auto o = runSync(client->setDiscount(QString::fromLatin1(c.unit), c.value, order,
                                                   QString::fromLatin1(c.lines[0].product)));
        double sum = 0;
        for (std::size_t i = 0; i < c.totals.size(); ++i) {
            // The fallback of -1 matches no expected value, so a missing field fails instead of
            // passing as 0.
            EXPECT_DOUBLE_EQ(line(o, int(i)).totalPrice.value_or(-1), c.totals[i]) << i;
            EXPECT_DOUBLE_EQ(line(o, int(i)).price.value_or(-1), c.prices[i]) << i;
            sum += c.totals[i];
        }
        EXPECT_DOUBLE_EQ(line(o, 0).discountPercent.value_or(-1), c.percentOfFirst);
        // Setting a discount by hand marks the line even when the value is 0, whereas the order's
        // hasDiscount then stays false.
        EXPECT_EQ(line(o, 0).hasManualDiscount, true);
        EXPECT_EQ(line(o, 0).freePrice, false);
        EXPECT_DOUBLE_EQ(o.orderDetail->totalPrice.value_or(-1), sum);
        EXPECT_EQ(o.orderDetail->discountValue, 0.0);
        EXPECT_EQ(o.orderDetail->hasDiscount, c.hasDiscount);
    }
}

TEST_F(DiscountWrites, receiptDiscount) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        const char* unit;
        double value;
        bool present;
        bool byHand;
        double percent;
        double total;
    };
    const std::vector<Line> thousand{{"X", 600, 1}, {"Y", 200, 2}};
    // An amount is the receipt total wanted, turned into a percent of the base and held between 0
    // and 100: 900 of 1000 is 10 %, 1200 would be -20 % and becomes 0, -100 would be 110 % and
    // becomes 100. In the last case the base is 600 + 4 x 100 = 1000, so 900 is again 10 %, and
    // the total is 540 - 100 = 440.
    const Case cases[] = {
        {"amount 900 of 1000", thousand, "CURRENCY", 900, true, true, 10, 900},
        {"amount above the base is 0 %", thousand, "CURRENCY", 1200, true, true, 0, 1000},
        {"negative amount is 100 %", thousand, "CURRENCY", -100, true, true, 100, 0},
        {"empty base", {}, "CURRENCY", 900, true, true, 0, 0},
        {"percent", thousand, "PERCENTAGE", 25, true, false, 25, 750},
        {"not present: no discount", thousand, "PERCENTAGE", 25, false, false, 0, 1000},
        // The returned line keeps its total (-100) but its price x quantity counts in the base.
        {"returned line kept", {{"X", 600, 1}, {"R", 100, 4, 1}}, "CURRENCY", 900, true, true, 10, 440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.lines);
        const auto o = runSync(client->setTotalDiscount(QString::fromLatin1(c.unit), c.present, order, c.byHand, c.value));
        EXPECT_NEAR(o.orderDetail->discountValue.value_or(-1), c.percent, 1e-9);
        // The order stores a percent even when an amount was given, so the unit is PERCENTAGE in
        // all cases.
        EXPECT_EQ(o.orderDetail->discountUnit, QStringLiteral("PERCENTAGE"));
        EXPECT_NEAR(o.orderDetail->totalPrice.value_or(-1), c.total, 1e-9);
        EXPECT_EQ(o.orderDetail->hasDiscount, c.percent > 0);
        for (const auto& l : *o.orderDetail->orderItems) {
            if (l.returnedMeasurementValue.value_or(0) > 0) {
                // A returned line takes no share of the receipt discount: its percent stays unset,
                // not 0.
                EXPECT_FALSE(l.discountPercent);
                continue;
            }
            EXPECT_NEAR(l.discountPercent.value_or(-1), c.percent, 1e-9);
            // Lines carry a discount unit only when the discount was set by hand; otherwise they
            // hold the percent without a unit.
            EXPECT_EQ(l.discountUnit.has_value(), c.byHand);
        }
    }
}

// A discount below zero would raise the price past the catalogue's: the store refuses it and
// keeps the order as it was.
TEST_F(DiscountWrites, aDiscountBelowZeroIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        const char* prefix;
        std::function<QCoro::Task<OrderSnapshot>()> write;
    };
    const QString x = QStringLiteral("X");
    // An amount of 250 on a price of 200 would be a discount of -25 %. On a line this is refused,
    // unlike a receipt amount above the base, which becomes 0 %.
    const Case cases[] = {
        {"line percent below zero", "set discount error: ",
         [&] { return client->setDiscount(QStringLiteral("PERCENTAGE"), -10, order, x); }},
        {"line amount above the price", "set discount error: ",
         [&] { return client->setDiscount(QStringLiteral("CURRENCY"), 250, order, x); }},
        {"receipt percent below zero", "set total discount error: ",
         [&] { return client->setTotalDiscount(QStringLiteral("PERCENTAGE"), true, order, true, -10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store({{"X", 200, 2}, {"Y", 100, 1}});
        // The whole order is compared, so a changed percent or flag would show up even if the
        // total stayed the same.
        const auto before = stored(order);
        try {
            runSync(c.write());
            ADD_FAILURE() << "written: " << stored(order).orderDetail->totalPrice.value_or(-1);
        } catch (const DbException& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.prefix))) << e.message().toStdString();
        }
        EXPECT_EQ(stored(order), before);
    }
}

TEST_F(DiscountWrites, clearingKeepsLineDiscountsAndRecomputesTheTotal) {
    store({{"X", 200, 1}, {"Y", 100, 1}});
    // The 10 % is written onto both lines, giving 180 and 90. Clearing resets the order's own
    // discount fields but not the lines, so the total stays 270 instead of returning to 300.
    runSync(client->setTotalDiscount(QStringLiteral("PERCENTAGE"), true, order, true, 10));
    const auto o = runSync(client->clearOrderTotalDiscount(order));
    EXPECT_DOUBLE_EQ(o.orderDetail->totalPrice.value_or(-1), 270);
    EXPECT_EQ(o.orderDetail->discountValue, 0.0);
    EXPECT_EQ(o.orderDetail->hasDiscount, false);
    EXPECT_EQ(line(o, 0).discountPercent, 10.0);
}

TEST_F(DiscountWrites, promoCodesAndGiftCardsAreNotAvailableAndChangeNothing) {
    store({{"X", 200, 1}});
    const auto before = stored(order);
    // The fixture owns the client; the empty deleter lets the repository share it without deleting
    // it a second time.
    SaleRepositoryImpl repo(std::shared_ptr<SaleDbClient>(client.get(), [](SaleDbClient*) {}));
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"add promo", [&] { runSync(repo.addPromoCode(order, QString(), std::nullopt)); }},
        {"delete promo", [&] { runSync(repo.deletePromoCode(order, QStringLiteral("X1"), std::nullopt)); }},
        {"search gift card", [&] { runSync(client->searchGiftCard(QStringLiteral("G"))); }},
        {"remove gift card", [&] { runSync(repo.removeGiftCard(0)); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            // Returning normally is a failure as well: the caller has to learn that the operation
            // isn't available. The DbException handler stands first, so an error that is also a
            // database error is reported and not accepted below.
            ADD_FAILURE() << name;
        } catch (const DbException&) {
            ADD_FAILURE() << name << ": reported as a database error";
        } catch (const SaleOperationUnavailable&) {
        }
    }
    EXPECT_EQ(stored(order), before);
}

TEST_F(DiscountWrites, unknownOrderNamesTheOperation) {
    const QString missing = QStringLiteral("missing");
    const std::vector<std::pair<const char*, std::function<QCoro::Task<OrderSnapshot>()>>> cases{
        {"set discount error: ", [&] { return client->setDiscount(QStringLiteral("PERCENTAGE"), 5, missing, QStringLiteral("X")); }},
        {"set total discount error: ", [&] { return client->setTotalDiscount(QStringLiteral("PERCENTAGE"), true, missing, true, 5); }},
        {"clear order total discount error: ", [&] { return client->clearOrderTotalDiscount(missing); }},
    };
    // The prefix is all that tells these failures apart, since each of them runs into the same
    // unknown order.
    for (const auto& [prefix, run] : cases) {
        try {
            runSync(run());
            ADD_FAILURE() << prefix;
        } catch (const DbException& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(prefix))) << e.message().toStdString();
        }
    }
}

}  // namespace
