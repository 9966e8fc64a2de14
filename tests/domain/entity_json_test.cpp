/*
 * Checks how domain entities are written to JSON and read back: the keys and their order, the
 * values after a round trip, the defaults for missing input and the path reported for a wrong
 * type. A typed suite runs the same three tests for seven entity types, taking the sample value
 * and key list from each type's JsonForm specialisation. Plain tests then cover rules of single
 * types, and two table-driven ones cover status numbers and error paths. To add an entity to the
 * typed suite, specialise JsonForm and extend JsonEntities; one without the other either fails to
 * compile or is not run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "core/utils/ordered_json.h"
#include "domain/entity_fixtures.h"
#include "shared/domain/record_json.h"

using namespace marvo;
using nlohmann::ordered_json;

namespace {

// ordered_json iterates in insertion order; plain nlohmann::json would sort the keys and make the
// order checks meaningless. Expects an object: key() throws for the elements of a list, while null
// gives an empty result.
std::vector<std::string> keysOf(const ordered_json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// One entity type with a JSON form: its rich fixture and the keys its form must write, in order.
template <class T>
struct JsonForm;

template <>
struct JsonForm<ShopEntity> {
    // The hours are cleared because they would be lost on writing, and the comparison after
    // reading back would fail.
    static ShopEntity rich() {
        auto shop = fixtures::richShop();
        shop.workingHours.reset();
        return shop;
    }
    // Compared as a whole, order included, so adding, removing or moving a key in toJson() needs
    // the same change here.
    static inline const std::vector<std::string> keys{
        "id",       "companyId",        "name",      "chequeId", "quadrature",     "phoneNumbers",   "facebook",
        "instagram", "telegram",        "website",   "hasUniqueDetails", "legalName", "address",        "legalCountryId",
        "postcode", "cashBoxes",        "cashBoxesCount", "color", "nds",           "inn",            "companyInn"};
};
template <>
struct JsonForm<ShopCashBoxEntity> {
    // Both statuses are active here; differing ones are covered by the shop fixture and by
    // ShopCashBoxStatusJson.
    static ShopCashBoxEntity rich() { return fixtures::cashBox("cb-1", Status::active, Status::active); }
    static inline const std::vector<std::string> keys{"id", "name", "isActive", "ePos", "webKassa"};
};
template <>
struct JsonForm<CashboxEntity> {
    static CashboxEntity rich() { return fixtures::richCashbox(); }
    static inline const std::vector<std::string> keys{"id", "companyId", "shopId", "name", "chequeId", "ePos"};
};
template <>
struct JsonForm<UserEntity> {
    static UserEntity rich() { return fixtures::richUser(); }
    static inline const std::vector<std::string> keys{"id",           "name",          "firstName", "lastName",
                                                      "phoneNumber",  "currentCashboxId", "currentShopId",
                                                      "companyId",    "shopName",      "imageUrl",  "shops"};
};
template <>
struct JsonForm<CustomerEntity> {
    static CustomerEntity rich() { return fixtures::richCustomer(); }
    static inline const std::vector<std::string> keys{"id",      "firstName",             "lastName",      "phoneNumbers",
                                                      "balance", "loyaltyProgramLevelId", "purchaseAmount"};
};
template <>
struct JsonForm<PaymentTypeEntity> {
    static PaymentTypeEntity rich() { return fixtures::richPaymentType(); }
    static inline const std::vector<std::string> keys{
        "id",      "companyId",     "paymentTypeId", "token",      "name",        "isEditable",            "isCashPaymentType",
        "returnedAmount", "balance", "initialAmount", "giftCardId", "isRemovable", "dontShowInMakePayment", "isActive"};
};
template <>
struct JsonForm<CustomFieldEntity> {
    static CustomFieldEntity rich() { return fixtures::richCustomField(); }
    static inline const std::vector<std::string> keys{"customFieldName", "customFieldSystemName", "customFieldId",
                                                      "customFieldValue"};
};

template <class T>
class EntityJsonForm : public ::testing::Test {};

using JsonEntities = ::testing::Types<ShopEntity, ShopCashBoxEntity, CashboxEntity, UserEntity, CustomerEntity,
                                      PaymentTypeEntity, CustomFieldEntity>;
// GoogleTest names the typed runs EntityJsonForm/0 to EntityJsonForm/6. The plain TESTs below form
// a separate suite called EntityJsonForm, so a filter on "EntityJsonForm.*" selects just those.
TYPED_TEST_SUITE(EntityJsonForm, JsonEntities);

TYPED_TEST(EntityJsonForm, richValueWritesEveryKeyInOrderAndReadsBackEqual) {
    const TypeParam rich = JsonForm<TypeParam>::rich();
    const ordered_json json = rich.toJson();
    EXPECT_EQ(keysOf(json), JsonForm<TypeParam>::keys);
    // Through text as well, so that integer-vs-real survives serialisation.
    const TypeParam back = TypeParam::fromJson(ordered_json::parse(json.dump()));
    EXPECT_EQ(back, rich) << toString(back).toStdString();
    // Equality alone would not reveal a hash or a text form that depends on something the
    // comparison ignores.
    EXPECT_EQ(hashOf(back), hashOf(rich));
    EXPECT_EQ(toString(back), toString(rich));
}

TYPED_TEST(EntityJsonForm, emptyValueWritesEveryKeyAndReadsBackEqual) {
    const TypeParam empty{};
    const ordered_json json = empty.toJson();
    EXPECT_EQ(keysOf(json), JsonForm<TypeParam>::keys) << "an absent field must still be written";
    // Absence has two spellings, a key holding null and no key at all; this line and the next
    // require both to read as the default value.
    EXPECT_EQ(TypeParam::fromJson(json), empty);
    EXPECT_EQ(TypeParam::fromJson(ordered_json::object()), empty) << "missing keys must read as absent";
}

TYPED_TEST(EntityJsonForm, nonObjectIsATypeErrorAtTheTop) {
    // If nothing is thrown, FAIL() ends the test. An exception of another type is not caught here
    // and also fails it.
    try {
        TypeParam::fromJson(ordered_json::array());
        FAIL() << "a list was accepted as an entity";
    } catch (const JsonDecodeError& e) {
        // The path is empty because the error lies in the root value, before any key or index has
        // been entered.
        EXPECT_EQ(e.path(), "");
    }
}

TEST(EntityJsonForm, absentOptionalPartsAreWrittenAsNull) {
    const auto json = ShopEntity{}.toJson();
    // An empty object would pass this loop unnoticed; emptyValueWritesEveryKeyAndReadsBackEqual is
    // what proves the keys are there.
    for (auto it = json.begin(); it != json.end(); ++it) EXPECT_TRUE(it.value().is_null()) << it.key();
}

TEST(EntityJsonForm, keepsIntegerAndRealApart) {
    auto shop = ShopEntity{};
    // 12 and 12.0 are the same number, so the test looks at the text and at isInt() instead of
    // comparing values.
    shop.quadrature = Num(12);
    shop.cashBoxesCount = Num(12.0);
    const auto text = shop.toJson().dump();
    // The comma belongs to the search: without it "12" would also match "12.0". It also means that
    // neither key may be the last one in the object.
    EXPECT_NE(text.find("\"quadrature\":12,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"cashBoxesCount\":12.0,"), std::string::npos) << text;
    const auto back = ShopEntity::fromJson(ordered_json::parse(text));
    EXPECT_TRUE(back.quadrature->isInt());
    EXPECT_FALSE(back.cashBoxesCount->isInt());
}

TEST(EntityJsonForm, shopLosesOnlyItsWorkingHours) {
    const auto shop = fixtures::richShop();
    auto back = ShopEntity::fromJson(shop.toJson());
    EXPECT_FALSE(back.workingHours.has_value());
    // Once the hours are put back the shops must be equal, which proves that nothing else was
    // lost.
    back.workingHours = shop.workingHours;
    EXPECT_EQ(back, shop);
}

TEST(EntityJsonForm, customerLosesItsDateOfBirthAndIgnoresUnreadKeys) {
    auto customer = fixtures::richCustomer();
    // Set here because the fixture leaves it empty; otherwise its absence from the JSON would
    // prove nothing.
    customer.dateOfBirth = "1990-01-01";
    auto json = customer.toJson();
    EXPECT_FALSE(json.contains("dateOfBirth"));
    json["dateOfBirth"] = 5;  // not part of the form: never read, so never a type error
    const auto back = CustomerEntity::fromJson(json);
    EXPECT_FALSE(back.dateOfBirth.has_value());
    customer.dateOfBirth.reset();
    EXPECT_EQ(back, customer);
}

// A shop's form leaves its hours out, so the typed suite never reaches this form and it is tested
// directly.
TEST(EntityJsonForm, workingHourWritesItsSixKeys) {
    const auto json = fixtures::richShop().workingHours->front().toJson();
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"id", "shopId", "weekDay", "startTime", "endTime", "isActive"}));
    EXPECT_EQ(json["weekDay"], 3);
}

TEST(EntityJsonForm, userDefaultsWhenKeysAreMissing) {
    const auto user = UserEntity::fromJson(ordered_json{{"id", "u"}});
    // currentCashboxId is plain text and falls back to empty when its key is missing or null,
    // while the optional name stays absent.
    EXPECT_EQ(user.currentCashboxId, QString(""));
    EXPECT_TRUE(user.shops.empty());
    EXPECT_FALSE(user.name.has_value());
    EXPECT_EQ(UserEntity::fromJson(ordered_json{{"currentCashboxId", nullptr}}).currentCashboxId, QString(""));
}

TEST(EntityJsonForm, paymentTypeAmountsDefaultToZeroAndGiftCardIsCutToAnInteger) {
    const auto p = PaymentTypeEntity::fromJson(ordered_json{{"id", "pt"}, {"giftCardId", 3.9}});
    EXPECT_EQ(p.balance, Num(0));
    EXPECT_EQ(p.initialAmount, Num(0));
    // The fraction is cut towards zero: 3.9 gives 3, where rounding would give 4, and -2.5 below
    // gives -2, where rounding down would give -3.
    EXPECT_EQ(p.giftCardId, 3);
    EXPECT_EQ(PaymentTypeEntity::fromJson(ordered_json{{"giftCardId", -2.5}}).giftCardId, -2);
    EXPECT_FALSE(PaymentTypeEntity::fromJson(ordered_json::object()).giftCardId.has_value());
}

TEST(EntityJsonForm, customFieldWithOnlyANameWritesFourKeys) {
    const auto f = CustomFieldEntity::fromJson(ordered_json{{"customFieldName", "Colour"}});
    EXPECT_EQ(f.customFieldName, QString("Colour"));
    EXPECT_FALSE(f.customFieldId.has_value());
    EXPECT_EQ(f.toJson().dump(),
              R"({"customFieldName":"Colour","customFieldSystemName":null,"customFieldId":null,"customFieldValue":null})");
}

// Reading a status is lenient: anything but a number equal to 1 means inactive, and text or a flag
// raises no error. CashboxEntity differs, as the error table below expects its ePos to reject the
// text "1".
TEST(ShopCashBoxStatusJson, onlyTheNumberOneIsActive) {
    struct Case {
        const char* name;
        ordered_json ePos;
        Status expected;
    };
    const Case cases[] = {
        {"integer 1", 1, Status::active},
        {"real 1.0", 1.0, Status::active},
        {"integer 0", 0, Status::inactive},
        {"integer 2", 2, Status::inactive},
        {"text \"1\"", "1", Status::inactive},
        {"true", true, Status::inactive},
        {"null", nullptr, Status::inactive},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShopCashBoxEntity::fromJson(ordered_json{{"ePos", c.ePos}}).ePos, c.expected) << c.name;
    }
    EXPECT_EQ(ShopCashBoxEntity::fromJson(ordered_json::object()).webKassa, Status::inactive) << "missing key";
    // Writing uses the integers 1 and 0, so a value that was read as 2 or null would be written
    // back as 0.
    const auto written = fixtures::cashBox("c", Status::active, Status::inactive).toJson();
    EXPECT_EQ(written["ePos"], 1);
    EXPECT_EQ(written["webKassa"], 0);
}

TEST(EntityJsonTypeErrors, nameTheOffendingKey) {
    struct Case {
        const char* name;
        // std::function lets readers of different entity types share one table. Their results are
        // dropped, since only the exception matters.
        std::function<void(const ordered_json&)> read;
        ordered_json json;
        // The full path to the bad value, with list positions counted from zero: in {"a", 5} the 5
        // is phoneNumbers[1].
        std::string key;
    };
    const auto shop = [](const ordered_json& j) { ShopEntity::fromJson(j); };
    const auto user = [](const ordered_json& j) { UserEntity::fromJson(j); };
    const auto payment = [](const ordered_json& j) { PaymentTypeEntity::fromJson(j); };
    const auto customer = [](const ordered_json& j) { CustomerEntity::fromJson(j); };
    const auto cashbox = [](const ordered_json& j) { CashboxEntity::fromJson(j); };
    const auto customField = [](const ordered_json& j) { CustomFieldEntity::fromJson(j); };
    // Brace depth decides the JSON shape. {{"name", 1}} is an object, because its item is a pair
    // starting with text; one more pair of braces makes a list holding that object, hence the path
    // cashBoxes[0].name. {"a", 5} is a plain list, since its items are not pairs.
    const Case cases[] = {
        {"number for text", shop, {{"name", 5}}, "name"},
        {"text for number", shop, {{"quadrature", "12"}}, "quadrature"},
        {"number for flag", shop, {{"hasUniqueDetails", 1}}, "hasUniqueDetails"},
        {"text for list", shop, {{"phoneNumbers", "+998"}}, "phoneNumbers"},
        {"number inside text list", shop, {{"phoneNumbers", {"a", 5}}}, "phoneNumbers[1]"},
        {"text for nested object", shop, {{"cashBoxes", {"cb"}}}, "cashBoxes[0]"},
        {"wrong type deep inside", shop, {{"cashBoxes", {{{"name", 1}}}}}, "cashBoxes[0].name"},
        {"object for required text", user, {{"currentCashboxId", {{"a", 1}}}}, "currentCashboxId"},
        {"nested shop field", user, {{"shops", {{{"id", true}}}}}, "shops[0].id"},
        {"text for required amount", payment, {{"balance", "10"}}, "balance"},
        {"text for gift card", payment, {{"giftCardId", "7"}}, "giftCardId"},
        {"integer beyond range", payment, {{"giftCardId", std::numeric_limits<std::uint64_t>::max()}}, "giftCardId"},
        {"list for number", customer, {{"balance", ordered_json::array()}}, "balance"},
        {"text for fiscal field", cashbox, {{"ePos", "1"}}, "ePos"},
        {"number for custom value", customField, {{"customFieldValue", 3}}, "customFieldValue"},
    };
    for (const auto& c : cases) {
        try {
            c.read(c.json);
            // Unlike FAIL(), ADD_FAILURE() does not return, so one bad case leaves the rest of the
            // table running.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.path(), c.key) << c.name;
            // The message must contain the path as well, so that a log with just what() still
            // tells which field was wrong.
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

}  // namespace
