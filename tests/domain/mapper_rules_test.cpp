/*
 * Checks small conversion rules used when stored rows become entities: number kinds, splitting a
 * seller's display name, and the reduced supplier. Each rule is a plain function from input to
 * result, so the cases are tables of inputs and expected values.
 */
#include <gtest/gtest.h>

#include "shared/data/mapper_numbers.h"
#include "shared/data/order_seller_names.h"
#include "shared/data/supplier_table_mapper.h"

using namespace marvo;

namespace {

std::string show(const std::optional<Num>& n) { return n ? n->toString().toStdString() : "none"; }

TEST(MapperNumbers, realsIntegersAndNormalisedNumbers) {
    EXPECT_EQ(asReal(Num(1500)), 1500.0);
    EXPECT_EQ(asReal(std::nullopt), std::nullopt);

    struct IntCase {
        Num value;
        qint64 expected;
    };
    // The fraction is cut toward zero rather than rounded or floored: 3.9 gives 3 and -2.5 gives
    // -2.
    for (const auto& c : {IntCase{Num(3.9), 3}, IntCase{Num(-2.5), -2}, IntCase{Num(7.0), 7}, IntCase{Num(2), 2}}) {
        EXPECT_EQ(asInteger(c.value), c.expected) << c.value.toString().toStdString();
    }
    EXPECT_EQ(asInteger(std::nullopt), std::nullopt);

    struct NormCase {
        std::optional<double> stored;
        const char* shown;
    };
    // A whole real turns into an integer, so 15000.0 shows as 15000 and not 15000.0. 1e21 is whole
    // too but lies beyond the 64-bit range, and keeps its exponent form.
    for (const auto& c : {NormCase{15000.0, "15000"}, NormCase{0.5, "0.5"}, NormCase{12.0, "12"},
                          NormCase{-3.0, "-3"}, NormCase{1e21, "1e+21"}, NormCase{std::nullopt, "none"}}) {
        EXPECT_EQ(show(normalisedNumber(c.stored)), c.shown);
    }
    EXPECT_TRUE(normalisedNumber(15000.0)->isInt());
}

TEST(OrderSellerNames, splitTheDisplayNameOrKeepTheStoredNames) {
    struct Case {
        const char* name;
        std::optional<QString> displayName;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
    };
    // The first and last words are taken and middle ones dropped; a single word serves as both
    // names. An empty display name is treated like an absent one, so the stored names survive.
    const Case cases[] = {
        {"two words", QString("Ali Valiev"), QString("Ali"), QString("Valiev")},
        {"one word", QString("Ali"), QString("Ali"), QString("Ali")},
        {"three words", QString("Ali Vali o'g'li"), QString("Ali"), QString("o'g'li")},
        {"no name keeps the stored names", std::nullopt, QString("Stored"), QString("Names")},
        {"empty name keeps the stored names", QString(""), QString("Stored"), QString("Names")},
    };
    for (const auto& c : cases) {
        SellerEntity stored;
        stored.name = c.displayName;
        stored.firstName = "Stored";
        stored.lastName = "Names";
        stored.roles = std::vector<QString>{"seller"};
        const auto seller = withNamesFromDisplayName(stored);
        EXPECT_EQ(seller.firstName, c.firstName) << c.name;
        EXPECT_EQ(seller.lastName, c.lastName) << c.name;
        EXPECT_EQ(seller.name, c.displayName) << c.name;
        EXPECT_EQ(seller.roles, stored.roles) << c.name;
    }
}

}  // namespace

namespace {

TEST(SupplierTableMapper, keepsOnlyIdAndName) {
    SupplierSnapshot s;
    s.id = "sup-1";
    s.name = "Fresh Farm";
    s.companyId = "co";
    s.balance = 12;
    s.phoneNumbers = {"+998"};
    // The company, balance and phone numbers set above must leave no trace: the expected entity
    // has defaults everywhere but in these two fields.
    EXPECT_EQ(SupplierTableMapper::toEntity(s), (SupplierEntity{.id = "sup-1", .name = "Fresh Farm"}));
}

}  // namespace
