/*
 * Checks that domain records behave as values: equality and hash cover the filled fields, copies
 * are independent, and the text form is fixed down to its punctuation. The first test walks the
 * field table of a record through fieldsNotCounted; the later ones build values that differ in one
 * chosen respect and compare them. Number kind and JSON key order must not affect equality, while
 * list order, text spelling and absent versus empty must.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/entity_fixtures.h"
#include "shared/domain/application_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/permission_entity.h"

using namespace marvo;

namespace {

// Names of the declared fields that, once reset to their default, leave equality or the hash
// unchanged. Fields the fixture leaves at their default are not judged.
template <Record T>
std::vector<std::string> fieldsNotCounted(const T& rich) {
    std::vector<std::string> ignored;
    // Resets one field at a time on a fresh copy of rich, so the effect of one reset cannot be
    // masked by another.
    auto check = [&](const auto& f) {
        using M = typename std::decay_t<decltype(f)>::Member;
        // Resetting a field that already holds its default changes nothing, so without this return
        // it would be reported as ignored.
        if (rich.*(f.member) == M{}) return;
        T changed = rich;
        changed.*(f.member) = M{};
        // Equality and hash are judged together: a field that equality sees but the hash misses is
        // reported too, although such a hash would still be legal for unordered containers.
        if (changed == rich || hashOf(changed) == hashOf(rich)) ignored.emplace_back(f.key);
    };
    applyEntries([&](const auto&... f) { (check(f), ...); }, Fields<T>::fields);
    return ignored;
}

TEST(EntityValue, everyFilledFieldCountsForEqualityAndHash) {
    const auto order = fixtures::richOrder();
    EXPECT_EQ(fieldsNotCounted(order), std::vector<std::string>{});
    // Nested records get their own call, because the check on the order resets the whole detail at
    // once and says nothing about the fields inside it.
    EXPECT_EQ(fieldsNotCounted(*order.orderDetail), std::vector<std::string>{});
    EXPECT_EQ(fieldsNotCounted(order.orderDetail->orderItems->front()), std::vector<std::string>{});
    EXPECT_EQ(fieldsNotCounted(order.orderDetail->orderItems->front().product), std::vector<std::string>{});
    EXPECT_EQ(fieldsNotCounted(fixtures::richShop()), std::vector<std::string>{});
    EXPECT_EQ(fieldsNotCounted(fixtures::richUser()), std::vector<std::string>{});
    EXPECT_EQ(fieldsNotCounted(fixtures::richCustomer()), std::vector<std::string>{});
    EXPECT_EQ(fieldsNotCounted(fixtures::richPaymentType()), std::vector<std::string>{});
}

TEST(EntityValue, equalValuesHashAlikeAndDeduplicate) {
    std::unordered_set<OrderEntity> set{fixtures::richOrder(), fixtures::richOrder()};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(hashOf(fixtures::richShop()), hashOf(fixtures::richShop()));
    EXPECT_EQ(OrderEntity{}, OrderEntity{});
}

TEST(EntityValue, copyThenAssignLeavesTheOriginalAlone) {
    const auto order = fixtures::richOrder();
    auto next = order;
    // These writes would reach the original if a copy shared its nested debt or detail.
    next.debt->id = "debt-2";
    next.orderDetail->customerId.reset();
    EXPECT_NE(next, order);
    EXPECT_EQ(order.debt->id, QString("debt-1"));
    EXPECT_EQ(order.orderDetail->customerId, QString("cust-1"));
}

TEST(EntityValue, orderBuiltFromFourFieldsHasDefaultsAndNothingElse) {
    OrderEntity order;
    order.orderNumber = "A-1";
    order.orderDetail = OrderDetailEntity{};
    order.orderType = "SALE";
    order.displaySoldAt = "2026-12-01";
    EXPECT_FALSE(order.createdOffline);
    EXPECT_EQ(order.localRevision, 0);
    EXPECT_FALSE(order.id.has_value());
    EXPECT_FALSE(order.errors.has_value());
    EXPECT_FALSE(order.debtPayments.has_value());
}

TEST(EntityValue, listsCompareInOrderAndAbsentIsNotEmpty) {
    auto a = *fixtures::richOrder().orderDetail;
    auto b = a;
    std::swap((*b.orderItems)[0], (*b.orderItems)[1]);
    EXPECT_NE(a, b) << "lines in another order must not compare equal";

    OrderDetailEntity absent;
    OrderDetailEntity empty;
    // This list is present but empty, and equality must tell it from the absent one.
    empty.orderPayments = std::vector<OrderPaymentEntity>{};
    EXPECT_FALSE(absent.orderPayments.has_value());
    EXPECT_TRUE(empty.orderPayments.has_value());
    EXPECT_NE(absent, empty);

    auto item = fixtures::richOrderItem("1");
    auto reordered = item;
    // Gives the line two different sellers: a copy of the first is appended and the first is then
    // renamed, so the list is seller-2 followed by the original. The swap below reverses exactly
    // that.
    reordered.sellers->push_back(reordered.sellers->front());
    reordered.sellers->front().sellerId = "seller-2";
    auto sameSellersOtherOrder = reordered;
    std::swap((*sameSellersOtherOrder.sellers)[0], (*sameSellersOtherOrder.sellers)[1]);
    EXPECT_NE(reordered, sameSellersOtherOrder);
}

TEST(EntityValue, precisionIsComparedAsText) {
    MeasurementUnitEntity two;
    two.precision = "2";
    MeasurementUnitEntity twoPointZero;
    twoPointZero.precision = "2.0";
    EXPECT_NE(two, twoPointZero);
}

TEST(EntityValue, numbersCompareByValueWhateverTheirKind) {
    OrderDetailEntity a;
    a.totalPrice = Num(1500);
    OrderDetailEntity b;
    // The integer 1500 and the real 1500.0 must be equal, and equal values need equal hashes or an
    // unordered container could hold both.
    b.totalPrice = Num(1500.0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashOf(a), hashOf(b));
    b.totalPrice = Num(1500.5);
    EXPECT_NE(a, b);
}

TEST(EntityValue, errorDataComparesDeeplyWhateverTheKeyOrder) {
    ErrorEntity a;
    a.data = JsonValue(nlohmann::ordered_json{{"x", 1}, {"y", {{"z", {1, 2}}}}});
    ErrorEntity b;
    // Differs from a in key order and in holding 1.0 for 1. Neither may count, so the hash has to
    // be independent of key order as well.
    b.data = JsonValue(nlohmann::ordered_json{{"y", {{"z", {1.0, 2}}}}, {"x", 1}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashOf(a), hashOf(b));
    ErrorEntity c;
    // Array order does count: [2, 1] is not [1, 2].
    c.data = JsonValue(nlohmann::ordered_json{{"x", 1}, {"y", {{"z", {2, 1}}}}});
    EXPECT_NE(a, c);
}

TEST(EntityValue, errorMayCarryTheServersOrder) {
    ErrorEntity error;
    error.message = "order is updated in online";
    error.webOrder = fixtures::richOrder();
    auto order = fixtures::richOrder();
    order.errors = std::vector{error};
    auto same = fixtures::richOrder();
    same.errors = std::vector{error};
    EXPECT_EQ(order, same);
    auto otherVersion = fixtures::richOrder();
    otherVersion.orderNumber = "A-2";
    // The outer orders now differ just in the order number inside the error, so equality has to
    // descend through the error list into webOrder.
    same.errors->front().webOrder = otherVersion;
    EXPECT_NE(order, same);
    EXPECT_TRUE(toString(order).contains("webOrder: OrderEntity(id: order-1"));
}

TEST(EntityTextForm, namesEveryFieldInDeclarationOrder) {
    const CreatedByEntity createdBy{"user-1", "Ali", std::nullopt, "Valiev"};
    // The bracket style, parentheses or braces, depends on the record type; an absent value prints
    // as null in both.
    EXPECT_EQ(toString(createdBy), "CreatedByEntity(id: user-1, name: Ali, firstName: null, lastName: Valiev)");

    EXPECT_EQ(toString(EposInfoEntity{"q", std::nullopt, "t", "7", "now"}),
              "EposInfoEntity{qrCodeUrl: q, fiscalSign: null, terminalId: t, receiptSeq: 7, dateTime: now}");
    EXPECT_EQ(toString(Option{"active", "Active", std::nullopt}), "Option{key: active, name: Active, subtitle: null}");

    EXPECT_EQ(toString(fixtures::cashBox("cb-1", Status::active, Status::inactive)),
              "ShopCashBoxEntity(id: cb-1, name: Kassa cb-1, isActive: true, ePos: Status.active, "
              "webKassa: Status.inactive)");

    SellerEntity seller;
    seller.roles = std::vector<QString>{"seller", "admin"};
    EXPECT_EQ(toString(seller),
              "SellerEntity(name: null, firstName: null, lastName: null, phoneNumber: null, roles: [seller, admin])");

    CashboxEntity integer;
    integer.ePos = Num(1);
    CashboxEntity real;
    real.ePos = Num(1.0);
    // Numbers that compare equal still print according to their kind, as 1 and 1.0.
    EXPECT_TRUE(toString(integer).endsWith("ePos: 1)"));
    EXPECT_TRUE(toString(real).endsWith("ePos: 1.0)"));

    HistoryEntity history;
    EXPECT_TRUE(toString(history).contains("actionType: ActionType.close"));
}

TEST(PaymentTypeEntityIdentity, lookupsSeeTheIdButStatesSeeTheAmounts) {
    auto before = fixtures::richPaymentType();
    auto after = before;
    after.balance = Num(9000);

    EXPECT_TRUE(PaymentTypeIdEqual{}(before, after));
    EXPECT_EQ(PaymentTypeIdHash{}(before), PaymentTypeIdHash{}(after));
    EXPECT_NE(before, after) << "a screen state whose payment amounts changed must not look unchanged";

    PaymentTypeMap<double> amounts;
    amounts[before] = 100;
    // The changed balance plays no part in the lookup, so this adds to the entry made under
    // before: 100 + 50 = 150.
    amounts[after] += 50;
    ASSERT_EQ(amounts.size(), 1u);
    EXPECT_EQ(amounts.begin()->second, 150);

    auto otherId = before;
    otherId.id = "pt-2";
    EXPECT_FALSE(PaymentTypeIdEqual{}(before, otherId));
    EXPECT_NE(before, otherId);
}

TEST(OptionValue, comparesKeyNameAndSubtitle) {
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((Option{"active", "Active", std::nullopt}), (Option{"active", "Active", std::nullopt}));
    EXPECT_NE((Option{"active", "Active", std::nullopt}), (Option{"active", "Expired", std::nullopt}));
    EXPECT_NE((Option{"active", "Active", std::nullopt}), (Option{"active", "Active", "x"}));
}

TEST(ApplicationEntityInfo, contactInfoNeedsAPhoneOrANonEmptySite) {
    ApplicationEntity app;
    app.id = "app-1";
    EXPECT_FALSE(hasContactInfo(app));
    app.site = "";
    EXPECT_FALSE(hasContactInfo(app));
    app.site = "https://app.example";
    EXPECT_TRUE(hasContactInfo(app));
    // The site is cleared first so that the phone number alone decides the result.
    app.site.reset();
    app.phoneNumbers = {"+998901234567"};
    EXPECT_TRUE(hasContactInfo(app));
}

TEST(ActionTypeFromServer, onlyOpenIsOpen) {
    EXPECT_EQ(actionTypeFromServer(QString("open")), ActionType::open);
    // The match is case-sensitive; other spellings and absent text fall back to close.
    EXPECT_EQ(actionTypeFromServer(QString("OPEN")), ActionType::close);
    EXPECT_EQ(actionTypeFromServer(std::nullopt), ActionType::close);
}

}  // namespace
