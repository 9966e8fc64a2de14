/*
 * Covers return orders from the lines chosen on screen to the stored refund. The first two tests
 * call the database client directly and compare what it returns and stores; the last goes through
 * SaleRepositoryImpl and changes quantities afterwards. Signs differ by layer: stored return lines
 * and order totals are negative, while the lines handed back to the screen are positive. Returned
 * units are kept apart from sold ones, so the stored line has a measurement value of 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "features/till/data/sale_repository_impl.h"
#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A line of a sold order as the return screen hands it over.
OrderItemEntity chosenLine(const char* productId, double quantity, double total, bool withSeller = true) {
    // The total is passed in and not worked out from price and discount, so a test can tell
    // whether a refund follows what was paid. With price 120 and 10 percent off a unit costs 108,
    // yet a line of 3 may have the total 300, which is 100 a unit.
    OrderItemEntity e;
    e.id = QStringLiteral("sold-") + QString::fromLatin1(productId);
    e.productId = QString::fromLatin1(productId);
    e.product.id = QString::fromLatin1(productId);
    e.product.name = QStringLiteral("Name ") + QString::fromLatin1(productId);
    e.product.barcode = QStringLiteral("4600000000001");
    e.product.mainImageUrl = QStringLiteral("https://img/1.png");
    e.product.productTypeId = QStringLiteral("T1");
    MeasurementUnitEntity unit;
    unit.name = QStringLiteral("piece");
    unit.shortName = QStringLiteral("pc");
    unit.precision = QStringLiteral("0");
    e.product.measurementUnit = unit;
    e.price = Num(120);
    e.discountPercent = Num(10);
    e.discountUnit = QStringLiteral("PERCENTAGE");
    e.measurementValue = Num(quantity);
    e.totalPrice = Num(total);
    // The seller entry's own id differs from the seller's id, so a mix-up of the two would show.
    // Without a seller the field stays unset, which is not the same as an empty list.
    if (withSeller) {
        SellersEntity s;
        s.id = QStringLiteral("entry-1");
        s.sellerId = QStringLiteral("U7");
        s.seller.name = QStringLiteral("Bo Li");
        s.seller.firstName = QStringLiteral("Bo");
        s.seller.lastName = QStringLiteral("Li");
        e.sellers = std::vector<SellersEntity>{s};
    }
    return e;
}

// The parent order is created last, when its company and shop are already stored. Tests use it as
// the sale that a return refers to.
struct ReturnOrder : ::testing::Test, SaleFixture {
    QString parent;
    ReturnOrder() {
        ShopSnapshot shop;
        shop.shop.id = QStringLiteral("S1");
        shop.shop.companyId = QStringLiteral("C1");
        shop.shop.name = QStringLiteral("Main shop");
        t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C1')"));
        runSync(t.db->dao<ShopDao>().replaceAll({shop}));
        parent = newOrder();
    }
};

TEST_F(ReturnOrder, returnLinesFromChosenLines) {
    struct Case {
        const char* name;
        OrderItemEntity chosen;
        std::optional<std::vector<QString>> codes;
        double returned;
        double total;
        bool keepsCodes;
    };
    const std::vector<QString> two{QStringLiteral("code-a"), QStringLiteral("code-b")};
    // With two codes for a chosen quantity of 3, two units come back and the money is scaled to
    // match: 300 / 3 * 2 = 200, stored as -200. An empty list must not be read as zero units; it
    // falls back to the chosen 3.
    const Case cases[] = {
        {"codes decide the units and the money", chosenLine("P1", 3, 300), two, 2, -200, true},
        {"without codes the chosen quantity", chosenLine("P1", 3, 300), std::nullopt, 3, -300, false},
        {"an empty code list is no codes", chosenLine("P1", 3, 300), std::vector<QString>{}, 3, -300, false},
        {"a fractional quantity", chosenLine("P1", 0.5, 45), std::nullopt, 0.5, -45, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QString, std::vector<QString>> labels;
        if (c.codes) labels.insert(QStringLiteral("P1"), *c.codes);
        const auto written = runSync(client->returnOrder(QStringLiteral("CB9"), labels, parent, {c.chosen}, QStringLiteral("S1")));
        // The local variable hides the fixture's function of the same name within its own
        // initializer, so this-> is required.
        const auto stored = this->stored(*written.id);
        EXPECT_EQ(stored, written);
        ASSERT_EQ(lineCount(stored), 1u);
        const auto& line = stored.orderDetail->orderItems->front();
        EXPECT_EQ(line.returnedMeasurementValue, c.returned);
        EXPECT_EQ(line.measurementValue, 0.0);
        // A missing total turns into 1, which no row expects, so an unset field fails the check
        // instead of passing as zero.
        EXPECT_DOUBLE_EQ(line.totalPrice.value_or(1), c.total);
        EXPECT_EQ(line.markingCodes.has_value(), c.keepsCodes);
        if (c.keepsCodes) {
            EXPECT_EQ(*line.markingCodes, two);
        }
        EXPECT_EQ(line.productId, QStringLiteral("P1"));
        EXPECT_EQ(line.price, 120.0);
        EXPECT_EQ(line.discountPercent, 10.0);
        // The picture changes its field on the way, from mainImageUrl in the chosen line to
        // mainImage in the stored one.
        EXPECT_EQ(line.product->mainImage, QStringLiteral("https://img/1.png"));
        EXPECT_EQ(line.product->measurementUnit->shortName, QStringLiteral("pc"));
        ASSERT_EQ(line.sellers->size(), 1u);
        EXPECT_EQ(line.sellers->front().sellerId, QStringLiteral("U7"));
        EXPECT_EQ(line.sellers->front().seller->name, QStringLiteral("Bo Li"));
        EXPECT_DOUBLE_EQ(stored.orderDetail->totalPrice.value_or(1), c.total);
        EXPECT_EQ(stored.orderDetail->totalReturnedMeasurementValue, c.returned);
    }
}

TEST_F(ReturnOrder, theOrderCarriesItsSalesNumberUserShopAndStaysUnpaid) {
    const auto parentNumber = stored(parent).orderNumber;
    // Read before the return is written, so that any number drawn by it would show as a
    // difference.
    const qint64 sequence = storage->orderSequence();
    auto chosen = chosenLine("P1", 1, 100, false);
    const auto written = runSync(client->returnOrder(QStringLiteral("CB9"), {}, parent, {chosen}, QStringLiteral("S1")));
    EXPECT_EQ(written.orderType, QStringLiteral("RETURN"));
    EXPECT_EQ(written.parentId, parent);
    // The refund is found by its sale's number, and draws none of its own.
    EXPECT_TRUE(parentNumber && !parentNumber->isEmpty());
    EXPECT_EQ(written.orderNumber, parentNumber);
    EXPECT_EQ(storage->orderSequence(), sequence);
    EXPECT_EQ(written.orderDetail->totalReturnedMeasurementValue, 1.0);
    EXPECT_EQ(written.isPaid, false);
    EXPECT_FALSE(written.createdOffline);
    EXPECT_TRUE(written.createdAt && written.createdAt->startsWith(QStringLiteral("2026-03-01 ")));
    EXPECT_EQ(written.createdAtUtc, QStringLiteral("2026-03-01 10:00:00"));
    const auto& d = *written.orderDetail;
    EXPECT_EQ(d.orderId, written.id);
    EXPECT_EQ(d.userId, QStringLiteral("U1"));
    EXPECT_EQ(d.user->name, QStringLiteral("Anna Karimova"));
    EXPECT_EQ(d.cashboxId, QStringLiteral("CB9"));
    EXPECT_EQ(d.shop->name, QStringLiteral("Main shop"));
    // A line without a seller still carries one seller entry, every field empty.
    const auto& sellers = *d.orderItems->front().sellers;
    ASSERT_EQ(sellers.size(), 1u);
    EXPECT_FALSE(sellers.front().sellerId);
    EXPECT_FALSE(sellers.front().seller->name);

    // A parent that is not stored: written without a number.
    const auto orphan = runSync(client->returnOrder(QStringLiteral("CB9"), {}, QStringLiteral("gone"), {chosen}, QStringLiteral("S1")));
    // The parent id is kept as given even though no such order exists, and the sequence still does
    // not move.
    EXPECT_FALSE(orphan.orderNumber);
    EXPECT_EQ(orphan.parentId, QStringLiteral("gone"));
    EXPECT_EQ(storage->orderSequence(), sequence);
}

// Two sold lines of one product (bought at different prices) returned together: each line is
// refunded at its own rate, also after its quantity went to 0 and back; the other line keeps its
// quantity.
TEST_F(ReturnOrder, quantityChangesStayOnTheirLine) {
    // The fixture already owns the client, so the shared pointer gets a deleter that does nothing;
    // the default one would delete the client a second time.
    SaleRepositoryImpl repo(std::shared_ptr<SaleDbClient>(client.get(), [](SaleDbClient*) {}));
    const auto started = runSync(repo.returnOrder(QStringLiteral("CB9"),
                                                  {chosenLine("P1", 2, 216), chosenLine("P1", 1, 50), chosenLine("P2", 1, 0)},
                                                  {}, parent, QStringLiteral("S1")));
    EXPECT_EQ(started.order.orderType, QStringLiteral("RETURN"));
    // Money comes back positive.
    ASSERT_EQ(started.returnItems.size(), 3u);
    EXPECT_EQ(started.returnItems[0].totalPrice, Num(216));
    EXPECT_EQ(started.returnItems[0].returnedMeasurementValue, Num(2));
    EXPECT_EQ(started.returnItems[0].sellers->front().sellerId, QStringLiteral("U7"));
    EXPECT_EQ(started.returnItems[0].product.measurementUnit->shortName, QStringLiteral("pc"));
    const QString a = *started.returnItems[0].id;
    const QString b = *started.returnItems[1].id;
    // Both lines are of P1, so the product id cannot tell them apart and the steps below address a
    // line by its own id.
    ASSERT_NE(a, b);

    struct Step {
        QString line;
        double amount;
        std::vector<double> totals;  // returned lines' totals after the step, in order
        double orderTotal;
    };
    // Line a is worth 216 / 2 = 108 a unit and line b 50. At quantity 0 line a leaves the list,
    // but its rate must survive, since setting 2 brings back 216 in the first place. The P2 line
    // stays listed with a total of 0, so it is the quantity and not the money that removes a line.
    // In the last step b costs 3 * 50 = 150, and 216 + 150 gives -366 for the order.
    const Step steps[] = {
        {a, 1, {108, 50, 0}, -158},
        {a, 0, {50, 0}, -50},
        {a, 2, {216, 50, 0}, -266},
        {b, 3, {216, 150, 0}, -366},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line.toStdString() + " " + std::to_string(s.amount));
        const auto update = runSync(repo.putReturnItem(*started.order.orderId, s.line, s.amount));
        std::vector<double> totals;
        for (const auto& l : update.returnItems) totals.push_back(l.totalPrice->toDouble());
        EXPECT_EQ(totals, s.totals);
        EXPECT_EQ(update.totalPrice, Num(s.orderTotal));
        // The quantity screen's lines carry no type, discount value or codes.
        for (const auto& l : update.returnItems) {
            // The chosen lines had the product type T1, so an empty type here shows that this
            // answer leaves it out.
            EXPECT_FALSE(l.productTypeId);
            EXPECT_FALSE(l.product.productTypeId);
        }
    }
    // The stored order follows the last step for each line: 2 of a, 3 of b and the untouched 1 of
    // P2.
    EXPECT_EQ(stored(*started.order.orderId).orderDetail->totalReturnedMeasurementValue, 2 + 3 + 1);
}

}  // namespace
