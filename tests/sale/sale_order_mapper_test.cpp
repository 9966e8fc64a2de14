/*
 * Checks how stored orders become sale orders with cart lines, and how the money for returned
 * goods is worked out. Small builders make stored records, which go through parseOrderResponse; a
 * second path, mapOrderItemToEntity, takes order item entities and keeps lines that the first
 * would drop. The refund functions are tested on bare lines, without an order around them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/till/data/sale_order_mapper.h"
#include "shared/domain/order_item_entity.h"

using namespace marvo;

namespace {

// A null product leaves productId unset, which the tests use for a line without a product. The
// price is 10 for every record, so tests that care about money pass a total.
OrderItemRecord stored(const char* id, const char* product, std::optional<double> quantity, std::optional<double> total = {}) {
    OrderItemRecord r;
    r.id = QString::fromLatin1(id);
    if (product) r.productId = QString::fromLatin1(product);
    r.measurementValue = quantity;
    r.totalPrice = total;
    r.price = 10.0;
    return r;
}

OrderSnapshot withLines(std::vector<OrderItemRecord> lines) {
    OrderSnapshot s;
    s.id = QStringLiteral("O1");
    s.orderNumber = QStringLiteral("1000000002");
    // Lines and totals live in the detail record, so it must exist before its fields are set. The
    // total of 30 is fixed and independent of the lines passed in.
    s.orderDetail = OrderDetailRecord{};
    s.orderDetail->customerId = QStringLiteral("CU");
    s.orderDetail->totalPrice = 30.0;
    s.orderDetail->orderItems = std::move(lines);
    return s;
}

QStringList idsOf(const SaleOrderEntity& o) {
    QStringList ids;
    for (const auto& l : o.items) ids << *l.id;
    return ids;
}

TEST(SaleOrderMapper, parseKeepsEveryLineWithAQuantity) {
    struct Case {
        const char* name;
        std::vector<OrderItemRecord> lines;
        QStringList ids;
    };
    // A returned line carries quantity 0 and a separate returned quantity of 1. The filter looks
    // at the former, so the line is left out although goods came back.
    auto returned = stored("R", "P1", 0.0, -40.0);
    returned.returnedMeasurementValue = 1.0;
    const Case cases[] = {
        {"quantity 0, negative or absent left out", {stored("A", "P1", 0.0), stored("B", "P1", -1.0), stored("C", "P1", std::nullopt)}, {}},
        {"a returned line has no quantity of its own", {returned, stored("N", "P1", 2.0)}, {"N"}},
        {"two lines of one product", {stored("A", "P1", 1.0), stored("B", "P1", 2.0)}, {"A", "B"}},
        {"three lines of one product, in order", {stored("A", "P1", 1.0), stored("X", "P2", 1.0), stored("B", "P1", 2.0), stored("C", "P1", 3.0)},
         {"A", "X", "B", "C"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(parseOrderResponse(withLines(c.lines))), c.ids) << c.name;
}

TEST(SaleOrderMapper, parseNumbersAndFields) {
    auto line = stored("A", "P1", 3.0, -40.0);
    // The entry has an id of its own, "S", next to the seller's id, "SEL". The parsed line must
    // take "SEL".
    line.sellers = std::vector<OrderSellersRecord>{{QStringLiteral("S"), QStringLiteral("SEL"), OrderSellerRecord{.firstName = QStringLiteral("Oleg")}}};
    auto half = stored("B", "P2", 2.5, 25.0);
    // Available stock is passed in by product id. P1 gets 7; P2 has no entry, so its available
    // quantity stays unset and does not become 0.
    const auto o = parseOrderResponse(withLines({line, half}), QHash<QString, Num>{{QStringLiteral("P1"), Num(7)}});
    ASSERT_EQ(o.items.size(), 2u);
    // Quantities are stored as doubles: the whole 3.0 turns into an integer, while 2.5 stays a
    // real.
    EXPECT_TRUE(o.items[0].measurementValue->isInt());
    EXPECT_EQ(o.items[0].measurementValue, Num(3));
    // The sign is dropped on parsing: a stored total of -40 reads as 40.
    EXPECT_EQ(o.items[0].totalPrice, Num(40));
    EXPECT_EQ(o.items[1].measurementValue, Num(2.5));
    EXPECT_EQ(o.items[0].availableMeasurementValue, Num(7));
    EXPECT_FALSE(o.items[1].availableMeasurementValue);
    EXPECT_EQ(o.items[0].seller->id, QStringLiteral("SEL"));
    EXPECT_EQ(o.items[0].seller->firstName, QStringLiteral("Oleg"));
    EXPECT_FALSE(o.items[1].seller);
    ASSERT_TRUE(o.items[1].product && o.items[1].product->measurementUnit);  // the unit value is always made
    EXPECT_EQ(o.customerId, QStringLiteral("CU"));
    EXPECT_EQ(o.totalPrice, Num(30));
    EXPECT_EQ(o.quantityOf(QStringLiteral("P1")), 3);

    // An order without a detail record still parses; its lines are empty and its total and
    // customer unset.
    OrderSnapshot bare;
    bare.id = QStringLiteral("O2");
    const auto empty = parseOrderResponse(bare);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_FALSE(empty.totalPrice);
    EXPECT_FALSE(empty.customerId);

    // A line with a quantity must name a product. With quantity 0 the same line is dropped without
    // an error, so the filter takes effect before the missing product matters.
    EXPECT_THROW((void)parseOrderResponse(withLines({stored("A", nullptr, 1.0)})), std::invalid_argument);
    EXPECT_NO_THROW((void)parseOrderResponse(withLines({stored("A", nullptr, 0.0)})));
}

TEST(SaleOrderMapper, returnedMoney) {
    struct Case {
        const char* name;
        std::optional<QString> unit;
        std::optional<Num> percent, price, total, returned, freePriceValue;
        bool freePrice;
        double totalValue, unitValue;
    };
    // With a discount unit, a stored total wins and keeps its sign, while the unit price is
    // positive: -30 for 2 returned gives 15 each. Without a total, 10 percent off 200 gives 180,
    // but a CURRENCY value of 150 is the unit price itself, so 2 cost 300. With nothing returned
    // the unit price is 0, so there is no division by zero.
    const Case cases[] = {
        {"nothing returned", QStringLiteral("PERCENTAGE"), 10, 200, -30, 0, {}, false, -30, 0},
        {"percent with a total", QStringLiteral("PERCENTAGE"), 10, 200, -30, 2, {}, false, -30, 15},
        {"percent without a total", QStringLiteral("PERCENTAGE"), 10, 200, {}, 1, {}, false, 180, 180},
        {"amount without a total", QStringLiteral("CURRENCY"), 150, 200, {}, 2, {}, false, 300, 150},
        {"no unit ignores the total", std::nullopt, {}, 200, -999, 2, {}, false, 400, 200},
        {"free price uses the entered price", std::nullopt, {}, 200, {}, 2, 120, true, 240, 120},
    };
    for (const auto& c : cases) {
        SaleOrderItemEntity l;
        l.discountUnit = c.unit;
        l.discountPercent = c.percent;
        l.price = c.price;
        l.totalPrice = c.total;
        l.returnedMeasurementValue = c.returned;
        l.freePriceValue = c.freePriceValue;
        l.freePrice = c.freePrice;
        EXPECT_DOUBLE_EQ(returnedTotalPrice(l), c.totalValue) << c.name;
        EXPECT_DOUBLE_EQ(returnedUnitPrice(l), c.unitValue) << c.name;
    }
}

TEST(SaleOrderMapper, storedLinesOfAnOrderBecomeCartLines) {
    auto line = [](const char* id, double quantity) {
        OrderItemEntity e;
        e.id = QString::fromLatin1(id);
        e.product.id = QStringLiteral("P1");
        e.product.mainImage = QStringLiteral("file.png");
        e.product.mainImageUrl = QStringLiteral("https://img/file.png");
        e.measurementValue = quantity;
        e.price = 12.5;
        return e;
    };
    // Line B has quantity 0. parseOrderResponse would drop such a line, but this mapping must keep
    // it.
    const std::vector<OrderItemEntity> lines{line("A", 1), line("B", 0)};
    const auto sale = mapOrderItemToEntity(lines, {{QStringLiteral("P1"), Num(4)}});
    ASSERT_EQ(sale.size(), 2u);  // both lines of the product, also the one without quantity
    EXPECT_EQ(sale[0].product->image, QStringLiteral("file.png"));
    EXPECT_EQ(sale[1].measurementValue, Num(0));
    // The free price starts out as the line's own price, 12.5.
    EXPECT_EQ(sale[0].freePriceValue, Num(12.5));
    EXPECT_EQ(sale[0].availableMeasurementValue, Num(4));
    // The third argument switches the image from the stored file name to the URL.
    EXPECT_EQ(mapOrderItemToEntity(lines, {}, true)[0].product->image, QStringLiteral("https://img/file.png"));
}

}  // namespace
