/*
 * Checks how returns, restored orders and postponed cheques behave in the quick sale, and what
 * becomes of the order behind a cheque when the cheque closes. Tests build a QuickSaleWorld,
 * prepare what its orders and lookups answer, open the page, add events and call settle() before
 * reading any result, since events are handled asynchronously. Returns start from a sold order
 * made by parent() and paid(), and go through w.returns; restoring and postponing go through
 * w.bloc. Results show in the active cheque, in w.orders and in w.errors(), which gathers errors
 * in order over a whole test.
 */
#include <gtest/gtest.h>

#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

// type.id is the same for each payment built here, so paymentTypeId alone tells a QR payment from
// a cash one.
OrderPaymentEntity paid(const char* paymentTypeId, double amount) {
    OrderPaymentEntity payment;
    CompanyPaymentTypeEntity type;
    type.id = QStringLiteral("company-type");
    type.paymentTypeId = QString::fromLatin1(paymentTypeId);
    payment.companyPaymentType = type;
    payment.paidAmount = Num(amount);
    return payment;
}

// Payments under this id must add up to the cheque's refundable QR amount; kCash only has to
// differ from it.
constexpr auto kQr = "a2ed9cff-9576-432f-849b-7bbcc2fed645";
constexpr auto kCash = "cash-type";

// The order number is fixed at P-77, so a test that needs a parent not yet open in a cheque has to
// change orderNumber afterwards.
OrderEntity parent(std::vector<OrderPaymentEntity> payments, double debt = 0) {
    OrderEntity order;
    order.id = QStringLiteral("parent-1");
    order.orderNumber = QStringLiteral("P-77");
    OrderDetailEntity detail;
    detail.cashboxId = QStringLiteral("cashbox-of-parent");
    detail.customerId = QStringLiteral("c-9");
    detail.orderPayments = std::move(payments);
    // Tests that return other lines replace this list, so that the parent holds what the event
    // gives back.
    detail.orderItems = std::vector{soldLine("tea", 3, 10000)};
    order.orderDetail = detail;
    // With no debt order.debt stays unset instead of holding 0, so the cases without one also
    // cover an order that has no debt entity.
    if (debt > 0) {
        DebtEntity d;
        d.amount = Num(debt);
        order.debt = d;
    }
    return order;
}

TEST(QuickSaleReturns, aReturnChequeCarriesTheParentsDebtPaymentsAndCashbox) {
    // The cheque must carry debt less debtReturned, as in 50000 - 20000 = 30000. qrRefundable
    // counts the QR payments alone: 10000 out of 30000 in the split case. Paying by nothing but QR
    // is not enough for fullyByQr: in the last case 20000 came by QR, but 10000 is still owed.
    struct Case {
        const char* what;
        std::vector<OrderPaymentEntity> payments;
        double debt;
        double debtReturned;
        double expectedDebt;
        double qrRefundable;
        bool fullyByQr;
    };
    const std::vector<Case> cases{
        {"debt partly taken back already", {paid(kCash, 10000)}, 50000, 20000, 30000, 0, false},
        {"debt fully taken back", {paid(kCash, 10000)}, 50000, 50000, 0, 0, false},
        {"split between QR and cash", {paid(kQr, 10000), paid(kCash, 20000)}, 0, 0, 0, 10000, false},
        {"wholly by QR", {paid(kQr, 30000)}, 0, 0, 0, 30000, true},
        {"QR with a debt left is not wholly QR", {paid(kQr, 20000)}, 10000, 0, 10000, 20000, false},
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        w.orders.debtAlreadyReturned = c.debtReturned;
        CustomerEntity customer;
        // The parent order has just the customer's id, so the first name expected on the cheque
        // has to come from this lookup.
        customer.id = QStringLiteral("c-9");
        customer.firstName = QStringLiteral("Aziza");
        w.lookups.customers[QStringLiteral("c-9")] = customer;
        w.open();
        // Kept to show that the return gets a cheque with a new id in place of the empty one,
        // rather than turning the empty one into a return.
        const QString replaced = w.active().chequeId;
        // Two of the three sold are chosen, so the available quantity checked below is 2: the
        // limit is what was chosen, not what was sold.
        w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", 2, 10000)}, parent(c.payments, c.debt), {}, false});
        w.settle();
        // A failed ASSERT leaves the whole test, so later cases are not run; the EXPECT checks
        // below let them go on.
        ASSERT_EQ(w.state().cheques.size(), 1U) << c.what << ": the empty cheque makes room";
        const auto& cheque = w.active();
        EXPECT_NE(cheque.chequeId, replaced);
        EXPECT_EQ(cheque.saleType, ChequeSaleType::returnSale);
        EXPECT_DOUBLE_EQ(cheque.debtAmount.toDouble(), c.expectedDebt) << c.what;
        EXPECT_DOUBLE_EQ(cheque.marvoPayRefundableAmount.toDouble(), c.qrRefundable) << c.what;
        EXPECT_EQ(cheque.parentFullyPaidByMarvoPay, c.fullyByQr) << c.what;
        EXPECT_EQ(cheque.canExchange, !c.fullyByQr) << c.what;
        EXPECT_EQ(cheque.customer.firstName, QStringLiteral("Aziza"));
        ASSERT_EQ(cheque.returnItems.size(), 1U);
        EXPECT_DOUBLE_EQ(valueOf(cheque.returnItems[0].availableMeasurementValue), 2);
        ASSERT_EQ(w.orders.returns.size(), 1U);
        // The return order is the parent's cashbox's, not the shift's history id.
        EXPECT_EQ(w.orders.returns[0].cashboxId, QStringLiteral("cashbox-of-parent")) << c.what;
        EXPECT_EQ(w.orders.returns[0].parentId, QStringLiteral("parent-1"));
    }
}

