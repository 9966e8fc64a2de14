/*
 * Checks which deletions of an order are refused and which lead to a question for the cashier. The
 * table test stores an order, lets a test server play the back office for the debt, sends
 * RequestDelete to an OrderBloc and reads the single effect that comes back. The later tests cover
 * the deletions themselves, their failures, and how the queue state controls editing. In each test
 * the bloc must have loaded the order before an event is sent or its state is read, hence the wait
 * after watchOrder.
 */
#include <gtest/gtest.h>

#include "features/order_view/presentation/order_bloc.h"
#include "order_view_fixture.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;

namespace order_delete_rules_test {
namespace {

const QString id = QStringLiteral("O1");

// What the back office says about the debt. With none the order has no debt at all, so there is
// nothing to ask; with hang the request gets no answer.
enum class DebtReply { none, repaid, transactionsOnly, clean, notFound, hang };

struct RuleCase {
    const char* name;
    bool online;
    const char* orderType;
    double returned;
    bool paidByQr;
    DebtReply debt;
    OutboundEntityStatus status;
    std::optional<DeleteRefusal> refusal;  // none: the cashier is asked to confirm
    // Compared just when refusal is empty, so its value in the refused rows has no effect.
    bool deleteLocal;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// paid_amount is 0 in every answer, also for the repaid debts, so a refusal has to come from the
// payments or transactions lists.
Json debtAnswer(Json payments, Json transactions) {
    return Json{{"id", "D-O1"}, {"order_id", "O1"}, {"amount", 50}, {"paid_amount", 0},
                {"payments", std::move(payments)}, {"transactions", std::move(transactions)}};
}

// The first row meets several reasons at once (returned goods, QR payment, repaid debt) and
// expects the missing connection, which fixes the rule that comes first. The RETURN row has the
// same returned quantity as the sale above it and still passes.
const std::vector<RuleCase> ruleCases = {
    {"offlineRefusesBeforeAnythingElse", false, "SALE", 1, true, DebtReply::repaid, OutboundEntityStatus::synced,
     DeleteRefusal::noConnection, false},
    {"aSaleWithReturns", true, "SALE", 1, false, DebtReply::none, OutboundEntityStatus::synced,
     DeleteRefusal::saleWithReturns, false},
    {"aReturnWithReturnedLinesPasses", true, "RETURN", 1, false, DebtReply::none, OutboundEntityStatus::synced,
     std::nullopt, false},
    {"paidThroughTheQrService", true, "SALE", 0, true, DebtReply::none, OutboundEntityStatus::synced,
     DeleteRefusal::paidByQr, false},
    {"aDebtWithRepayments", true, "SALE", 0, false, DebtReply::repaid, OutboundEntityStatus::synced,
     DeleteRefusal::debtRepaid, false},
    {"aDebtWithTransactionsOnly", true, "SALE", 0, false, DebtReply::transactionsOnly, OutboundEntityStatus::synced,
     DeleteRefusal::debtRepaid, false},
    {"aDebtWithoutRepayments", true, "SALE", 0, false, DebtReply::clean, OutboundEntityStatus::synced, std::nullopt,
     false},
    {"aDebtTheBackOfficeDoesNotKnow", true, "SALE", 0, false, DebtReply::notFound, OutboundEntityStatus::synced,
     DeleteRefusal::debtUnknown, false},
    {"aDebtReadThatTimesOut", true, "SALE", 0, false, DebtReply::hang, OutboundEntityStatus::synced,
     DeleteRefusal::debtUnknown, false},
    {"aRefusedOrderIsDeletedLocally", true, "SALE", 0, false, DebtReply::none, OutboundEntityStatus::failed,
     std::nullopt, true},
};

class OrderDeleteRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OrderDeleteRules, decideBeforeAsking) {
    const RuleCase& c = GetParam();
    OrderViewFixture f(500);
    OrderSnapshot order = soldOrder(id, true);
    order.orderType = QString::fromLatin1(c.orderType);
    (*order.orderDetail->orderItems)[0].returnedMeasurementValue = c.returned;
    // Both branches set the type, so the outcome does not depend on what the sold order brings
    // along.
    if (c.paidByQr) (*order.orderDetail->orderPayments)[0].companyPaymentType->paymentTypeId = QLatin1String(kMarvoPayPaymentTypeId);
    else (*order.orderDetail->orderPayments)[0].companyPaymentType->paymentTypeId = QStringLiteral("cash-type");
    if (c.debt == DebtReply::none) order.debt.reset();
    f.store(order);
    const QString debtPath = QStringLiteral("/v1/debt/D-O1");
    // The answer is registered before the bloc exists, so it is in place whenever the debt is
    // read.
    switch (c.debt) {
    case DebtReply::repaid: f.api.server.json("GET", debtPath, debtAnswer(Json::array({"pay-1"}), Json::array())); break;
    case DebtReply::transactionsOnly:
        f.api.server.json("GET", debtPath, debtAnswer(Json::array(), Json::array({{{"id", "t-1"}, {"amount", 10}}})));
        break;
    case DebtReply::clean: f.api.server.json("GET", debtPath, debtAnswer(Json::array(), Json::array())); break;
    case DebtReply::notFound: f.api.server.json("GET", debtPath, Json{{"message", "not found"}}, 404); break;
    case DebtReply::hang: f.api.server.hangNext(debtPath); break;
    case DebtReply::none: break;
    }
    OrderSyncSeams sync;
    sync.statusOf = [&](const QString&) { return c.status; };
    sync.isOnline = [&] { return c.online; };
    auto bloc = std::make_shared<OrderBloc>(f.repo, sync);
    std::vector<OrderEffect> effects;
    // effects is declared before the subscription that writes to it and is therefore destroyed
    // after it.
    auto listening = bloc->listenEffects([&](const OrderEffect& e) { effects.push_back(e); });
    bloc->watchOrder(id);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; }));

    bloc->add(RequestDelete{});
    // The limit leaves room for the hanging debt, where the effect comes after the read has given
    // up.
    ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }, 5000));
    // Exactly one effect: a refusal must not be followed by a question, nor the other way round.
    ASSERT_EQ(effects.size(), 1U);
    if (c.refusal) {
        const auto* refused = std::get_if<DeletionRefused>(&effects[0]);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->reason, *c.refusal);
    } else {
        const auto* confirm = std::get_if<ConfirmDeletion>(&effects[0]);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->deleteLocal, c.deleteLocal);
    }
    // The debt is asked for last, after the rules that need no request. For the sale with returns
    // this gives false, since its returned quantity is 1. The RETURN row gives false as well, and
    // rightly so, because it has no debt.
    const bool debtAsked = c.online && c.returned == 0 && !c.paidByQr && c.debt != DebtReply::none;
    EXPECT_EQ(f.api.server.hits(debtPath) > 0, debtAsked);
    EXPECT_EQ(f.stored(id)->deleted.value_or(false), false) << "a rule never changes the order";
}

