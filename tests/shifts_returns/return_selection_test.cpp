// Choosing the lines of a stored order to return: what earlier returns took, quantity repair,
// the full-return rule of orders paid wholly by QR, and the select-all box.

#include <gtest/gtest.h>

#include <tuple>

#include "features/return_exchange/presentation/blocs/order_bloc.h"
#include "return_support.h"

namespace return_selection_test {

using namespace marvo;
using namespace marvo::return_exchange;
using namespace marvo::test;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// Both ids are cut from the first four characters of the type: "cash-type" gives PAY-cash and
// CPT-cash. Payments of one order therefore need types that differ within those four.
OrderPaymentRecord payment(const QString& paymentTypeId, double amount) {
    OrderPaymentRecord p;
    p.id = QStringLiteral("PAY-") + paymentTypeId.left(4);
    OrderCompanyPaymentTypeRecord type;
    type.id = QStringLiteral("CPT-") + paymentTypeId.left(4);
    type.paymentTypeId = paymentTypeId;
    p.companyPaymentType = type;
    p.paidAmount = amount;
    return p;
}

// A return of the order `parent`, made from a sale: it comes out paid and not deleted unless the
// caller changes that. The amount goes into returnedMeasurementValue while the sold quantity stays
// 0. For "R1" the number is RT-R1 and the line R1-L1.
OrderSnapshot returnOf(const QString& id, const QString& parent, const QString& product, double returned) {
    auto r = soldOrder(id, QStringLiteral("RT-") + id, q("2026-02-20 10:00:00"));
    r.orderType = q("RETURN");
    r.parentId = parent;
    auto line = lineOf(id + q("-L1"), product, 0, 10);
    line.returnedMeasurementValue = returned;
    r.orderDetail->orderItems = std::vector<OrderItemRecord>{line};
    return r;
}

// An order opened in the bloc over a real repository. The bloc is declared after the rig and so is
// destroyed before the repository it uses.
struct Picked {
    ReturnRig rig;
    std::unique_ptr<OrderBloc> bloc;
    // Stores the order and loads it back by id, which must be set. Earlier returns have to be
    // stored before this call to be counted in the loaded lines. A failed wait leaves just this
    // helper, not the test.
    void open(const OrderSnapshot& order) {
        rig.store(order);
        bloc = std::make_unique<OrderBloc>(rig.repository);
        bloc->add(GetOrderEvent{*order.id});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; }));
    }
    const OrderState& state() const { return bloc->state(); }
    // The line as the bloc loaded it, with earlier returns worked in, not the record the test
    // built. Valid after open(); at() throws when the index is past the last line.
    const OrderItemEntity& line(int i) const { return state().order.orderDetail->orderItems->at(static_cast<std::size_t>(i)); }
};

}  // namespace

