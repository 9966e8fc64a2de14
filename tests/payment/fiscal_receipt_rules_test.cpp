/*
 * Checks the rules that turn cart lines into fiscal receipt items, spread credit and VAT over
 * those items, settle received money against what is due, and convert amounts and times. Two
 * builders feed them: one makes cart lines in whole currency, the other makes receipt items
 * already in tiyin, so a later rule can be tested without running the earlier one. Receipt figures
 * are integers, money in hundredths and quantities in thousandths.
 */
#include <gtest/gtest.h>

#include "features/payment/domain/fiscal_receipt_rules.h"

using namespace marvo;

namespace {

// The total is passed separately from price and quantity because their gap is the discount: 10000
// × 2 with a total of 19000 means 1000 off.
SaleOrderItemEntity line(double price, double quantity, double total, std::vector<QString> codes = {}) {
    SaleOrderItemEntity l;
    l.price = price;
    l.measurementValue = quantity;
    l.totalPrice = total;
    if (!codes.empty()) l.markingCodes = codes;
    SaleProductEntity p;
    p.name = QStringLiteral("Tea");
    p.barcode = QStringLiteral("4780001");
    CustomFieldEntity pkg;
    pkg.customFieldSystemName = QStringLiteral("PACKAGE_CODE_OFD");
    pkg.customFieldValue = QStringLiteral("1500");
    p.customFields = std::vector<CustomFieldEntity>{pkg};
    l.product = p;
    return l;
}

// What such an item owes is its price less its discount, so net(500, 500) owes nothing.
EposItemEntity net(qint64 price, qint64 discount = 0, qint64 vatPercent = 0) {
    EposItemEntity i;
    i.price = price;
    i.discount = discount;
    i.vatPercent = vatPercent;
    return i;
}

}  // namespace

TEST(FiscalReceipt, itemsOfMarkedAndUnmarkedLines) {
    // The unmarked weighed line comes first in the cart, the marked line after it.
    const auto items = eposItemsOf({line(12000, 1.5, 18000), line(10000, 2, 19000, {"MC-1", "MC-2"})}, false, 12.5);
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(items[i].label, i == 0 ? "MC-1" : "MC-2");
        // Each marking code gets its own item of one unit, 10000 × 100 tiyin. The line's discount
        // of 1000, or 100000 tiyin, is split evenly between the two.
        EXPECT_EQ(items[i].price, 1000000);
        EXPECT_EQ(items[i].discount, 50000);
        EXPECT_EQ(items[i].amount, 1000);
    }
    EXPECT_EQ(items[2].label, std::nullopt);
    // An unmarked line stays one item priced for its whole quantity, not per unit: 12000 × 1.5 ×
    // 100.
    EXPECT_EQ(items[2].price, 1800000);
    EXPECT_EQ(items[2].discount, 0);
    EXPECT_EQ(items[2].amount, 1500);
    // The rate 12.5 loses its fraction.
    EXPECT_EQ(items[2].vatPercent, 12);
    EXPECT_EQ(items[2].packageCode, "1500");
    EXPECT_EQ(items[2].classCode, std::nullopt);
    EXPECT_EQ(items[2].barcode, "4780001");

    // A refund takes the returned quantity.
    auto back = line(5000, 3, 15000);
    // The sold quantity stays 3, so a price of 500000 rather than 1500000 proves which quantity
    // was used.
    back.returnedMeasurementValue = 1;
    const auto refund = eposItemsOf({back}, true, std::nullopt);
    EXPECT_EQ(refund[0].price, 500000);
    EXPECT_EQ(refund[0].amount, 1000);
    EXPECT_EQ(refund[0].vatPercent, 0);
}