INSTANTIATE_TEST_SUITE_P(Table, OrderDeleteRules, ::testing::ValuesIn(ruleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderBlocActions, outcomesOfTheDeletionsAndTheirFailures) {
    OrderViewFixture f;
    f.store(soldOrder(id, true));
    // A create that is still running blocks the server's verdict in the first half, yet does not
    // stop the deletion in the second.
    f.queue({anOperation(id, OutboundOperationKind::orderCreate, OutboundOperationStatus::running, 1000)});
    auto bloc = std::make_shared<OrderBloc>(f.repo, OrderSyncSeams{});
    std::vector<OrderEffect> effects;
    auto listening = bloc->listenEffects([&](const OrderEffect& e) { effects.push_back(e); });
    bloc->watchOrder(id);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; }));

    // Taking the server's verdict while the create is still out: refused, the reason shown.
    bloc->add(SafeDelete{false});
    ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
    const auto* failed = std::get_if<OrderActionFailed>(&effects[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->message.contains(QStringLiteral("An order request is still awaiting a server verdict")))
        << failed->message.toStdString();
    EXPECT_FALSE(failed->message.contains(QStringLiteral(".cpp"))) << "no trace for the cashier";
    EXPECT_EQ(bloc->state().actionStatus, Progress::failure);

    // The order is taken from the state, which the watch has filled, not from the snapshot stored
    // above.
    bloc->add(DeleteOrder{bloc->state().order});
    ASSERT_TRUE(waitUntil([&] { return effects.size() == 2; }));
    EXPECT_TRUE(std::holds_alternative<OrderDeleted>(effects[1]));
    // The effect and the state arrive separately, so the deleted flag needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.deleted == true; })) << "the watch brings the deletion";
}

TEST(OrderBlocActions, theNoShopAccessErrorNamesItsUsersAndEditFollowsTheQueue) {
    OrderViewFixture f;
    f.store(soldOrder(id, false));
    // Two errors with users in their data, of which just the first concerns shop access. U7 and
    // the empty id count, null does not, and U8 belongs to the price error, which gives the two
    // sellers expected below.
    const QString data = QStringLiteral(R"({"errors":[{"message":"no accees to shop","data":["U7","",null]},
                                                       {"message":"price changed","data":["U8"]}]})");
    f.queue({anOperation(id, OutboundOperationKind::orderCreate, OutboundOperationStatus::failedPermanent, 1000, data)});
    // The stored order and its queue stay the same for all four rows. Editing is closed for failed
    // and blockedByConflict and open for sending and synced, so it follows statusOf and not the
    // refused create in the queue.
    for (const auto& [status, canEdit] : std::vector<std::pair<OutboundEntityStatus, bool>>{
             {OutboundEntityStatus::failed, false}, {OutboundEntityStatus::blockedByConflict, false},
             {OutboundEntityStatus::sending, true}, {OutboundEntityStatus::synced, true}}) {
        OrderSyncSeams sync;
        // The init-capture copies the structured binding into the lambda, so the callback does not
        // refer to the loop's variable.
        sync.statusOf = [status = status](const QString&) { return status; };
        auto bloc = std::make_shared<OrderBloc>(f.repo, sync);
        bloc->watchOrder(id);
        ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; }));
        EXPECT_EQ(bloc->state().canEdit, canEdit);
        // An unknown id and an empty one each give an empty user; an absent entry gives none.
        EXPECT_EQ(bloc->state().errorSellers.size(), 2U);
    }
}

}  // namespace

}  // namespace order_delete_rules_test