TEST(ReturnSelection, linesPreparedForReturn) {
    struct Case {
        const char* name;
        std::vector<OrderItemRecord> lines;
        std::vector<std::pair<QString, double>> earlierReturns;  // paid: product, quantity
        std::vector<double> returnable;                          // per line
        // Returns not paid yet (a return cheque or a sale page's return still open), and
        // whether each was deleted: product, quantity, deleted.
        std::vector<std::tuple<QString, double, bool>> openReturns;
    };
    // Returns are matched by product and fill the lines from the first down. With two lines of 2
    // and 3 returned, the first gives up 2 and the second the remaining 1, leaving {0, 1}. For the
    // weighed line the total decides: 7.33 / 10 = 0.733 is 0.0000001 away from 0.7329999 and
    // replaces it, but 0.003 away from 0.73, which stays.
    const Case cases[] = {
        {"3 sold, 1 returned before", {lineOf(q("L1"), q("P1"), 3, 10)}, {{q("P1"), 1}}, {2}, {}},
        {"returned in full before", {lineOf(q("L1"), q("P1"), 3, 10)}, {{q("P1"), 2}, {q("P1"), 1}}, {0}, {}},
        {"two lines of one product share its returns in order",
         {lineOf(q("L1"), q("P1"), 2, 10), lineOf(q("L2"), q("P1"), 2, 10)},
         {{q("P1"), 3}},
         {0, 1},
         {}},
        {"returns of another product touch nothing",
         {lineOf(q("L1"), q("P1"), 2, 10), lineOf(q("L2"), q("P2"), 1, 5)},
         {{q("P2"), 1}},
         {2, 0},
         {}},
        {"weighed 0.7329999 kg read as 0.733", {lineOf(q("L1"), q("P1"), 0.7329999, 10, 7.33)}, {}, {0.733}, {}},
        {"a larger difference is left as stored", {lineOf(q("L1"), q("P1"), 0.73, 10, 7.33)}, {}, {0.73}, {}},
        {"an open return holds its units", {lineOf(q("L1"), q("P1"), 3, 10)}, {}, {1}, {{q("P1"), 2, false}}},
        {"an open return of the whole sale leaves nothing", {lineOf(q("L1"), q("P1"), 2, 10)}, {}, {0}, {{q("P1"), 2, false}}},
        {"paid and open returns add up", {lineOf(q("L1"), q("P1"), 3, 10)}, {{q("P1"), 1}}, {1}, {{q("P1"), 1, false}}},
        {"an open return fills the lines in order after the paid ones",
         {lineOf(q("L1"), q("P1"), 2, 10), lineOf(q("L2"), q("P1"), 2, 10)},
         {{q("P1"), 1}},
         {0, 1},
         {{q("P1"), 2, false}}},
        {"a deleted open return holds nothing", {lineOf(q("L1"), q("P1"), 3, 10)}, {}, {3}, {{q("P1"), 2, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picked p;
        auto order = soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00"));
        order.orderDetail->orderItems = c.lines;
        // Runs on through both loops, so paid and open returns of one case get different ids and
        // none takes another's place in the database.
        int n = 0;
        for (const auto& [product, quantity] : c.earlierReturns)
            p.rig.store(returnOf(QStringLiteral("R%1").arg(++n), q("O1"), product, quantity));
        for (const auto& [product, quantity, deleted] : c.openReturns) {
            // Starts as a paid return and is then turned into an open one; `deleted` decides
            // whether it still holds its units.
            auto open = returnOf(QStringLiteral("R%1").arg(++n), q("O1"), product, quantity);
            open.isPaid = false;
            open.deleted = deleted;
            p.rig.store(open);
        }
        // Comes after the returns are stored, because the quantities are worked out when the order
        // is loaded.
        p.open(order);
        int returnable = 0;
        for (std::size_t i = 0; i < c.returnable.size(); ++i) {
            // The tolerance is far below the 0.0000001 between 0.7329999 and 0.733, so a weight
            // left unrepaired would fail.
            EXPECT_NEAR(returnableQuantity(p.line(static_cast<int>(i))), c.returnable[i], 1e-9) << "line " << i;
            if (c.returnable[i] > 0) ++returnable;
        }
        EXPECT_EQ(p.state().returnableItemCount(), returnable);
    }
}

TEST(ReturnSelection, choosingALineTakesItsReturnableQuantityAndShareOfTheTotal) {
    Picked p;
    // One of the three sold is already back, so 2 remain, and their share of the line's total is
    // 30 x 2 / 3 = 20.
    p.rig.store(returnOf(q("R1"), q("O1"), q("P1"), 1));
    p.open(soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00")));
    EXPECT_FALSE(p.state().canReturn()) << "nothing chosen";
    // The state is read straight after add(), with no wait: the test relies on a selection being
    // applied before the call returns.
    p.bloc->add(SelectItemEvent{q("O1-L1"), returnableQuantity(p.line(0))});
    ASSERT_EQ(p.state().itemSelection.size(), 1u);
    const auto& chosen = p.state().itemSelection.at(q("O1-L1"));
    EXPECT_DOUBLE_EQ(chosen.measurementValue->toDouble(), 2);
    EXPECT_DOUBLE_EQ(chosen.totalPrice->toDouble(), 20);
    EXPECT_TRUE(p.state().canReturn());
    // The same event both chooses and removes, so the quantity passed the second time makes no
    // difference to the result.
    p.bloc->add(SelectItemEvent{q("O1-L1"), 2});
    EXPECT_TRUE(p.state().itemSelection.empty()) << "choosing a chosen line again removes it";
}

TEST(ReturnSelection, selectAllCountsReturnableLinesOnly) {
    Picked p;
    auto order = soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00"));
    order.orderDetail->orderItems = std::vector<OrderItemRecord>{lineOf(q("L1"), q("P1"), 1, 10), lineOf(q("L2"), q("P2"), 2, 5),
                                                                 lineOf(q("L3"), q("P3"), 1, 7)};
    // Takes back the whole of L1, which leaves L2 and L3 as the two lines that can be chosen.
    p.rig.store(returnOf(q("R1"), q("O1"), q("P1"), 1));
    p.open(order);
    p.bloc->add(SelectAllEvent{});
    EXPECT_EQ(p.state().itemSelection.size(), 2u);
    EXPECT_TRUE(p.state().allSelected()) << "the line returned in full before does not keep the box unticked";
    const auto args = p.state().arguments();
    ASSERT_EQ(args.items.size(), 2u);
    EXPECT_EQ(args.items[0].id, q("L2")) << "items follow the order's lines";
    EXPECT_EQ(args.items[1].id, q("L3"));
    // With everything returnable chosen, the same event clears the choice.
    p.bloc->add(SelectAllEvent{});
    EXPECT_TRUE(p.state().itemSelection.empty());
    EXPECT_FALSE(p.state().allSelected());
}

TEST(ReturnSelection, paidWhollyByQrIsReturnedWhole) {
    struct Case {
        const char* name;
        std::vector<OrderPaymentRecord> payments;
        bool onlyWhole;
    };
    const QString qr = OrderMarvoPayCoverage::qrPaymentTypeId;
    // Payments match the order's total of 1 x 10 + 2 x 10 = 30. An order without payments does not
    // count as paid wholly by QR, although it has no other kind of payment either.
    const Case cases[] = {
        {"QR only", {payment(qr, 30)}, true},
        {"QR and cash", {payment(qr, 20), payment(q("cash-type"), 10)}, false},
        {"no payments", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picked p;
        auto order = soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00"));
        order.orderDetail->orderItems = std::vector<OrderItemRecord>{lineOf(q("L1"), q("P1"), 1, 10), lineOf(q("L2"), q("P2"), 2, 10)};
        order.orderDetail->orderPayments = c.payments;
        p.open(order);
        EXPECT_EQ(p.state().isOnlyFullReturnAllowed(), c.onlyWhole);
        EXPECT_EQ(p.state().itemSelection.size(), c.onlyWhole ? 2u : 0u) << "opens with every returnable line chosen";
        // Both cases end at 2 by different ways. Paid by QR, the order opens with 2 chosen and
        // neither event may take one away. Otherwise it opens with 0, the first event makes it 1
        // and the second 2.
        p.bloc->add(SelectItemEvent{q("L1"), 1});
        p.bloc->add(SelectAllEvent{});
        if (c.onlyWhole) {
            EXPECT_EQ(p.state().itemSelection.size(), 2u) << "nothing can be unticked";
            EXPECT_TRUE(p.state().canReturn());
        } else {
            EXPECT_EQ(p.state().itemSelection.size(), 2u) << "one line, then all";
        }
    }
}

TEST(ReturnSelection, missingOrderOpensEmpty) {
    ReturnRig rig;
    // Built directly, since Picked::open would store the order first and here it must be absent.
    OrderBloc bloc(rig.repository);
    bloc.add(GetOrderEvent{q("nope")});
    // An unknown id ends in success, not in an error, so the questions below are put to a state
    // without order lines and must cope with that.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus == Progress::success; }));
    EXPECT_EQ(bloc.state().returnableItemCount(), 0);
    EXPECT_FALSE(bloc.state().canReturn());
}

}  // namespace return_selection_test