TEST(QuickSaleReturns, aParentAlreadyOpenIsNotReturnedTwiceAndNegativeQuantitiesAreRefused) {
    QuickSaleWorld w;
    w.open();
    w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", 1, 10000)}, parent({paid(kCash, 30000)}), {}, false});
    w.settle();
    // Same order number as the return cheque already open, so this one must end in
    // orderAlreadyInCheque.
    w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", 1, 10000)}, parent({paid(kCash, 30000)}), {}, false});
    w.settle();
    // The new number keeps the duplicate check from answering first, which leaves the quantity of
    // -1 as the reason for the refusal.
    auto other = parent({paid(kCash, 30000)});
    other.orderNumber = QStringLiteral("P-78");
    w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", -1, 10000)}, other, {}, false});
    w.settle();
    // The errors are compared in order, and the two counts after them show that neither refused
    // return left an order or a cheque behind.
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::orderAlreadyInCheque, GroceryError::chequeCannotCreate}));
    EXPECT_EQ(w.orders.returns.size(), 1U);
    EXPECT_EQ(w.state().cheques.size(), 1U);
}

TEST(QuickSaleReturns, theReturnedQuantityChangesTheRefundAndEmptyingItClosesTheCheque) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));  // the last cheque is not empty: the return comes after it
    auto order = parent({paid(kCash, 30000)});
    order.orderDetail->orderItems = std::vector{soldLine("tea", 3, 10000), soldLine("jam", 1, 5000)};
    w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", 3, 10000), soldLine("jam", 1, 5000)}, order, {}, false});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 2U);
    ASSERT_EQ(w.state().activeChequeIndex, 1);
    // The id is copied because the cheque is closed by the end of the test, where its order is
    // still looked up by it.
    const QString cheque = w.active().chequeId;

    w.returns->add(GroceryReturnQuantityEvent{cheque, QStringLiteral("line-tea"), 2});
    w.settle();
    // A returned line's total is negative, 2 x 10000 giving -20000, while returnItemsTotal is the
    // positive refund: 20000 for the tea and 5000 for the jam.
    EXPECT_DOUBLE_EQ(valueOf(w.active().returnItems[0].totalPrice), -20000);
    EXPECT_DOUBLE_EQ(grocery_totals::returnItemsTotal(w.active()), 25000);

    w.returns->add(GroceryReturnQuantityEvent{cheque, QStringLiteral("line-tea"), 5});  // more than was sold
    w.returns->add(GroceryReturnQuantityEvent{cheque, QStringLiteral("line-tea"), -1});
    w.settle();
    // Too high a quantity is cut to the limit, not ignored: the line stood at 2, and asking for 5
    // brings it to 3. The -1 then changes nothing, yet it reports quantityExceeded as well.
    EXPECT_DOUBLE_EQ(valueOf(w.active().returnItems[0].returnedMeasurementValue), 3);
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::quantityExceeded, GroceryError::quantityExceeded}));

    // Quantity 0 takes the line off the cheque. The cheque stays while the tea is left; taking
    // that off too closes it, and the milk cheque remains.
    w.returns->add(GroceryReturnQuantityEvent{cheque, QStringLiteral("line-jam"), 0});
    w.settle();
    ASSERT_EQ(w.active().returnItems.size(), 1U);
    w.returns->add(GroceryReturnQuantityEvent{cheque, QStringLiteral("line-tea"), 0});
    w.settle();
    EXPECT_EQ(w.state().cheques.size(), 1U);
    EXPECT_FALSE(w.orders.rows.contains(cheque)) << "the unpaid return order goes with its cheque";
}

