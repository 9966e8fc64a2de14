// Every legacy type, from one table: ids and counts of the Parts, full round trips, absent values,
// read defaults, enum names and keys.

#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <cstring>
#include <map>
#include <set>

#include <string>
#include <tuple>

#include "core/utils/ordered_json.h"
#include "database/legacy/legacy_hash.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/legacy_collections.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace legacy_types_test {
using legacy::Section;
using Kind = LegacyStoreError::Kind;

namespace {

using AllTypes = std::tuple<
    // catalogue
    IsarProduct, CurrencyPrice, IsarProductPromo, ShopPrice, Price, ShopMeasurementValue, MeasurementValue, MeasurementUnit,
    CustomField, SetProduct, ProductSupplierStock, Supplier, ArchivedBy, ProductAttribute, Category, IsarMeasurementUnit,
    IsarProductSku, IsarProductCategory, IsarBrand, IsarSupplier, IsarProductCharacteristic,
    // customers, debts, gift cards, loyalty
    IsarCustomer, Card, Channel, RegisteredShop, IsarClientDebt, CustomerIsar, DebtShop, CreatedDebtBy, ClientDebtIsarTransaction,
    ClientIsarDebtPayment, ClientIsarDebtPaymentType, CustomerDetailIsar, IsarGiftCards, IsarLoyaltyProgram, LoyaltyProgramLevel,
    NewLevelNotification, LoyaltyEntranceNotification,
    // company
    IsarCompanyBookmark, IsarCompany, IsarApplication, IsarUser, Roles, Role, Shops, Shop, IsarCheque, ChequeItem, ChequeOption,
    ChequeLogoImage, IsarShop, CashBox, WorkingHour, IsarCompanyPaymentType, PaymentType, CompanyPaymentType, IsarCashbox,
    PaymentTypes, IsarCompanyCurrency, CurrencyRate, RetailCurrency, SupplyCurrency, IsarUserPermissions, Section, Permission,
    // orders
    IsarOrder, Debt, OrderDetail, OrderCustomer, User, EposInfo, IsarDebtPayment, SkipFieldsValidation, CreatedBy, OrderItem,
    Product, Sellers, Seller, OrderPayment, MarkingCodeInfo>;

// Property counts as the Parts give them.
const std::map<std::string, int> propertyCounts = {
    {"IsarProduct", 56}, {"CurrencyPrice", 8}, {"IsarProductPromo", 6}, {"ShopPrice", 14}, {"Price", 6},
    {"ShopMeasurementValue", 25}, {"MeasurementValue", 3}, {"MeasurementUnit", 6}, {"CustomField", 5}, {"SetProduct", 3},
    {"ProductSupplierStock", 7}, {"Supplier", 3}, {"ArchivedBy", 2}, {"ProductAttribute", 6}, {"Category", 11},
    {"IsarMeasurementUnit", 7}, {"IsarProductSku", 2}, {"IsarProductCategory", 11}, {"IsarBrand", 4}, {"IsarSupplier", 10},
    {"IsarProductCharacteristic", 10}, {"IsarCustomer", 33}, {"Card", 4}, {"Channel", 3}, {"RegisteredShop", 2},
    {"IsarClientDebt", 20}, {"CustomerIsar", 4}, {"DebtShop", 2}, {"CreatedDebtBy", 4}, {"ClientDebtIsarTransaction", 13},
    {"ClientIsarDebtPayment", 3}, {"ClientIsarDebtPaymentType", 3}, {"CustomerDetailIsar", 6}, {"IsarGiftCards", 25},
    {"IsarLoyaltyProgram", 13}, {"LoyaltyProgramLevel", 6}, {"NewLevelNotification", 7}, {"LoyaltyEntranceNotification", 7},
    {"IsarCompanyBookmark", 12}, {"IsarCompany", 29}, {"IsarApplication", 25}, {"IsarUser", 27}, {"Roles", 3}, {"Role", 1},
    {"Shops", 3}, {"Shop", 2}, {"IsarCheque", 20}, {"ChequeItem", 7}, {"ChequeOption", 4}, {"ChequeLogoImage", 9},
    {"IsarShop", 22}, {"CashBox", 5}, {"WorkingHour", 6}, {"IsarCompanyPaymentType", 9}, {"PaymentType", 2},
    {"CompanyPaymentType", 9}, {"IsarCashbox", 7}, {"PaymentTypes", 3}, {"IsarCompanyCurrency", 4}, {"CurrencyRate", 3},
    {"RetailCurrency", 3}, {"SupplyCurrency", 2}, {"IsarUserPermissions", 2}, {"Section", 4}, {"Permission", 10},
    {"IsarOrder", 32}, {"Debt", 14}, {"OrderDetail", 39}, {"OrderCustomer", 6}, {"User", 5}, {"EposInfo", 5},
    {"IsarDebtPayment", 2}, {"SkipFieldsValidation", 8}, {"CreatedBy", 4}, {"OrderItem", 31}, {"Product", 25}, {"Sellers", 3},
    {"Seller", 5}, {"OrderPayment", 8}, {"MarkingCodeInfo", 2}};

// Calls `f` once per type of AllTypes, in the order listed, through a fold over a
// default-constructed tuple. The value passed carries only its type: callers take
// `decltype(sample)` and look up the type's description from it.
template <class F>
void forEachType(F&& f) {
    std::apply([&](auto... t) { (f(t), ...); }, AllTypes{});
}

}  // namespace

