/*
 * Tests how an order's payments, customer and other facts are edited, from the events given to
 * EditOrderBloc to the snapshot the repository stores. The amount tests look only at the bloc's
 * state: working precision, change and whether saving is allowed. The customer and save tests
 * store an order, send the edits followed by EditOrder, wait for the one effect that tells the
 * outcome and then compare the stored order. Each case has a fixture of its own, so nothing stored
 * carries over to the next.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/services/localization/localization.h"
#include "features/order_view/presentation/edit_order_bloc.h"
#include "order_view_fixture.h"
#include "shared/data/order_snapshot_entity_mapper.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;
using Kind = OutboundOperationKind;
using OpStatus = OutboundOperationStatus;

namespace edit_order_test {
using order_view::DeletePaymentEvent;
using order_view::SelectPaymentEvent;
using order_view::UpdatePaymentEvent;
namespace {

const QString id = QStringLiteral("O1");

// An empty cash means the flag is absent, which is not the same as false: only then may the name
// decide. The type's id is what a stored payment carries as companyPaymentTypeId, while
// paymentTypeId gets a prefix so that the two cannot be mixed up unnoticed.
PaymentTypeEntity aType(const char* typeId, const char* name, std::optional<bool> cash, double amount = 0) {
    PaymentTypeEntity t;
    t.id = QString::fromUtf8(typeId);
    t.name = QString::fromUtf8(name);
    t.paymentTypeId = QStringLiteral("pt-") + QString::fromUtf8(typeId);
    t.isCashPaymentType = cash;
    t.initialAmount = Num(amount);
    return t;
}

// A sold order without payments and without debt: the selection starts empty.
OrderSnapshot unpaidOrder() {
    // The payments become an empty list and the debt is removed, so a test's own payments alone
    // have to cover the total.
    OrderSnapshot s = soldOrder(id, true);
    s.orderDetail->orderPayments = std::vector<OrderPaymentRecord>{};
    s.debt.reset();
    return s;
}

const EditPermissions paymentsAllowed{.changePayments = true};

OrderEntity orderOfTotal(double total) {
    OrderSnapshot s = unpaidOrder();
    s.orderDetail->totalPrice = total;
    return dbOrderToEntity(s);
}

// Runs the queued events a fixed number of times. It suits checks on the bloc's state; a save is
// waited for through its effect instead.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(EditOrderAmounts, theWorkingPrecisionFitsEveryAmount) {
    struct Case {
        const char* name;
        int retail;
        double total;
        std::vector<double> payments;
        int precision;
    };
    // The finest amount sets the precision: 12500.5 needs 1 place, 33.333 needs 3, and the 8
    // places of 1.12345678 are cut to 6. Whole amounts need none, so the retail precision of 2
    // stays.
    for (const auto& c : {Case{"a half", 0, 12500.5, {12500.5}, 1}, Case{"thirds", 0, 100, {33.333, 66.667}, 3},
                          Case{"more than six places", 0, 1.12345678, {1.12345678}, 6},
                          Case{"whole amounts keep the retail precision", 2, 300, {100, 200}, 2}}) {
        SCOPED_TRACE(c.name);
        OrderViewFixture f;
        EditOrderBloc bloc(f.repo, orderOfTotal(c.total), {}, {}, c.retail, {});
        std::vector<PaymentTypeEntity> listed;
        // The first payment gets the id card and the second click, since two entries need ids that
        // differ. The amount travels as the type's initialAmount.
        for (std::size_t i = 0; i < c.payments.size(); ++i)
            listed.push_back(aType(i == 0 ? "card" : "click", "Card", false, c.payments[i]));
        bloc.add(SetSelectedPayment{listed});
        settle();
        EXPECT_EQ(bloc.precision(), c.precision);
        EXPECT_TRUE(bloc.state().canSave) << "the listed payments cover the total";
    }
}

TEST(EditOrderAmounts, theStoredPaymentsAreChosenAtStart) {
    OrderViewFixture f;
    OrderSnapshot s = soldOrder(id, true);
    s.orderDetail->totalPrice = 100;
    auto payments = *s.orderDetail->orderPayments;
    // Makes it exactly two payments, however many the sold order came with; both are then given an
    // amount and a type.
    payments.resize(2);
    payments[0].paidAmount = 33.333;
    payments[0].companyPaymentTypeId = QStringLiteral("card");
    payments[1].paidAmount = 66.667;
    payments[1].companyPaymentTypeId = QStringLiteral("click");
    s.orderDetail->orderPayments = payments;
    s.debt.reset();
    // No event is added: the selection has to come from the stored payments alone, matched to the
    // listed types by companyPaymentTypeId. 33.333 + 66.667 covers the total of 100, so the order
    // can be saved.
    EditOrderBloc bloc(f.repo, dbOrderToEntity(s), {aType("card", "Card", false), aType("click", "Click", false)}, {}, 0, {});
    settle();
    ASSERT_EQ(bloc.state().selected.size(), 2U);
    EXPECT_EQ(bloc.state().selected[0].first.name, QStringLiteral("Card"));
    EXPECT_EQ(bloc.precision(), 3);
    EXPECT_TRUE(bloc.state().canSave);
}

TEST(EditOrderAmounts, changeGoesToCashAndDecidesTheSave) {
    struct Case {
        const char* name;
        PaymentTypeEntity type;
        double amount;
        // Empty when no returned amount may be set at all, as opposed to a change of zero.
        std::optional<double> change;
        bool canSave;
    };
    // The total is 90000 in each case, so 100000 in cash gives 10000 back. By card the same amount
    // gives no change and blocks the save. The last case still works out its change, 1000000000000
    // - 90000 = 999999910000, but may not be saved.
    const std::vector<Case> cases = {
        {"cash by its flag", aType("cash", "Cash", true), 100000, 10000.0, true},
        {"cash by its name when the flag is absent", aType("cash", "Наличные", std::nullopt), 100000, 10000.0, true},
        {"a card cannot hand change back", aType("card", "Card", false), 100000, std::nullopt, false},
        {"the flag wins over the name", aType("card", "Наличные", false), 100000, std::nullopt, false},
        {"exactly the total", aType("card", "Card", false), 90000, std::nullopt, true},
        {"equal after rounding", aType("card", "Card", false), 90000.0000001, std::nullopt, true},
        {"cash above the cap", aType("cash", "Cash", true), 1000000000000.0, 999999910000.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderViewFixture f;
        EditOrderBloc bloc(f.repo, orderOfTotal(90000), {}, {}, 0, paymentsAllowed);
        bloc.add(UpdatePaymentEvent{c.type, c.amount});
        settle();
        ASSERT_EQ(bloc.state().selected.size(), 1U);
        EXPECT_DOUBLE_EQ(bloc.state().payAmount, c.amount);
        const auto& back = bloc.state().selected[0].first.returnedAmount;
        EXPECT_EQ(back.has_value(), c.change.has_value());
        // A mismatch was already reported by the line above; the check keeps an empty optional
        // from being read.
        if (back && c.change) {
            EXPECT_DOUBLE_EQ(back->toDouble(), *c.change);
        }
        EXPECT_EQ(bloc.state().canSave, c.canSave);
    }
    // Lowering the overpaid cash takes the change away again; a second type is proposed the rest.
    OrderViewFixture f;
    // 100000 in cash would give change, then 50000 replaces it and leaves 90000 - 50000 = 40000
    // open, which the card is proposed. Selecting the card a second time neither adds an entry nor
    // removes it, so two remain.
    EditOrderBloc bloc(f.repo, orderOfTotal(90000), {}, {}, 0, paymentsAllowed);
    bloc.add(UpdatePaymentEvent{aType("cash", "Cash", true), 100000});
    bloc.add(UpdatePaymentEvent{aType("cash", "Cash", true), 50000});
    bloc.add(SelectPaymentEvent{aType("card", "Card", false)});
    bloc.add(SelectPaymentEvent{aType("card", "Card", false)});
    settle();
    ASSERT_EQ(bloc.state().selected.size(), 2U);
    EXPECT_FALSE(bloc.state().selected[0].first.returnedAmount.has_value());
    EXPECT_DOUBLE_EQ(bloc.state().selected[1].second, 40000);
    EXPECT_TRUE(bloc.state().canSave);
}

TEST(EditOrderCustomer, theCustomerOfAReturnOrAReturnedSaleIsLocked) {
    struct Case {
        const char* name;
        // May change the order itself or store another one beside it; it runs before the order is
        // stored.
        std::function<void(OrderViewFixture&, OrderSnapshot&)> shape;
        bool locked;
    };
    const std::vector<Case> cases = {
        {"a plain sale", [](auto&, auto&) {}, false},
        {"a return made from a sale", [](auto&, auto& o) { o.parentId = QStringLiteral("P-1"); }, true},
        {"an exchange", [](auto&, auto& o) { o.orderType = QStringLiteral("EXCHANGE"); }, true},
        {"a sale with a paid return",
         [](auto& f, auto&) {
             // The order itself stays a plain sale here. What locks it is a different stored order
             // that names it as parent.
             OrderSnapshot r = soldOrder(QStringLiteral("R1"), true);
             r.parentId = id;
             r.orderType = QStringLiteral("RETURN");
             f.store(r);
         },
         true},
        {"a sale whose only return is deleted",
         [](auto& f, auto&) {
             OrderSnapshot r = soldOrder(QStringLiteral("R1"), true);
             r.parentId = id;
             r.orderType = QStringLiteral("RETURN");
             // The deletion mark is the only difference from the case before, and it is enough to
             // leave the customer free.
             r.deleted = true;
             f.store(r);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderViewFixture f;
        OrderSnapshot order = unpaidOrder();
        c.shape(f, order);
        f.store(order);
        CustomerSnapshot other;
        other.id = QStringLiteral("cu-2");
        other.companyId = QStringLiteral("C1");
        other.firstName = QStringLiteral("Bekzod");
        runSync(f.t.db->dao<CustomerDao>().put(other));
        // Asks the repository directly first, so a failure tells whether the rule or the bloc's
        // use of it is at fault.
        EXPECT_EQ(runSync(f.repo->checkCustomerLocked(id)), c.locked);

        Localization::initialize(QStringLiteral("en"));
        const OrderEntity entity = dbOrderToEntity(order);
        EditOrderBloc bloc(f.repo, entity, {}, {}, 0, {.changeCustomer = true, .changePayments = true});
        std::vector<EditOrderEffect> effects;
        auto listening = bloc.listenEffects([&](const EditOrderEffect& e) { effects.push_back(e); });
        // Pays exactly the total, so that the payments cannot be what stops the save and the
        // outcome depends on the customer alone.
        bloc.add(UpdatePaymentEvent{aType("card", "Card", false), entity.orderDetail->totalPrice->toDouble()});
        bloc.add(SetEditCustomer{QStringLiteral("cu-2"), QStringLiteral("Bekzod")});
        bloc.add(EditOrder{});
        ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
        const auto after = f.stored(id);
        if (c.locked) {
            ASSERT_TRUE(std::holds_alternative<OrderEditFailed>(effects[0]));
            EXPECT_EQ(std::get<OrderEditFailed>(effects[0]).message, l10n("ORDER_CUSTOMER_LOCKED"));
            // Compares the whole snapshot, so the payment sent along with the refused customer may
            // not be stored either.
            EXPECT_EQ(after, order) << "a refused edit changes nothing";
        } else {
            ASSERT_TRUE(std::holds_alternative<OrderEdited>(effects[0]));
            EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("cu-2"));
        }
    }
}

TEST(EditOrderSave, onlyTheChangedAndPermittedFactsAreStored) {
    OrderViewFixture f;
    OrderSnapshot order = unpaidOrder();
    // Text that is no time, so a save that parsed and formatted it again could not give it back
    // unchanged.
    order.displaySoldAt = QStringLiteral("not a time");
    auto& line = (*order.orderDetail->orderItems)[0];
    line.sellers = std::vector<OrderSellersRecord>{{QStringLiteral("s-1"), QStringLiteral("U7"), OrderSellerRecord{QStringLiteral("Aziz"), {}, {}, {}, {}}}};
    order.orderDetail->customer->phoneNumbers = std::vector<QString>{QStringLiteral("+998901234567")};
    f.store(order);
    UserSnapshot other;
    other.id = QStringLiteral("U8");
    other.companyId = QStringLiteral("C1");
    other.firstName = QStringLiteral("Bobur");
    runSync(f.t.db->dao<UserDao>().put(other));

    const OrderEntity entity = dbOrderToEntity(order);
    const double total = entity.orderDetail->totalPrice->toDouble();
    // Date and seller are refused by permission, while the comment and the payments go through in
    // the same save.
    EditOrderBloc bloc(f.repo, entity, {}, {}, 0, {.changeDate = false, .changeSeller = false, .changePayments = true});
    std::vector<EditOrderEffect> effects;
    auto listening = bloc.listenEffects([&](const EditOrderEffect& e) { effects.push_back(e); });
    bloc.add(SetEditComment{QStringLiteral("Paid by the neighbour")});
    bloc.add(SetEditSeller{QStringLiteral("U8")});  // refused: no "order-seller"
    bloc.add(SetEditSoldAt{QDateTime(QDate(2026, 12, 1), QTime(9, 0))});  // refused: no "order-date"
    // Overpays by 50 in cash: the stored payment has to keep the full amount handed over, with the
    // 50 recorded as returned.
    bloc.add(UpdatePaymentEvent{aType("cash", "Cash", true), total + 50});
    bloc.add(EditOrder{});
    ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
    ASSERT_TRUE(std::holds_alternative<OrderEdited>(effects[0]));

    const auto after = f.stored(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->orderDetail->comment, QStringLiteral("Paid by the neighbour"));
    EXPECT_EQ(after->displaySoldAt, QStringLiteral("not a time")) << "an unreadable time is not rewritten";
    EXPECT_EQ((*after->orderDetail->orderItems)[0].sellers, line.sellers) << "the seller stays without the permission";
    EXPECT_EQ(after->orderDetail->customer, order.orderDetail->customer) << "the stored customer keeps its phones";
    ASSERT_EQ(after->orderDetail->orderPayments->size(), 1U);
    const auto& paid = (*after->orderDetail->orderPayments)[0];
    EXPECT_EQ(paid.companyPaymentTypeId, QStringLiteral("cash"));
    EXPECT_DOUBLE_EQ(*paid.paidAmount, total + 50);
    EXPECT_DOUBLE_EQ(*paid.returnedAmount, 50);
    // Several facts changed, yet the revision rises by one, as they are stored in a single edit.
    EXPECT_EQ(after->localRevision, order.localRevision + 1);
    bool queued = false;
    // Other operations may be queued for the order, so any pending edit among them is enough.
    for (const auto& op : f.ops(id)) queued = queued || (op.kind == Kind::orderEdit && op.status == OpStatus::pending);
    EXPECT_TRUE(queued);

    // With the permission the seller of every line is replaced; an unknown order fails.
    EditOrderBloc permitted(f.repo, dbOrderToEntity(*after), {}, {}, 0,
                            {.changeDate = true, .changeSeller = true, .changePayments = true});
    // Both listeners write to this list. Left in place, the first save's effect would end the next
    // wait before the second save is done.
    effects.clear();
    auto listening2 = permitted.listenEffects([&](const EditOrderEffect& e) { effects.push_back(e); });
    permitted.add(SetEditSeller{QStringLiteral("U8")});
    // The bloc was given no payment types, so the choice has to come from the stored order. It is
    // waited for before the cash is changed, so the update meets a selection that is already
    // loaded.
    ASSERT_TRUE(waitUntil([&] { return permitted.state().selected.size() == 1; })) << "the stored cash payment is chosen";
    // Lowers the cash from total + 50 to exactly the total, which leaves no change to give.
    permitted.add(UpdatePaymentEvent{aType("cash", "Cash", true), total});
    permitted.add(EditOrder{});
    ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
    EXPECT_EQ((*f.stored(id)->orderDetail->orderItems)[0].sellers->front().sellerId, QStringLiteral("U8"));
    // The exception leaves the coroutine through runSync, so it can be expected here like one from
    // a plain call.
    EXPECT_THROW(runSync(f.repo->editOrder(OrderEdit{.orderId = QStringLiteral("nobody")})), OrderNotStoredError);
}

}  // namespace
}  // namespace edit_order_test