// Two lines of one product sold at different money go back apart: each returned line goes no
// higher than what was chosen of its own sold line.
TEST(QuickSaleReturns, eachReturnedLineHoldsAtMostWhatWasChosenOfItsOwnLine) {
    QuickSaleWorld w;
    w.open();
    // soldLine names a line after its product, so both would be line-tea; ids of their own let a
    // quantity event say which one it means.
    auto cheap = soldLine("tea", 1, 8000);
    cheap.id = QStringLiteral("line-tea-cheap");
    auto dear = soldLine("tea", 2, 10000);
    dear.id = QStringLiteral("line-tea-dear");
    auto order = parent({paid(kCash, 28000)});
    order.orderDetail->orderItems = std::vector{cheap, dear};
    w.returns->add(GroceryCreateReturnEvent{{cheap, dear}, order, {}, false});
    w.settle();
    ASSERT_EQ(w.active().returnItems.size(), 2U);
    EXPECT_DOUBLE_EQ(valueOf(w.active().returnItems[0].availableMeasurementValue), 1);
    EXPECT_DOUBLE_EQ(valueOf(w.active().returnItems[1].availableMeasurementValue), 2);

    // Two would fit the three teas chosen in all, but this line has just one, so the quantity
    // stays at 1.
    w.returns->add(GroceryReturnQuantityEvent{w.active().chequeId, QStringLiteral("line-tea-cheap"), 2});
    w.settle();
    EXPECT_DOUBLE_EQ(valueOf(w.active().returnItems[0].returnedMeasurementValue), 1) << "the cheaper line sold one";
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::quantityExceeded}));
}

TEST(QuickSaleReturns, aParentPaidWhollyByQrIsReturnedWhole) {
    QuickSaleWorld w;
    w.open();
    w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", 3, 10000)}, parent({paid(kQr, 30000)}), {}, false});
    w.settle();
    // A copy, so that the cheque can be compared as a whole after the two refused actions.
    const auto before = w.active();
    w.returns->add(GroceryReturnQuantityEvent{before.chequeId, QStringLiteral("line-tea"), 1});
    w.settle();
    // Adding goods to a return cheque is an exchange, which a parent paid wholly by QR does not
    // allow, just as it does not allow returning one of three.
    w.addProduct(goods("milk", 10));
    EXPECT_EQ(w.active(), before);
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::marvoPayFullReturnOnly, GroceryError::marvoPayExchangeNotAllowed}));
}

// In these cases the exchange is forbidden when three things meet: the cashbox flag is true, the
// field is CLASS_CODE or PACKAGE_CODE_OFD, and its value is more than blanks. The same code
// 10101001 with the flag off leaves the exchange open.
TEST(QuickSaleReturns, fiscalCodesOnAFiscalCashboxForbidTheExchange) {
    struct Case {
        const char* field;
        const char* value;  // nullptr: the field is given no value
        bool epos;
        bool canExchange;
    };
    const std::vector<Case> cases{
        {"CLASS_CODE", "10101001", true, false},
        {"PACKAGE_CODE_OFD", "1509", true, false},
        {"CLASS_CODE", "", true, true},
        {"CLASS_CODE", nullptr, true, true},
        {"CLASS_CODE", "  ", true, true},
        {"PACKAGE_CODE_OFD", " ", true, true},
        {"CLASS_CODE", "10101001", false, true},
        {"COLOUR", "red", true, true},
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        CustomFieldEntity field;
        field.customFieldSystemName = QString::fromLatin1(c.field);
        // For nullptr the value is left as the entity has it by default, which keeps "no value" a
        // case apart from the empty text.
        if (c.value) field.customFieldValue = QString::fromLatin1(c.value);
        w.orders.productFields[QStringLiteral("tea")] = {field};
        w.open();
        // Paid in cash, so the rule about parents paid wholly by QR cannot be what forbids the
        // exchange.
        w.returns->add(GroceryCreateReturnEvent{{soldLine("tea", 1, 10000)}, parent({paid(kCash, 30000)}), {}, c.epos});
        w.settle();
        EXPECT_EQ(w.active().canExchange, c.canExchange)
            << c.field << " \"" << (c.value ? c.value : "(no value)") << "\" epos " << c.epos;
    }
}