TEST(FiscalReceipt, creditShareAndVat) {
    struct Case {
        const char* name;
        std::vector<EposItemEntity> items;
        qint64 debt;
        std::vector<qint64> shares;
        std::vector<qint64> vats;
    };
    // Three equal items share 10000 as 3333 each, and the odd 1 goes to the first. VAT is
    // contained in the price: 112000 × 12 / 112 = 12000, and with 56000 on credit only the other
    // half counts, giving 6000.
    const std::vector<Case> cases{
        {"proportional", {net(10000), net(20000)}, 30000, {10000, 20000}, {0, 0}},
        {"capped at the total", {net(10000), net(20000)}, 99999, {10000, 20000}, {0, 0}},
        {"remainder from the first item", {net(10000), net(10000), net(10000)}, 10000, {3334, 3333, 3333}, {0, 0, 0}},
        {"zero total", {net(0), net(500, 500)}, 100, {0, 0}, {0, 0}},
        {"vat of what is paid now", {net(112000, 0, 12)}, 0, {0}, {12000}},
        {"vat after the credit", {net(112000, 0, 12)}, 56000, {56000}, {6000}},
    };
    for (const auto& c : cases) {
        const auto shared = withEposDebtShare(c.items, c.debt);
        for (std::size_t i = 0; i < shared.size(); ++i) {
            EXPECT_EQ(shared[i].other, c.shares[i]) << c.name << " " << i;
            EXPECT_EQ(shared[i].vat, c.vats[i]) << c.name << " " << i;
        }
    }
}

TEST(FiscalReceipt, receivedAmountsSettleSmallGapsCashFirst) {
    struct Case {
        const char* name;
        qint64 due, card, cash, limit;
        std::pair<qint64, qint64> expected;  // card, cash
    };
    // In the last case the excess is 70: cash gives up its 30 and the card the remaining 40. In
    // the unchanged case the gap is 250, above the limit of 99.
    const std::vector<Case> cases{
        {"exact", 100000, 40000, 60000, 99, {40000, 60000}},
        {"overpaid within the limit: from cash", 100000, 0, 100050, 99, {0, 100000}},
        {"overpaid beyond the limit: unchanged", 99800, 0, 100050, 99, {0, 100050}},
        {"short within the limit: cash raised", 100000, 50000, 49950, 99, {50000, 50000}},
        {"short with no cash: card raised", 100000, 99990, 0, 99, {100000, 0}},
        {"excess beyond cash comes off the card", 100000, 100040, 30, 99, {100000, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eposReceivedSettledToItemsCashFirst({net(c.due)}, c.card, c.cash, c.limit), c.expected) << c.name;
    }
}

TEST(FiscalReceipt, moneyRoundingAndRefundedReceiptTime) {
    // Float noise is cleaned (12.34 × 100 is 1233.99999...), a fraction of a tiyin is dropped.
    EXPECT_EQ(tiyin(12.34), 1234);
    EXPECT_EQ(tiyin(0.015), 1);
    // Plain truncation would give -56, since -0.57 × 100 falls just short of -57 in floating
    // point.
    EXPECT_EQ(tiyin(-0.57), -57);
    EXPECT_EQ(tiyin(std::nullopt), 0);
    EXPECT_EQ(tiyin(std::numeric_limits<double>::infinity()), 0);

    EposInfoEntity info;
    info.terminalId = QStringLiteral("EP1");
    info.dateTime = QStringLiteral("2024-05-01T10:20:30Z");
    EXPECT_EQ(refundInfoOf(info).dateTime, "2024-05-01 10:20:30");
    EXPECT_EQ(refundInfoOf(info).terminalId, "EP1");
    info.dateTime = QStringLiteral("2024-05-01 10:20:30");
    EXPECT_EQ(refundInfoOf(info).dateTime, "2024-05-01 10:20:30");
    // The capital T matters: swapping T for a space without checking the result would let this
    // text through.
    info.dateTime = QStringLiteral("noT a time");
    EXPECT_EQ(refundInfoOf(info).dateTime, std::nullopt);
    EXPECT_EQ(refundInfoOf(std::nullopt).terminalId, std::nullopt);
}
