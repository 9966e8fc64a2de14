// The controller's state in its text form: every one of its fields, by name, in order.

#include <gtest/gtest.h>

#include "features/sale/presentation/sale_state.h"

namespace sale_state_text_test {

using namespace marvo;

namespace {

// Fills a few fields of a sale state and checks the text made of it in stages: how it starts and
// ends, then the key of each field in turn, then some of the held values. The text is kept as a
// baseline, and a copy of the state that differs in one field must give another text.
QString s(const char* text) { return QString::fromUtf8(text); }

TEST(SaleStateText, namesEveryFieldInOrder) {
    // Breaks the build when a field is added or removed. The 48 here and the 48 names in keys have
    // to change together, since the search below can't notice a field that is absent from the
    // list.
    static_assert(fieldCount<SaleState>() == 48);
    SaleState state;
    state.userId = s("U7");
    state.errorMessage = s("boom");
    UserEntity seller;
    seller.id = s("S2");
    state.sellers = {{seller, 2}};
    state.resumedPayment = ResumedPayment{s("N-17"), true};
    const QString text = toString(state);

    EXPECT_TRUE(text.startsWith(s("SaleState(getUserSelfStatus: RequestStatus.inProgress, "
                                  "createOrderStatus: RequestStatus.initial, ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(s(", cashboxReconnectRequired: false, resumedPayment: ResumedPayment(orderNumber: N-17, receiptIssued: true))")));
    // Each field once, in declared order; values as they are held.
    const char* const keys[] = {
        "getUserSelfStatus", "createOrderStatus", "orderActionStatus", "createPostponeStatus", "exitCashboxShift", "getCashboxStatus", "getHistoryDevice", "joinCashboxShift",
        "order", "user", "wholesaleSwitch", "customer", "cheques", "shop", "loyaltyProgram", "cashBoxes",
        "returnItems", "errorMessage", "users", "sellers", "selectedSeller", "customerDebt", "returnOrder",
        "permissions", "userId", "financesEnabled", "isOrderPostpone", "hasTotalDiscount", "totalDiscount", "totalDiscountType", "cashBoxStatus",
        "historyDevice", "eposInfo", "canExchange", "cashboxHasEpos", "cashPaymentType", "quickCashPayInFlight",
        "discountUnit", "allowNegativeBalance", "gs1Enabled", "multipleBarcodesEnabled",
        "discountLimitSettings", "totalDiscountSyncToken", "eposEnabled",
        "hasClosingRequest", "isOnline", "cashboxReconnectRequired", "resumedPayment"};
    qsizetype at = 0;
    for (const char* key : keys) {
        // Top-level fields follow ", " (or the opening parenthesis); nested ones sit inside brackets.
        const QString needle = (at == 0 ? s("SaleState(") : s(", ")) + QString::fromLatin1(key) + s(": ");
        // Each search starts one character past the previous match, so a key that is missing or
        // stands too early gives -1 and stops the test. The first match is at 0, which makes at 1
        // and switches the needle to the ", " form.
        const qsizetype found = text.indexOf(needle, at);
        ASSERT_GE(found, at) << key;
        at = found + 1;
    }
    for (const char* part : {", errorMessage: boom, ", ", userId: U7, ", ", discountUnit: PERCENTAGE, ",
                             ", cashPaymentType: null, ", ", sellers: [SaleSellerColour(user: UserEntity(id: S2, "})
        EXPECT_TRUE(text.contains(s(part))) << part;

    SaleState other = state;
    // A field left out of the text would make both strings equal.
    other.totalDiscountSyncToken = 3;
    EXPECT_NE(toString(other), text);
    EXPECT_TRUE(toString(other).contains(s(", totalDiscountSyncToken: 3, ")));
}

}  // namespace

}  // namespace sale_state_text_test