TEST(QuickSaleRestore, postponedAndDraftOrdersComeBackAsCheques) {
    QuickSaleWorld w;
    w.open();
    OrderEntity order;
    order.id = QStringLiteral("parked-1");
    order.orderNumber = QStringLiteral("N-5");
    OrderDetailEntity detail;
    auto line = soldLine("tea", 2, 10000);
    line.discountUnit = QStringLiteral("CURRENCY");
    line.discountValue = Num(9000);
    detail.orderItems = std::vector{line, soldLine("jam", 1, 5000)};
    detail.comment = QStringLiteral("for Monday");
    detail.discountValue = Num(10);
    detail.discountUnit = QStringLiteral("PERCENTAGE");
    order.orderDetail = detail;

    // The flag tells the two kinds apart: true restores a postponed order, false a draft.
    w.bloc->add(GroceryRestoreOrderEvent{order, true});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 1U);
    const auto& parked = w.active();
    // The cheque takes the order's id as its own, which is why the draft's cheque can be closed
    // below by the id draft-1.
    EXPECT_EQ(parked.chequeId, QStringLiteral("parked-1"));
    EXPECT_EQ(parked.saleType, ChequeSaleType::postponeSale);
    EXPECT_FALSE(parked.isDraft);
    EXPECT_EQ(parked.discountType, DiscountType::percent);
    EXPECT_EQ(parked.note, QStringLiteral("for Monday"));
    // The order's units are translated: CURRENCY on a line becomes amount, and PERCENTAGE on the
    // order becomes DiscountType::percent. discountPercent holds the figure whatever its unit, so
    // 9000 here is money.
    EXPECT_EQ(parked.items[0].discountUnit, QStringLiteral("amount"));
    EXPECT_EQ(parked.items[0].discountPercent, Num(9000));

    w.bloc->add(GroceryRestoreOrderEvent{order, true});
    w.settle();
    EXPECT_EQ(w.errors(), std::vector{GroceryError::orderAlreadyInCheque});

    // With the old number this restore would be refused like the one just before.
    order.orderNumber = QStringLiteral("N-6");
    order.id = QStringLiteral("draft-1");
    w.bloc->add(GroceryRestoreOrderEvent{order, false});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 2U);
    EXPECT_EQ(w.active().saleType, ChequeSaleType::sale);
    EXPECT_TRUE(w.active().isDraft);

    // Closing the draft's cheque keeps the draft's order: it is the cashier's saved work.
    w.orders.rows[QStringLiteral("draft-1")] = {};
    w.bloc->add(GroceryDeleteChequeEvent{QStringLiteral("draft-1"), false});
    w.settle();
    EXPECT_TRUE(w.orders.rows.contains(QStringLiteral("draft-1")));
    EXPECT_EQ(w.state().cheques.size(), 1U);
}

TEST(QuickSalePostpone, theActiveChequeIsParkedThroughItsOrder) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10), 2);
    const QString cheque = w.active().chequeId;
    w.bloc->add(GroceryPostponeEvent{QStringLiteral("later"), QStringLiteral("2026-12-20 10:00"), QStringLiteral("cashbox-A"),
                                     QStringLiteral("Till"), false});
    w.settle();
    EXPECT_TRUE(w.orders.rows[cheque].postponed);
    EXPECT_EQ(w.orders.rows[cheque].lines.size(), 1U);
    // back() on an empty container is undefined, so the test has to stop here if no effect came.
    ASSERT_FALSE(w.effects.empty());
    EXPECT_EQ(w.effects.back(), GroceryEffect(GroceryPostponed{cheque, false}));
    EXPECT_FALSE(w.state().showCheque);

    // The parked order stays when its cheque closes.
    w.bloc->add(GroceryDeleteChequeEvent{cheque, true});
    w.settle();
    EXPECT_TRUE(w.orders.rows.contains(cheque));

    // The first cheque is closed, so this gives the second attempt a filled one; an empty cart
    // then cannot be the cause of the error.
    w.addProduct(goods("milk", 10));
    w.orders.failPostpone = true;
    w.bloc->add(GroceryPostponeEvent{QString(), QString(), QStringLiteral("cashbox-A"), QString(), true});
    w.settle();
    EXPECT_EQ(w.errors().back(), GroceryError::postponeCannotCreate);
}

}  // namespace
}  // namespace marvo::test
