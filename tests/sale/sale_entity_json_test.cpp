/*
 * Checks how sale products, order lines, sellers and loyalty programmes are read from and written
 * to JSON. Hand-written JSON pins the reading rules: fallback keys, number conversion, defaults
 * and refused types. Filled entities are written, read back and compared as a whole, so a value
 * that changes on the way makes the comparison fail.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/utils/ordered_json.h"
#include "features/till/domain/sale_entity_json.h"
#include "core/record/json_codec.h"

using namespace marvo;
using Json = nlohmann::ordered_json;

namespace {

TEST(SaleEntityJson, productReadsEarlierForms) {
    struct Case {
        const char* name;
        Json json;
        std::function<void(const SaleProductEntity&)> check;
    };
    // The reader settles both key and number kind: isScalable false beats is_scalable true, 12.7
    // is cut to 12 and not rounded to 13, and the integer 100 arrives as a real, so isInt() must
    // be false.
    const Case cases[] = {
        {"old scale key", {{"is_scalable", true}}, [](const SaleProductEntity& p) { EXPECT_EQ(p.isScalable, true); }},
        {"new key wins", {{"isScalable", false}, {"is_scalable", true}}, [](const SaleProductEntity& p) { EXPECT_EQ(p.isScalable, false); }},
        {"real PLU keeps its integer part", {{"scalePlu", 12.7}}, [](const SaleProductEntity& p) { EXPECT_EQ(p.scalePlu, 12); }},
        {"integer price reads as a real", {{"retailPrice", 100}}, [](const SaleProductEntity& p) {
             ASSERT_TRUE(p.retailPrice);
             EXPECT_FALSE(p.retailPrice->isInt());
             EXPECT_EQ(p.retailPrice, Num(100.0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(saleProductFromJson(c.json));
    }
    // JSON types are not converted into each other: the text "100" is no price, and the number 1
    // does not count as true.
    EXPECT_THROW((void)saleProductFromJson({{"retailPrice", "100"}}), JsonDecodeError);
    EXPECT_THROW((void)saleProductFromJson({{"isMarked", 1}}), JsonDecodeError);
}

TEST(SaleEntityJson, lineRoundTripAndDefaults) {
    // Missing keys give false and 0 here. The integer 2 stays an integer, unlike retailPrice,
    // which turns into a real.
    const auto bare = saleOrderItemFromJson({{"measurementValue", 2}});
    EXPECT_EQ(bare.isGiftCard, false);
    EXPECT_EQ(bare.freePriceValue, Num(0));
    EXPECT_TRUE(bare.measurementValue->isInt());

    SaleOrderItemEntity line;
    line.id = QStringLiteral("L1");
    line.productId = QStringLiteral("P1");
    line.measurementValue = Num(1.5);
    line.price = Num(100);
    line.product = SaleProductEntity{.id = QStringLiteral("P1"), .retailPrice = Num(100.0), .isScalable = true, .scalePlu = 3};
    line.seller = SaleSellerEntity{QStringLiteral("S"), QStringLiteral("Oleg"), std::nullopt, QStringLiteral("Oleg")};
    line.markingCodes = std::vector<QString>{QStringLiteral("c1"), QStringLiteral("c2")};
    line.freePriceValue = Num(0);
    const Json written = saleOrderItemToJson(line);
    EXPECT_EQ(written.begin().key(), "id");
    // An unset optional is written as an explicit null. contains() has to come first, since
    // operator[] on a const Json must not be given a missing key.
    EXPECT_TRUE(written.contains("enteredSum") && written["enteredSum"].is_null());
    EXPECT_EQ(saleOrderItemFromJson(written), line);
    EXPECT_EQ(saleSellerFromJson(saleSellerToJson(*line.seller)), *line.seller);
}

TEST(SaleEntityJson, loyaltyProgramForm) {
    LoyaltyProgramEntity programme;
    programme.cashbackPaymentPercent = Num(2.5);
    programme.loyaltyProgramType = QStringLiteral("discount");
    programme.loyaltyProgramLevels = std::vector<LoyaltyProgramLevelEntity>{{QStringLiteral("gold"), Num(7)}};
    const Json written = loyaltyProgramToJson(programme);
    // Compared as text, so key order and number form count too: 7 must not become 7.0.
    EXPECT_EQ(written.dump(),
              R"({"cashbackPaymentPercent":2.5,"loyaltyProgramLevels":[{"id":"gold","discount":7}],"loyaltyProgramType":"discount"})");
    EXPECT_EQ(loyaltyProgramFromJson(written), programme);
    EXPECT_EQ(loyaltyProgramToJson(LoyaltyProgramEntity{}).dump(),
              R"({"cashbackPaymentPercent":null,"loyaltyProgramLevels":null,"loyaltyProgramType":null})");
    // Levels that are no array of objects are left out; a wrong type elsewhere fails.
    EXPECT_FALSE(loyaltyProgramFromJson({{"loyaltyProgramLevels", {1, 2}}}).loyaltyProgramLevels);
    EXPECT_THROW((void)loyaltyProgramFromJson({{"cashbackPaymentPercent", "5"}}), JsonDecodeError);
}

}  // namespace