// The round trips of every type are in legacy_roundtrip_*_test.cpp.
TEST(LegacyTypes, EveryTypeHasItsPropertyCount) {
    // The lookup uses `at`, so a type that is in AllTypes but has no entry in the table throws
    // std::out_of_range and fails the test instead of being compared with a made-up 0.
    forEachType([&](auto sample) {
        const LegacyTypeInfo& type = legacyType<decltype(sample)>();
        EXPECT_EQ(int(type.properties.size()), propertyCounts.at(type.name)) << type.name;
    });
}

// Recomputes the id of each type and of each of its indexes from the name and compares it with the
// id held in the description, so a renamed type or index whose id was not changed with it fails
// here.
TEST(LegacyTypes, SchemaAndIndexIdsAreXxh3OfTheirNames) {
    int types = 0;
    forEachType([&](auto sample) {
        const LegacyTypeInfo& type = legacyType<decltype(sample)>();
        EXPECT_EQ(legacyNameId(type.name), type.schemaId) << type.name;
        for (const auto& index : type.indexes) EXPECT_EQ(legacyNameId(index.name), index.id) << type.name << "." << index.name;
        ++types;
    });
    // The tuple and the count table are kept by hand. Equal sizes, together with the lookup by
    // name in the test above, show a type that was added to one and forgotten in the other.
    EXPECT_EQ(types, int(propertyCounts.size()));
    EXPECT_EQ(legacyCollections().size(), 22U);
}

// A property's id is its place among its type's names sorted by code unit, where capitals come
// before small letters. "deleteStatus" and "deleted" share "delete"; then 'S' (0x53) sorts before
// 'd' (0x64), giving ids 5 and 6. An order that ignores case would swap them. The same holds for
// "expireType" (8) and "expiredAt" (9).
TEST(LegacyTypes, PropertyIdsFollowTheNamesInCodeUnitOrder) {
    const struct {
        const LegacyTypeInfo& type;
        const char* property;
        int id;
    } cases[] = {
        {legacyType<IsarOrder>(), "deleteStatus", 5},
        {legacyType<IsarOrder>(), "deleted", 6},
        {legacyType<IsarOrder>(), "syncError", 29},
        {legacyType<IsarOrder>(), "syncStatus", 30},
        {legacyType<OrderItem>(), "markingCodeInfos", 9},
        {legacyType<OrderItem>(), "markingCodes", 10},
        {legacyType<OrderItem>(), "returnDaysWithDiscount", 21},
        {legacyType<OrderItem>(), "returnedMeasurementValue", 22},
        {legacyType<OrderDetail>(), "withCashback", 37},
        {legacyType<OrderDetail>(), "chequeId", 3},
        {legacyType<IsarProduct>(), "outboundSyncState", 36},
        {legacyType<IsarProduct>(), "shopPrices", 47},
        {legacyType<IsarGiftCards>(), "expirePeriod", 7},
        {legacyType<IsarGiftCards>(), "expireType", 8},
        {legacyType<IsarGiftCards>(), "expiredAt", 9},
        {legacyType<IsarCompanyBookmark>(), "position", 7},
        {legacyType<IsarUser>(), "telegramId", 24},
        {legacyType<ShopMeasurementValue>(), "totalTransferedMeasurementValue", 23},
        {legacyType<Permission>(), "children", 0},
    };
    for (const auto& c : cases) {
        const LegacyProperty* p = c.type.property(QLatin1String(c.property));
        // This has to be an ASSERT: it leaves the test on a name that isn't found, before the next
        // line reads through the null pointer.
        ASSERT_NE(p, nullptr) << c.type.name << "." << c.property;
        EXPECT_EQ(p->id, c.id) << c.type.name << "." << c.property;
    }
    // Strictly rising neighbours prove the whole list sorted and free of duplicate names. Starting
    // at 1 leaves nothing to compare for a type with one property or none. Only the collections
    // are walked here, not the types nested in them.
    for (const auto* t : legacyCollections()) {
        for (std::size_t i = 1; i < t->properties.size(); ++i)
            EXPECT_LT(std::strcmp(t->properties[i - 1].name, t->properties[i].name), 0) << t->name;
    }
}

