/*
 * Follows a scanned code from its raw text to a product. The first three tests are plain tables
 * over strings: they call belongsToProduct, markingCodeOfScan, sameMarkingCode and
 * indexOfMarkingCode and need no database. The two Lookup tests store products through SaleFixture
 * and then query a SaleProductLookup over the same database and storage. In the stock test the
 * order of steps matters, because a setting and an order line written midway change what the next
 * search answers. Table rows carry a name or their scanned digits into the failure text, since one
 * test body runs many rows.
 */
#include <gtest/gtest.h>

#include "shared/data/sale_helpers.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/domain/marking_code_text.h"
#include "features/till/domain/return_marking_code_validator.h"
#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// "01" + GTIN + "21" + serial, padded with serial characters to `length`.
QString markingCode(const QString& gtin, int length, QChar fill = QLatin1Char('x')) {
    // The fixed part takes 2 + 14 + 2 = 18 characters with a 14-character GTIN, so length 31
    // leaves 13 for the serial and length 83 leaves 65. A length below 18 adds nothing and returns
    // the fixed part whole.
    QString code = QStringLiteral("01") + gtin + QStringLiteral("21");
    while (code.size() < length) code += fill;
    return code;
}

// The 13-digit barcode 4600000000017 is expected to match the GTIN 04600000000017, which is the
// same number with one leading zero, and a 14-digit barcode matches as it stands. Fifteen digits
// are refused although the extra one is just another zero, so a purely numeric comparison would
// not do. An empty or absent barcode belongs to no code.
TEST(ReturnMarkingCodeValidator, belongsToProduct) {
    const QString gtin = QStringLiteral("04600000000017");
    const std::optional<QString> ean13 = QStringLiteral("4600000000017");
    struct Case {
        const char* name;
        QString code;
        std::optional<QString> barcode;
        bool expected;
    };
    // The rows with a misplaced part keep an accepted length, so length cannot be what refuses
    // them: with 21 moved by one place the code is 2 + 14 + 3 + 12 = 31, and the 02 row swaps two
    // characters for two. The literals are split after \x1D because a hex escape takes in all hex
    // digits that follow, so it would swallow the 93 of the next field.
    const Case cases[] = {
        {"length 31", markingCode(gtin, 31), ean13, true},
        {"length 35", markingCode(gtin, 35), ean13, true},
        {"length 37", markingCode(gtin, 37), ean13, true},
        {"length 83", markingCode(gtin, 83), ean13, true},
        {"length 30", markingCode(gtin, 30), ean13, false},
        {"length 32", markingCode(gtin, 32), ean13, false},
        {"length 36", markingCode(gtin, 36), ean13, false},
        {"14-digit barcode equal to the GTIN", markingCode(gtin, 31), gtin, true},
        {"another product's barcode", markingCode(gtin, 31), QStringLiteral("4600000000024"), false},
        {"15-digit barcode", markingCode(gtin, 31), QStringLiteral("004600000000017"), false},
        {"empty barcode", markingCode(gtin, 31), QString(), false},
        {"no barcode", markingCode(gtin, 31), std::nullopt, false},
        {"barcode with letters", markingCode(gtin, 31), QStringLiteral("46000000000A7"), false},
        {"no 01 at the start", QStringLiteral("02") + markingCode(gtin, 31).mid(2), ean13, false},
        {"21 one place later", QStringLiteral("01") + gtin + QStringLiteral("x21") + QString(12, QLatin1Char('x')), ean13, false},
        {"GTIN with a letter", markingCode(QStringLiteral("0460000000001A"), 31), ean13, false},
        {"allowed punctuation in the serial", markingCode(gtin, 31, QChar(0x201D)), ean13, true},
        {"an apostrophe in the serial", markingCode(gtin, 31, QLatin1Char('\'')), ean13, true},
        {"as a scanner sends it: identifier, separator, then a field",
         QStringLiteral("]d2") + markingCode(gtin, 31) + QStringLiteral("\x1D" "93AbCd"), ean13, true},
        // A code that keeps its field boundaries says where a serial or a lot of any length ends.
        {"a six-character serial, then the key", QStringLiteral("01") + gtin + QStringLiteral("21ABC123\x1D" "93Ab1C"), ean13, true},
        {"a lot, then the serial", QStringLiteral("]d2\x1D" "01") + gtin + QStringLiteral("10LOT42\x1D" "21SER123"), ean13, true},
        {"the separator typed as its picture", QStringLiteral("01") + gtin + QStringLiteral("21ABC123\u241D" "93Ab1C"), ean13, true},
        {"fields but no serial", QStringLiteral("01") + gtin + QStringLiteral("10LOT42\x1D" "93Ab1C"), ean13, false},
        {"fields of another product", QStringLiteral("01") + gtin + QStringLiteral("21ABC123\x1D" "93Ab1C"),
         QStringLiteral("4600000000024"), false},
        // Without them only the known forms' lengths tell the fields apart.
        {"a six-character serial without the separator", QStringLiteral("01") + gtin + QStringLiteral("21ABC12393Ab1C"), ean13,
         false},
        {"character outside the set", markingCode(gtin, 31, QLatin1Char('#')), ean13, false},
        {"Cyrillic letter", markingCode(gtin, 31, QChar(0x0416)), ean13, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReturnMarkingCodeValidator::belongsToProduct(c.code, c.barcode), c.expected) << c.name;
}

// What scanners send for one code, and the one form it is kept in: without what the scanner adds,
// with a group separator (GS) after each field of variable length.
TEST(MarkingCodeText, aScanIsKeptWithItsFieldBoundaries) {
    const QString gs(kMarkingFieldSeparator);
    // The field that comes last has no separator after it in the kept form, even when its length
    // is variable: lotFirst has one after the lot and none after the serial.
    const QString code = QStringLiteral("0104600000000017") + QStringLiteral("21ABC123") + gs + QStringLiteral("93Ab1C");
    const QString lotFirst = QStringLiteral("0104600000000017") + QStringLiteral("10LOT42") + gs + QStringLiteral("21SER'123");
    struct Case {
        const char* name;
        QString sent;
        QString kept;
    };
    // Additions can stack: with ]Q3 and then a separator, both have to come off the front. A
    // separator at the very end goes too, while the one between two fields stays. The last row has
    // a 13-character serial with nothing after it, so its kept form has no separator at all.
    const Case cases[] = {
        {"the code itself", code, code},
        {"a GS1 DataMatrix's identifier", QStringLiteral("]d2") + code, code},
        {"a GS1-128 identifier", QStringLiteral("]C1") + code, code},
        {"a GS1 QR code's identifier and the leading FNC1", QStringLiteral("]Q3") + gs + code, code},
        {"the leading FNC1", gs + code, code},
        {"the separator typed as its picture", QStringLiteral("0104600000000017" "21ABC123\u241D" "93Ab1C"), code},
        {"a separator after the last field", QStringLiteral("]d2") + code + gs, code},
        {"a lot before the serial, an apostrophe in it", QStringLiteral("]d2") + gs + lotFirst, lotFirst},
        {"a code without variable fields", QStringLiteral("]d2\x1D" "0104600000000017215abcdefghijkl"),
         QStringLiteral("0104600000000017215abcdefghijkl")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markingCodeOfScan(c.sent), c.kept) << c.name;
        // The raw scan is compared here, not the normalised one, so sameMarkingCode has to cope
        // with identifiers and outer separators itself.
        EXPECT_TRUE(sameMarkingCode(c.sent, c.kept)) << c.name;
    }
}

TEST(MarkingCodeText, codesAreTheSameOnlyWithTheSameFields) {
    const QString gs(kMarkingFieldSeparator);
    const QString gtin = QStringLiteral("0104600000000017");
    struct Case {
        const char* name;
        QString a, b;
        bool same;
    };
    // In the first two rows both sides hold the same characters once the separators are taken out;
    // for the serial pair that is 21ABC12393Ab1C after the GTIN. Comparing the text without
    // separators would call them equal, so the place of the boundary has to count when both sides
    // have one.
    const Case cases[] = {
        {"the serial ends one place later", gtin + QStringLiteral("21ABC123") + gs + QStringLiteral("93Ab1C"),
         gtin + QStringLiteral("21ABC1239") + gs + QStringLiteral("3Ab1C"), false},
        {"the lot ends one place later", gtin + QStringLiteral("10LOT42") + gs + QStringLiteral("21SER123"),
         gtin + QStringLiteral("10LOT422") + gs + QStringLiteral("1SER123"), false},
        {"one scanned with its identifier and FNC1", QStringLiteral("]d2") + gs + gtin + QStringLiteral("21ABC123") + gs +
                                                         QStringLiteral("93Ab1C"),
         gtin + QStringLiteral("21ABC123") + gs + QStringLiteral("93Ab1C"), true},
        // A code stored without separators, before they were kept, or from a scanner that sends none.
        {"as stored without separators", gtin + QStringLiteral("21ABC12393Ab1C"),
         gtin + QStringLiteral("21ABC123") + gs + QStringLiteral("93Ab1C"), true},
        {"another serial", gtin + QStringLiteral("21ABC124") + gs + QStringLiteral("93Ab1C"),
         gtin + QStringLiteral("21ABC123") + gs + QStringLiteral("93Ab1C"), false},
    };
    // Both orders are checked because the form with separators and the form without may stand on
    // either side.
    for (const auto& c : cases) {
        EXPECT_EQ(sameMarkingCode(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(sameMarkingCode(c.b, c.a), c.same) << c.name;
    }
    // Its very form first: a scan that names one of two stored codes is not taken for the other.
    const QStringList stored{gtin + QStringLiteral("21ABC12393Ab1C"), gtin + QStringLiteral("21ABC123") + gs + QStringLiteral("93Ab1C")};
    // Both stored entries count as the same code, as the row without separators above shows, so
    // taking the first match would answer 0 here. The scanned identifier has to be ignored before
    // the exact form can be found at index 1.
    EXPECT_EQ(indexOfMarkingCode(stored, QStringLiteral("]d2") + stored.at(1)), 1);
    EXPECT_EQ(indexOfMarkingCode(stored, stored.at(0)), 0);
}

// The bases are constructed before the member, so t.db and storage exist by the time lookup is
// initialised from them.
struct Lookup : ::testing::Test, SaleFixture {
    SaleProductLookup lookup{*t.db, *storage};
};

TEST_F(Lookup, stockRuleAndTheOrdersLastLine) {
    addProduct(saleProduct(QStringLiteral("P1"), 100, 0));
    auto elsewhere = saleProduct(QStringLiteral("P2"), 100, 0);
    // P2 keeps its zero stock in S1 and gains 5 in S2. A lookup that summed stock over shops would
    // wrongly list it for S1.
    addProduct(ProductSnapshot(elsewhere.product(), {},
                               {elsewhere.shopStocks()[0],
                                ProductShopStockTableData{.productId = QStringLiteral("P2"),
                                                          .shopId = QStringLiteral("S2"),
                                                          .totalActiveMeasurementValue = 5.0}},
                               elsewhere.shopPrices()));
    // P3 has no stock either, but its set type keeps it listed, with a total of 0.
    addProduct(saleProduct(QStringLiteral("P3"), 10, 0, QStringLiteral("S1"), QString::fromLatin1(kSetProductTypeId)));
    const QString order = newOrder();
    for (const auto* id : {"P1", "P2"}) {
        auto r = runSync(lookup.searchByBarcode(QStringLiteral("bc-") + QString::fromLatin1(id), order, QStringLiteral("S1")));
        EXPECT_TRUE(r.products.empty()) << id;  // out of stock here, stock elsewhere does not count
        // The item is present although the product list is empty, so the two parts of the result
        // have to be tested separately.
        ASSERT_TRUE(r.item);
    }
    auto set = runSync(lookup.searchByBarcode(QStringLiteral("BC-P3"), order, QStringLiteral("S1")));
    ASSERT_EQ(set.products.size(), 1u);
    EXPECT_EQ(set.products[0].totalActiveMeasurementValue, Num(0));
    EXPECT_EQ(set.item->productId, QStringLiteral("P3"));
    // The order has no line for P3 yet, and its quantity reads 0.
    EXPECT_EQ(set.item->measurementValue, Num(0));

    // P1 still has no stock, but with negative balances allowed it is now listed. The four pieces
    // have to be added before the search, which reports them as the item's quantity.
    runSync(storage->setAllowNegativeBalance(true));
    AddItemRequest add;
    add.orderId = order;
    add.productId = QStringLiteral("P1");
    add.quantity = 4;
    add.allowNegativeBalance = true;
    runSync(client->addItem(add));
    auto found = runSync(lookup.searchByBarcode(QStringLiteral("BC-P1"), order, QStringLiteral("S1")));
    ASSERT_EQ(found.products.size(), 1u);
    EXPECT_EQ(found.item->measurementValue, Num(4));
    EXPECT_EQ(found.item->price, Num(100));

    EXPECT_EQ(runSync(lookup.searchByBarcode(QStringLiteral("nothing"), order, QStringLiteral("S1"))), BarcodeSearchResult{});
    // P1 was just found by this same barcode, so the empty answer shows that a main barcode does
    // not match in the search by additional barcodes.
    EXPECT_EQ(runSync(lookup.searchByAdditionalBarcode(QStringLiteral("BC-P1"), order, QStringLiteral("S1"))),
              BarcodeSearchResult{});
}

TEST_F(Lookup, scaleBarcodeToWeighedProduct) {
    // The snapshots get no stock rows, and W1 and W3 are still expected to be found by their scale
    // codes.
    auto weighed = [](const QString& id, qint64 code, std::vector<ProductShopPriceTableData> prices) {
        ProductTableData row;
        row.id = id;
        row.name = id;
        row.isScalable = true;
        row.scaleCode = code;
        return ProductSnapshot(row, {}, {}, std::move(prices));
    };
    addProduct(weighed(QStringLiteral("W1"), 42,
                       {ProductShopPriceTableData{.productId = QStringLiteral("W1"), .shopId = QStringLiteral("S1"), .retailPrice = 50.0}}));
    addProduct(weighed(QStringLiteral("W2"), 43,
                       {ProductShopPriceTableData{.productId = QStringLiteral("W2"), .shopId = QStringLiteral("S9"), .retailPrice = 50.0}}));
    addProduct(weighed(QStringLiteral("W3"), 44, {}));
    const QString order = newOrder();
    struct Case {
        const char* scanned;
        const char* product;  // nullptr: nothing found
        double quantity;
    };
    // 2000042012342 gives scale code 42 and 01234 as 1.234; with 21 in front, 00007 is the whole
    // number 7. The last digit is the EAN-13 check digit: the first twelve digits sum to 8 + 3 *
    // 10 = 38, so 2 completes the ten and 3 is wrong. The other rows have valid check digits, so
    // their outcome depends on the products and their prices.
    const Case cases[] = {
        {"2000042012342", "W1", 1.234},
        {"2100042000070", "W1", 7},
        {"2000042012343", nullptr, 0},  // wrong check digit: not a scale barcode at all
        {"2000043012341", nullptr, 0},  // price row only for another shop
        {"2000044012340", "W3", 1.234},   // no price rows at all: found without prices
        {"2000045012349", nullptr, 0},  // no product with that code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scanned);
        const auto info = SaleHelpers::getScaleInfosFromScaleBarcode(QString::fromLatin1(c.scanned));
        BarcodeSearchResult r;
        // For a code that is not a scale barcode the search is skipped and r stays empty, which is
        // what a nullptr row expects. The quantity is a variant, and std::get throws for the
        // alternative it does not hold, so the type is asked first.
        if (info.isScaleBarcode) {
            const double q = std::holds_alternative<double>(info.quantity) ? std::get<double>(info.quantity)
                                                                          : double(std::get<std::int64_t>(info.quantity));
            r = runSync(lookup.searchByScaleCode(order, info.scaleCode, q, QStringLiteral("S1")));
        }
        if (!c.product) {
            EXPECT_TRUE(r.products.empty());
            // Without this the checks below would read the first product of an empty list.
            continue;
        }
        ASSERT_EQ(r.products.size(), 1u);
        EXPECT_EQ(r.products[0].id, QString::fromLatin1(c.product));
        EXPECT_EQ(r.products[0].measurementValue, Num(c.quantity));
        EXPECT_EQ(r.item->productId, QString::fromLatin1(c.product));
    }
}

}  // namespace
