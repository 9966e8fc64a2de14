/*
 * Checks what a receipt shows for VAT and how the logo is sized. A rate is parsed from text, then
 * dropped if the receipt is non-fiscal; that status comes from the order's own fiscal data first
 * and from the shop's cashboxes otherwise. The logo tests cover the box height's default and
 * limits, and when an image counts as placed.
 */
#include <gtest/gtest.h>

#include "domain/entity_fixtures.h"
#include "shared/domain/receipt_vat.h"

using namespace marvo;

namespace {

// Rates are compared as text, so a failure prints readable values and an absent rate shows as
// "none".
std::string show(const std::optional<Num>& n) { return n ? n->toString().toStdString() : "none"; }

TEST(ReceiptVatRate, readsTheRateOrNone) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<Num> rate;
    };
    // Zero is a real rate, distinct from none, while 99 stands for no VAT however it is written,
    // as 99.0 shows. Surrounding blanks are ignored, but trailing characters as in "12%" reject
    // the whole text.
    const Case cases[] = {
        {"integer with blanks", QString("  12 "), Num(12)},
        {"decimal", QString("12.5"), Num(12.5)},
        {"zero is a rate", QString("0"), Num(0)},
        {"99 means no VAT", QString("99"), std::nullopt},
        {"99.0 means no VAT", QString("99.0"), std::nullopt},
        {"no text", std::nullopt, std::nullopt},
        {"empty", QString(""), std::nullopt},
        {"blanks only", QString("   "), std::nullopt},
        {"letters", QString("abc"), std::nullopt},
        {"number then letters", QString("12%"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(receiptVatRate(c.text)), show(c.rate)) << c.name;
    }
    // The text comparison above doesn't check the number's kind, so this pins that "12" gives an
    // integer.
    EXPECT_TRUE(receiptVatRate(QString("12"))->isInt());
}