TEST(LegacyTypes, ReadDefaultsOfTheReferenceBooksAndBookmarks) {
    const auto layouts = layoutsFor(legacyCollections());
    // The two bytes are a little-endian static size of 2, which covers just the size field itself.
    // No property has a slot in such a record, so what comes back is purely the read default of
    // each one.
    const IsarMeasurementUnit unit = decode<IsarMeasurementUnit>(hex("0200"), layouts);
    EXPECT_TRUE(unit.isEditable);
    EXPECT_FALSE(unit.isDefault);
    // QString compares a null and an empty text as equal, so this accepts either.
    EXPECT_EQ(unit.id, QString());

    // Unlike the two-byte record above, this one has its full static part, written from a
    // default-constructed object, so the values pass through real slots.
    const IsarProductCharacteristic ch = decode<IsarProductCharacteristic>(encode(IsarProductCharacteristic{}, layouts), layouts);
    EXPECT_TRUE(ch.isDeletable && ch.isDynamic && ch.isEditable);
    EXPECT_FALSE(ch.visibleWhenDeleted);
    EXPECT_EQ(ch.deletedAt, std::nullopt);

    IsarSupplier supplier;
    // NaN is how the format marks an absent double. `balance` turns that into 0.0, whereas
    // `productCount`, further down, stays absent as std::nullopt.
    supplier.balance = std::nan("");
    const IsarSupplier readSupplier = decode<IsarSupplier>(encode(supplier, layouts), layouts);
    EXPECT_EQ(readSupplier.balance, 0.0);
    EXPECT_EQ(readSupplier.phoneNumbers, std::vector<QString>{});

    const IsarCompanyBookmark mark = decode<IsarCompanyBookmark>(hex("0200"), layouts);
    // An absent integer is stored as the smallest qint64. `position` hands that number on
    // unchanged, while `updatedAtMs` below replaces it with 0, so code that reads bookmarks has to
    // expect the raw minimum in `position`.
    EXPECT_EQ(mark.position, std::numeric_limits<qint64>::min());
    EXPECT_EQ(mark.syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(mark.pendingOp, QStringLiteral("none"));
    EXPECT_EQ(mark.updatedAtMs, 0);
    // Now the minimum is really written instead of its slot being missing. The result is the same
    // for both fields, since a stored minimum can't be told from an absent value: `updatedAtMs`
    // loses it to 0 and `position` seems to keep it.
    IsarCompanyBookmark minTimes;
    minTimes.updatedAtMs = std::numeric_limits<qint64>::min();
    minTimes.position = std::numeric_limits<qint64>::min();
    const auto readMin = decode<IsarCompanyBookmark>(encode(minTimes, layouts), layouts);
    EXPECT_EQ(readMin.updatedAtMs, 0);
    EXPECT_EQ(readMin.position, std::numeric_limits<qint64>::min());

    IsarProductCategory category;
    category.productCount = std::nan("");
    const auto readCategory = decode<IsarProductCategory>(encode(category, layouts), layouts);
    EXPECT_EQ(readCategory.productCount, std::nullopt);
    EXPECT_EQ(readCategory.allParentIds, std::nullopt);
}

TEST(LegacyTypes, AbsentListElementsReadAsEmptyTextsAndEmptyObjects) {
    const auto layouts = layoutsFor(legacyCollections());
    // OrderDetail.orderItems with its second and fourth elements stored as null, written with the
    // record writer's own list operation.
    const std::vector<OrderItem> items{filled<OrderItem>(1), filled<OrderItem>(2), filled<OrderItem>(3), filled<OrderItem>(4)};
    // Offsets are indexed by property id, so the 21 used below is the place of `orderItems` in the
    // sorted names of OrderDetail. A new property that sorts before it would shift that number.
    const LegacyLayout& l = layouts.of(legacyType<OrderDetail>());
    // 64 KiB is a fixed size chosen without estimateSize, since this record isn't written from an
    // OrderDetail. The zero fill matters as well: an offset of 0 in a slot reads as absent, as
    // `orderPayments` shows below.
    QByteArray bytes(1 << 16, '\0');
    RecordWriter writer(reinterpret_cast<quint8*>(bytes.data()), std::size_t(bytes.size()), l.staticSize);
    writer.writeObjectList(l.offsets[21], items.size(), layouts.of(legacyType<OrderItem>()).staticSize,
                           [&](std::size_t i, RecordWriter& nested) {
                               // Returning false without touching `nested` makes the entry null.
                               // `i` counts from 0, so 1 and 3 are the second and fourth elements.
                               if (i % 2 == 1) return false;
                               serialize(items[i], nested, layouts, 1);
                               return true;
                           });
    // Cuts off the unused tail, because decode takes the size of the array as the length of the
    // record.
    bytes.truncate(writer.length());
    const OrderDetail read = decode<OrderDetail>(bytes, layouts);
    // Both ASSERTs guard what follows: the first the dereference of the optional list, the second
    // the fixed indexes 0 to 3.
    ASSERT_TRUE(read.orderItems);
    ASSERT_EQ(read.orderItems->size(), 4U);
    EXPECT_EQ((*read.orderItems)[0], items[0]);
    // A null element keeps its place in the list, so the elements after it don't move up.
    EXPECT_EQ((*read.orderItems)[1], OrderItem{});
    EXPECT_EQ((*read.orderItems)[2], items[2]);
    EXPECT_EQ((*read.orderItems)[3], OrderItem{});
    EXPECT_EQ(read.orderPayments, std::nullopt);

    // Written back, each null element becomes a record with every property absent.
    const OrderDetail again = decode<OrderDetail>(encode(read, layouts), layouts);
    // The nulls are already gone after the first read, so a second round trip changes nothing.
    EXPECT_EQ(again, read);
}

TEST(LegacyTypes, EnumeratedStateReadsOnlyItsExactName) {
    const auto layouts = layoutsFor(legacyCollections());
    const auto stateOf = [&](const QString& stored) {
        // Write the product with a text in place of the state through a look-alike raw record.
        IsarProduct p;
        p.outboundSyncState = OutboundProductSyncState::synced;
        QByteArray bytes = encode(p, layouts);
        // Takes the first match, so no text stored earlier in the record may contain the same
        // word.
        const int at = bytes.indexOf("synced");
        // Only the bytes of the text are swapped; its length prefix and the offsets around it stay
        // as written. The replacement must therefore be exactly six bytes of UTF-8, as all the
        // words tried below are.
        bytes.replace(at, 6, stored.toUtf8());
        return decode<IsarProduct>(bytes, layouts).outboundSyncState;
    };
    EXPECT_EQ(stateOf(QStringLiteral("synced")), OutboundProductSyncState::synced);
    // A name that matches no enumerator, even by the case of one letter, reads as absent and isn't
    // reported as a damaged record.
    EXPECT_EQ(stateOf(QStringLiteral("Synced")), std::nullopt);
    EXPECT_EQ(stateOf(QStringLiteral("synceD")), std::nullopt);
    EXPECT_EQ(stateOf(QStringLiteral("failed")), OutboundProductSyncState::failed);
    // enumText gives the form qualified with the type's name, which differs from the bare name
    // that the record stores.
    EXPECT_EQ(enumText(OutboundProductSyncState::conflict), QStringLiteral("OutboundProductSyncState.conflict"));
}

TEST(LegacyTypes, KeysComeFromTheKeyTextOfEachCollection) {
    IsarGiftCards card;
    card.id = 12345;
    // The numeric id is hashed as its decimal text: this is the fastHash of "12345".
    EXPECT_EQ(legacyKey(card), -4154040350172568406LL);
    card.id = std::nullopt;
    EXPECT_EQ(legacyKey(card), -3399128235631205276LL);  // "null", not the empty text
    card.id = -7;
    EXPECT_EQ(legacyKey(card), fastHash(QStringLiteral("-7")));

    // An order without an id hashes the empty text, unlike the gift card above, which hashes
    // "null". All orders with an absent or empty id therefore share this one key.
    EXPECT_EQ(legacyKey(IsarOrder{}), -3750763034362895579LL);
    IsarOrder emptyId;
    emptyId.id = QString();
    EXPECT_EQ(legacyKey(emptyId), legacyKey(IsarOrder{}));
    IsarProductSku a{QStringLiteral("SKU-1"), QStringLiteral("one")};
    IsarProductSku b{QStringLiteral("SKU-1"), QStringLiteral("two")};
    // Only the first field enters the key, so two records that differ in the second one collide on
    // purpose.
    EXPECT_EQ(legacyKey(a), legacyKey(b));
    IsarUserPermissions perms;
    perms.userId = QStringLiteral("abc");
    // This is the fastHash of "abc". The same number returns for the bookmark, the currency and
    // the moved debt below, which shows that the key holds nothing of the collection and which
    // field each one uses. The bookmark's `companyId` has no influence.
    EXPECT_EQ(legacyKey(perms), -1983763625871892739LL);
    IsarCompanyBookmark mark;
    mark.localId = QStringLiteral("abc");
    mark.companyId = QStringLiteral("other");
    EXPECT_EQ(legacyKey(mark), -1983763625871892739LL);
    IsarCompanyCurrency currency;
    currency.companyId = QStringLiteral("abc");
    EXPECT_EQ(legacyKey(currency), -1983763625871892739LL);

    // A debt moved to another id and customer keeps everything else and gets the new id's key.
    const IsarClientDebt debt = filled<IsarClientDebt>(2);
    const CustomerIsar customer{QStringLiteral("new-customer"), QStringLiteral("Ann"), {}, {}};
    const IsarClientDebt moved = debt.copyWith(customer, QStringLiteral("abc"));
    EXPECT_EQ(legacyKey(moved), -1983763625871892739LL);
    EXPECT_EQ(moved.customer, customer);
    // Putting the old id and customer back lets one comparison cover every other field, so a field
    // that copyWith dropped would show up as a difference.
    IsarClientDebt back = moved;
    back.id = debt.id;
    back.customer = debt.customer;
    EXPECT_EQ(back, debt);
}

TEST(LegacyTypes, TextFormsOfPaymentsAndMarkingCodes) {
    OrderPayment payment;
    payment.id = QStringLiteral("p1");
    payment.paidAmount = 1500;
    payment.isCertificate = false;
    // A whole double is printed with ".0", an absent value as null, and a present false as false,
    // so the two stay distinct. Texts appear without quotes.
    EXPECT_EQ(toString(payment).toStdString(), std::string("OrderPayment{id: p1, companyPaymentTypeId: null, companyPaymentType: null, "
                                                "paidAmount: 1500.0, returnedAmount: null, giftCardId: null, isCertificate: false, "
                                                "isVoucher: null}"));
    MarkingCodeInfo info{QStringLiteral("010460"), std::nullopt};
    EXPECT_EQ(toString(info), QStringLiteral("MarkingCodeInfo{markingCode: 010460, returnedByOrderId: null}"));
    Card card{QStringLiteral("c"), QStringLiteral("Gold"), std::nullopt, true};
    EXPECT_EQ(toString(card), QStringLiteral("Card{id: c, name: Gold, code: null, isActive: true}"));
}

TEST(LegacyTypes, DescriptionListsEachSchemaOnceInOpeningOrder) {
    const QByteArray json = legacyDescription(legacyCollections());
    // ordered_json keeps keys in the order they were written and compares objects in that order,
    // so the object comparisons below check the sequence of keys as well as their values.
    const auto doc = nlohmann::ordered_json::parse(json.toStdString());
    ASSERT_TRUE(doc.is_array());
    std::vector<std::string> names;
    for (const auto& e : doc) names.push_back(e["name"]);
    // The set drops duplicates, so equal sizes mean that no schema is listed twice, even one
    // reached from several collections.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names.size(), propertyCounts.size());
    ASSERT_GE(names.size(), 3U);
    EXPECT_EQ(names[0], "IsarProduct");
    EXPECT_EQ(names[1], "Category");  // the product's embedded types follow it in order of first reach
    const auto& product = doc[0];
    EXPECT_EQ(product["embedded"], false);
    EXPECT_EQ(product["idName"], "isarId");
    // The array index is the property id. The whole object is compared, so an extra or missing key
    // fails too.
    EXPECT_EQ(product["properties"][7], (nlohmann::ordered_json{{"name", "categories"}, {"type", "ObjectList"}, {"target", "Category"}}));
    // Id 36, as in the id test above. The enumerated state is described as a plain String, with
    // nothing that names its enum.
    EXPECT_EQ(product["properties"][36], (nlohmann::ordered_json{{"name", "outboundSyncState"}, {"type", "String"}}));
    EXPECT_EQ(product["indexes"][0]["properties"][1],
              (nlohmann::ordered_json{{"name", "sku"}, {"type", "Hash"}, {"caseSensitive", true}}));
    EXPECT_EQ(product["links"], nlohmann::ordered_json::array());
    // `doc` is const, and nlohmann's const operator[] must not be used with a missing key, so
    // absence is tested with contains.
    EXPECT_FALSE(doc[1].contains("idName"));
    EXPECT_EQ(doc[1]["embedded"], true);
}

}  // namespace legacy_types_test
