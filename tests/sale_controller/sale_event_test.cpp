// The controller's events as values: equality by kind and fields, equal hashes for equal events,
// and the text form the logs show.

#include <gtest/gtest.h>

#include "features/sale/presentation/sale_event.h"

namespace sale_event_test {

using namespace marvo;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Only the quantity and the codes vary, so two results can differ through nothing but these two
// arguments.
AddItemEvent item(Num quantity, std::optional<std::vector<QString>> codes) {
    return AddItemEvent{s("P1"), quantity, Num(5), std::nullopt, std::nullopt, std::nullopt, true, std::move(codes)};
}

TEST(SaleEvents, equalityAndHash) {
    const std::vector<QString> codes{s("A"), s("B")};
    EXPECT_EQ(item(Num(2), codes), item(Num(2.0), codes)) << "numbers compare by value";
    // Equal events must hash alike, or a hashed container would not find an event it already
    // holds.
    EXPECT_EQ(hashOf(item(Num(2), codes)), hashOf(item(Num(2.0), codes)));
    EXPECT_NE(item(Num(2), std::nullopt), item(Num(2), std::vector<QString>{})) << "absent is not empty";
    // The codes are a sequence: A, B and B, A hold the same codes and are still two different
    // events.
    EXPECT_NE(item(Num(2), codes), item(Num(2), std::vector<QString>{s("B"), s("A")}));

    OrderEntity parent;
    parent.id = s("O1");
    // A std::map keeps its keys sorted, so both maps end up with the same content although P1 and
    // P2 go in in opposite order.
    std::map<QString, std::vector<QString>> labels1;
    labels1[s("P1")] = {s("c1")};
    labels1[s("P2")] = {s("c2")};
    std::map<QString, std::vector<QString>> labels2;
    labels2[s("P2")] = {s("c2")};
    labels2[s("P1")] = {s("c1")};
    OrderItemEntity a;
    a.productId = s("P1");
    OrderItemEntity b;
    b.productId = s("P2");
    const ReturnOrderEvent first{s("CB"), s("S"), {a, b}, parent, labels1};
    EXPECT_EQ(first, (ReturnOrderEvent{s("CB"), s("S"), {a, b}, parent, labels2})) << "labels in any order";
    EXPECT_EQ(hashOf(first), hashOf(ReturnOrderEvent{s("CB"), s("S"), {a, b}, parent, labels2}));
    EXPECT_NE(first, (ReturnOrderEvent{s("CB"), s("S"), {b, a}, parent, labels1})) << "lines keep their order";

    // The two events differ in the trigger alone, so equality has to look at it besides the unit,
    // the value and the flag.
    EXPECT_NE((SetTotalDiscountEvent{s("PERCENTAGE"), Num(5), true, ChequeDiscountTrigger::manual}),
              (SetTotalDiscountEvent{s("PERCENTAGE"), Num(5), true, ChequeDiscountTrigger::cartChanged}));
    EXPECT_EQ(QuickCashPayStartedEvent{}, QuickCashPayStartedEvent{});
    EXPECT_NE(hashOf(QuickCashPayStartedEvent{}), hashOf(QuickCashPayFinishedEvent{}))
        << "kinds without fields hash by their kind";
}

TEST(SaleEvents, textForm) {
    struct Case {
        QString text;
        const char* expected;
    };
    // The expected texts fix the details of the form: strings stand without quotes, Num(9000)
    // prints without decimals, an enum value carries its type's name and an absent optional prints
    // as null.
    const Case cases[] = {
        {toString(RemoveCustomerEvent{}), "SaleEvent.removeCustomer()"},
        {toString(QuickCashPayStartedEvent{}), "SaleEvent.quickCashPayStarted()"},
        {toString(ChangeSellerEvent{s("U1"), s("U2")}), "SaleEvent.changeSeller(oldSellerId: U1, newSellerId: U2)"},
        {toString(SetTotalDiscountEvent{s("CURRENCY"), Num(9000), true, ChequeDiscountTrigger::cartChanged}),
         "SaleEvent.setTotalDiscount(discountUnit: CURRENCY, discountValue: 9000, isUserEntered: true, "
         "trigger: ChequeDiscountTrigger.cartChanged)"},
        {toString(ClearItemsEvent{std::nullopt}), "SaleEvent.clearItems(orderId: null)"},
    };
    // As a std::string the text is compared with the const char* by content and prints legibly
    // when a case fails.
    for (const auto& c : cases) EXPECT_EQ(c.text.toStdString(), c.expected);
}

}  // namespace

}  // namespace sale_event_test