TEST(ReceiptVatRateFor, printsNoRateOnANonFiscalReceipt) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        ReceiptEpos epos;
        std::optional<Num> rate;
    };
    // Only a status known to be non-fiscal hides the rate; unknown still prints 12.
    const Case cases[] = {
        {"fiscal", QString("12"), ReceiptEpos::fiscal, Num(12)},
        {"unknown", QString("12"), ReceiptEpos::unknown, Num(12)},
        {"non-fiscal", QString("12"), ReceiptEpos::nonFiscal, std::nullopt},
        {"no rate on fiscal", QString("99"), ReceiptEpos::fiscal, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(show(receiptVatRateFor(c.text, c.epos)), show(c.rate)) << c.name;
}

// Passing nullopt leaves the shop without a list, which differs from an empty list, though both
// are expected to give unknown.
ShopEntity shopWith(std::optional<std::vector<ShopCashBoxEntity>> cashBoxes) {
    ShopEntity shop;
    shop.cashBoxes = std::move(cashBoxes);
    return shop;
}

TEST(ShopReceiptEpos, followsTheCashboxRegistrations) {
    using fixtures::cashBox;
    // The first status is the fiscal module's, the second the web fiscal one's.
    const auto inactive = cashBox("a", Status::inactive, Status::inactive);
    struct Case {
        const char* name;
        std::optional<ShopEntity> shop;
        ReceiptEpos expected;
    };
    // One active registration on one cashbox is enough for fiscal. Non-fiscal needs at least one
    // cashbox listed and none registered.
    const Case cases[] = {
        {"no shop", std::nullopt, ReceiptEpos::unknown},
        {"no cashbox list", shopWith(std::nullopt), ReceiptEpos::unknown},
        {"empty cashbox list", shopWith(std::vector<ShopCashBoxEntity>{}), ReceiptEpos::unknown},
        {"web fiscal only", shopWith(std::vector{cashBox("a", Status::inactive, Status::active)}), ReceiptEpos::fiscal},
        {"fiscal module only", shopWith(std::vector{cashBox("a", Status::active, Status::inactive)}),
         ReceiptEpos::fiscal},
        {"one of several", shopWith(std::vector{inactive, cashBox("b", Status::active, Status::inactive)}),
         ReceiptEpos::fiscal},
        {"none registered", shopWith(std::vector{inactive, inactive}), ReceiptEpos::nonFiscal},
    };
    for (const auto& c : cases) EXPECT_EQ(shopReceiptEpos(c.shop), c.expected) << c.name;
}

TEST(OrderReceiptEpos, ordersOwnFiscalDataComesFirst) {
    // With a non-fiscal shop, a fiscal result can come only from the order.
    const auto nonFiscalShop = shopWith(std::vector{fixtures::cashBox("a", Status::inactive, Status::inactive)});
    auto order = [](std::optional<QString> qr, std::optional<double> epos, std::optional<double> webkassa) {
        OrderEntity o;
        // Without a QR value the whole block stays absent; an empty string still creates it, with
        // an empty link.
        if (qr) o.eposInfo = EposInfoEntity{qr, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        o.eposLogQty = epos;
        o.webkassaLogQty = webkassa;
        return o;
    };
    struct Case {
        const char* name;
        std::optional<ShopEntity> shop;
        OrderEntity order;
        ReceiptEpos expected;
    };
    // A log quantity of 0 counts as no log, and either log alone suffices.
    const Case cases[] = {
        {"QR link", nonFiscalShop, order(QString("https://qr"), 0.0, 0.0), ReceiptEpos::fiscal},
        {"fiscal-module log", nonFiscalShop, order(std::nullopt, 1.0, std::nullopt), ReceiptEpos::fiscal},
        {"web fiscal log", nonFiscalShop, order(std::nullopt, std::nullopt, 2.0), ReceiptEpos::fiscal},
        {"empty QR and no logs: shop decides", nonFiscalShop, order(QString(""), 0.0, 0.0), ReceiptEpos::nonFiscal},
        {"nothing and no shop", std::nullopt, order(std::nullopt, std::nullopt, std::nullopt), ReceiptEpos::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(orderReceiptEpos(c.shop, c.order), c.expected) << c.name;
}

TEST(ChequeLogoImagePlacement, boxHeightDefaultsAndClamps) {
    struct Case {
        std::optional<Num> containerHeight;
        double expected;
    };
    // Absent, zero and negative heights take the default 144; others are held within 72 to 288, so
    // 50 becomes 72, 300 becomes 288 and 72.5 stays.
    const Case cases[] = {{std::nullopt, 144}, {Num(-5), 144}, {Num(0), 144}, {Num(50), 72},
                          {Num(200), 200},     {Num(300), 288}, {Num(72.5), 72.5}};
    for (const auto& c : cases) {
        ChequeLogoImageEntity image;
        image.containerHeight = c.containerHeight;
        EXPECT_EQ(ChequeLogoImagePlacement(image).boxHeight(), c.expected) << show(c.containerHeight);
    }
}

TEST(ChequeLogoImagePlacement, placementNeedsWidthAndHeight) {
    ChequeLogoImageEntity image;
    image.width = Num(100);
    EXPECT_FALSE(ChequeLogoImagePlacement(image).hasPlacement());
    // The same image is changed step by step: width alone, then a height with zero width, then
    // both positive. Only the last counts as placed.
    image.width = Num(0);
    image.height = Num(40);
    EXPECT_FALSE(ChequeLogoImagePlacement(image).hasPlacement());
    image.width = Num(100.5);
    EXPECT_TRUE(ChequeLogoImagePlacement(image).hasPlacement());
    EXPECT_EQ(ChequeLogoImagePlacement(image).imageWidth(), 100.5);
    // No x was set, so it reads as 0.
    EXPECT_EQ(ChequeLogoImagePlacement(image).imageX(), 0);
}

}  // namespace
