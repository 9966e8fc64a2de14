/*
 * Tests that accepting the server's copy of an order leaves the stock, the parent sale's returned
 * count, the stored order and the outbound queue in agreement. The first table calls the
 * repository directly on a prepared database and accepts each copy twice. A separate test makes
 * the acceptance fail and checks that nothing moved. The second table goes through the sync
 * engine, a local server, the bloc and the error card, so that the copy reaches the acceptance as
 * it would from a refused request. Expected stock follows one rule: undo what the till still has
 * booked, then book what the copy says.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "../outbound_deliveries/delivery_fixture.h"
#include "delivered_sale.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/localization/localization.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/presentation/order_bloc.h"
#include "features/order_view/presentation/order_error_cards.h"
#include "order_view_fixture.h"
#include "shared/data/order_snapshot_entity_mapper.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;
using Kind = OutboundOperationKind;
using OpStatus = OutboundOperationStatus;

namespace server_copy_test {
namespace {

const QString id = QStringLiteral("O1");
const QString parentId = QStringLiteral("P1");

using Queue = std::map<Kind, OpStatus>;

// Reduces the queue to one status per order kind, so expectations do not depend on the order of
// the rows. If a kind occurs twice, the later record wins, and operations of other kinds are
// ignored.
Queue queueOf(const std::vector<OutboundOperationRecord>& ops) {
    Queue out;
    for (const auto& op : ops)
        if (op.kind == Kind::orderCreate || op.kind == Kind::orderEdit || op.kind == Kind::orderDelete)
            out[op.kind] = op.status.value_or(OpStatus::cancelled);
    return out;
}

// What the shop holds and what the parent sale counts as returned.
struct Figures {
    double pr0 = 0;
    double pr1 = 0;
    double parentReturned = 0;
    // Exact comparison of doubles is fine here, since the quantities are small whole numbers,
    // which a double holds exactly.
    bool operator==(const Figures&) const = default;
};

void PrintTo(const Figures& f, std::ostream* os) {
    *os << "PR0 " << f.pr0 << ", PR1 " << f.pr1 << ", returned on the parent " << f.parentReturned;
}

// Both overloads need an order with details and at least one line; neither checks for it.
OrderItemRecord& firstLine(OrderSnapshot& o) { return (*o.orderDetail->orderItems)[0]; }
const OrderItemRecord& firstLine(const OrderSnapshot& o) { return (*o.orderDetail->orderItems)[0]; }

void sells(OrderSnapshot& o, const QString& productId, double quantity) {
    // The line is copied by value, because push_back may reallocate the list and would invalidate
    // a reference into it. The copy also brings along the shop data and prices of the first line.
    OrderItemRecord line = firstLine(o);
    line.id = QStringLiteral("L-") + productId;
    line.productId = productId;
    line.measurementValue = quantity;
    line.returnedMeasurementValue = 0;
    o.orderDetail->orderItems->push_back(line);
}

// Per line: product, quantity sold and quantity returned.
std::vector<std::tuple<QString, double, double>> quantities(const OrderSnapshot& o) {
    std::vector<std::tuple<QString, double, double>> out;
    for (const auto& line : *o.orderDetail->orderItems)
        out.emplace_back(line.productId.value_or(QString()), line.measurementValue.value_or(0),
                         line.returnedMeasurementValue.value_or(0));
    return out;
}

struct CopyCase {
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Whether the server had confirmed the sale before the refusal. The two cases with a queued
    // create use false.
    bool confirmed;
    Queue queued;
    std::function<void(OrderSnapshot&)> local;  // the order as the till stored it, 3 of PR0 by default
    // Deleting really runs the DAO's deletion, so the stock changes before the copy is accepted.
    bool deletedHere;                           // deleted at the till, which gave back what the deletion gives back
    // Runs after `deleted` has been reset to false, so a case whose server copy is deleted has to
    // set it itself.
    std::function<void(OrderSnapshot&)> copy;   // the server's copy, made from the stored order
    Figures figures;                            // after the acceptance, and again after a second one
    bool deletedAfter;
    Queue queueAfter;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// Serves both as the local order and as the copy when a case changes nothing.
const auto asSold = [](OrderSnapshot&) {};

// Before anything: the shop holds 10 of PR0 with the sale's 3 taken, 5 of PR1; the parent sale P1
// counts 2 of its PR0 as returned.
const std::vector<CopyCase> copyCases = {
    {"aDeletionTheServerRefusedTakesTheSalesUnitsAgain", true, {{Kind::orderDelete, OpStatus::failedPermanent}}, asSold,
     true, asSold, {10, 5, 2}, false, {{Kind::orderDelete, OpStatus::cancelled}}},
    {"aRefusedEditOfTheSameGoodsMovesNothing", true, {{Kind::orderEdit, OpStatus::failedPermanent}}, asSold, false,
     [](auto& o) { o.orderDetail->comment = QStringLiteral("from the back office"); }, {10, 5, 2}, false,
     {{Kind::orderEdit, OpStatus::cancelled}}},
    {"theServersCopySoldOneLess", true, {{Kind::orderEdit, OpStatus::failedPermanent}}, asSold, false,
     [](auto& o) { firstLine(o).measurementValue = 2; }, {11, 5, 2}, false, {{Kind::orderEdit, OpStatus::cancelled}}},
    {"theServersCopySoldOtherGoodsOfADeletedSale", true, {{Kind::orderDelete, OpStatus::failedPermanent}}, asSold, true,
     [](auto& o) {
         // The deletion first gave back 3, which makes 13 of PR0. The copy then takes 1 of PR0 and
         // 2 of PR1, which leaves 12 and 3.
         firstLine(o).measurementValue = 1;
         sells(o, QStringLiteral("PR1"), 2);
     },
     {12, 3, 2}, false, {{Kind::orderDelete, OpStatus::cancelled}}},
    {"theServerDeletedTheSaleTheTillHolds", true, {{Kind::orderEdit, OpStatus::failedPermanent}}, asSold, false,
     [](auto& o) { o.deleted = true; }, {13, 5, 2}, true, {{Kind::orderEdit, OpStatus::cancelled}}},
    {"theServerDeletedTheSaleTheTillDeleted", true, {{Kind::orderDelete, OpStatus::failedPermanent}}, asSold, true,
     [](auto& o) { o.deleted = true; }, {13, 5, 2}, true, {{Kind::orderDelete, OpStatus::cancelled}}},
    // The create refused for good: deleting the sale gave nothing back, so the till holds its 3 still.
    {"aRefusedSaleDeletedHereStillHeldItsUnits", false, {{Kind::orderCreate, OpStatus::failedPermanent}}, asSold, true,
     asSold, {10, 5, 2}, false, {{Kind::orderCreate, OpStatus::succeeded}}},
    {"aSaleWaitingToBeSentTakesTheServersQuantity", false, {{Kind::orderCreate, OpStatus::pending}}, asSold, false,
     [](auto& o) { firstLine(o).measurementValue = 4; }, {9, 5, 2}, false, {{Kind::orderCreate, OpStatus::succeeded}}},
    // A return of 2 took them back into the shop and onto its parent; the server counts 1.
    {"aDeletedReturnTakesTheServersCount", true, {{Kind::orderDelete, OpStatus::failedPermanent}},
     [](auto& o) {
         // The return's 2 units are already in the 10 on the shelf. Deleting it takes them out
         // again, giving stock 8 and 0 returned on the parent. The server's 1 then brings both up
         // to 9 and 1.
         o.orderType = QStringLiteral("RETURN");
         o.parentId = parentId;
         // A return line sells nothing, so its quantity is 0 and only the returned quantity
         // counts.
         firstLine(o).measurementValue = 0;
         firstLine(o).returnedMeasurementValue = 2;
     },
     true, [](auto& o) { firstLine(o).returnedMeasurementValue = 1; }, {9, 5, 1}, false,
     {{Kind::orderDelete, OpStatus::cancelled}}},
};

class ServerCopy : public ::testing::TestWithParam<CopyCase> {};

// "Apply the web changes": the shop ends with what the server's copy holds, moved once, whatever
// the till had booked; the order's operations that the copy settles are closed.
TEST_P(ServerCopy, theStockFollowsTheAcceptedCopyOnce) {
    const CopyCase& c = GetParam();
    OrderViewFixture f;
    f.t.exec("INSERT INTO products (id, product_type_id) VALUES ('PR1', '69e939aa-9b8f-46a9-b605-8b2675475b7b');"
             "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, "
             "total_inactive_measurement_value) VALUES ('PR1', 'S1', 5, 0)");
    {
        // The parent is stored in each case, also for plain sales, where its count of 2 must stay
        // untouched.
        OrderSnapshot parent = soldOrder(parentId, true);
        firstLine(parent).returnedMeasurementValue = 2;
        f.store(parent);
    }
    OrderSnapshot order = soldOrder(id, c.confirmed);
    c.local(order);
    f.store(order);
    std::vector<OutboundOperationRecord> ops;
    for (const auto& [kind, status] : c.queued)
        ops.push_back(anOperation(id, kind, status, 1700000001000,
                                  QStringLiteral(R"({"errors":[{"message":"order is updated in online","data":{}}]})")));
    // The queue has to be filled before the deletion, because a sale whose create was refused for
    // good gives nothing back when it is deleted.
    f.queue(ops);
    if (c.deletedHere) runSync(f.t.db->dao<OrderDao>().deleteOrder(id));
    // Read back after the deletion, so it carries what the till holds at the moment of acceptance.
    // A deleted order is still found, as deleteOrder only marks it.
    const OrderSnapshot stored = *f.stored(id);

    OrderSnapshot server = stored;
    // These three fields describe the till's own state and are cleared, so the copy does not carry
    // the local deletion, revision or confirmation along.
    server.deleted = false;
    server.localRevision = 0;
    server.serverConfirmedAtMs.reset();
    c.copy(server);
    const OrderEntity web = dbOrderToEntity(server);

    // Reads everything from the database again at each call, so the second round does not compare
    // old figures.
    auto figures = [&] {
        Figures out;
        out.pr0 = f.stock();
        out.pr1 = std::get<double>(f.t.scalar(
            QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = 'PR1'")));
        out.parentReturned = firstLine(*f.stored(parentId)).returnedMeasurementValue.value_or(0);
        return out;
    };
    // The second round must change nothing. With a copy that sold one less, stock goes from 10 to
    // 11 and has to stay at 11, not reach 12.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        runSync(f.repo->acceptWebOrder(web));
        const auto after = f.stored(id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->deleted.value_or(false), c.deletedAfter);
        // The lines are compared for deleted copies too: the order keeps its lines although its
        // units went back.
        EXPECT_EQ(quantities(*after), quantities(server)) << "the copy's lines are stored";
        EXPECT_EQ(figures(), c.figures);
        EXPECT_EQ(queueOf(f.ops(id)), c.queueAfter);
    }
}

// Names each test after its case, so that a failure or a filter points to the row and not to an
// index.
INSTANTIATE_TEST_SUITE_P(Table, ServerCopy, ::testing::ValuesIn(copyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure in the queue (an order request still awaiting its verdict) leaves stock and order as
// they were.
TEST(ServerCopyFault, aCopyRefusedWhileARequestIsInFlightMovesNoStock) {
    OrderViewFixture f;
    f.store(soldOrder(id, true));
    // The operation is pending while the till deletes the sale, which gives back 3 and makes the
    // stock 13. Only afterwards is it switched to running, as if its request had just gone out.
    f.queue({anOperation(id, Kind::orderDelete, OpStatus::pending, 1700000001000)});
    runSync(f.t.db->dao<OrderDao>().deleteOrder(id));
    f.t.exec("UPDATE outbound_operations SET status = 'running'");
    const auto before = f.stored(id);
    OrderSnapshot server = *before;
    // Accepting this copy would mark the sale as not deleted and take 3 units again, down to 10,
    // so a partial write would show in the checks below.
    server.deleted = false;
    EXPECT_ANY_THROW(runSync(f.repo->acceptWebOrder(dbOrderToEntity(server))));
    // The whole order is compared, not just its deletion mark, so any field changed before the
    // failure would be noticed.
    EXPECT_EQ(f.stored(id), before);
    EXPECT_DOUBLE_EQ(f.stock(), 13);
}

struct RoadCase {
    const char* name;
    bool deleteFirst;  // else the comment is edited
    // Used both to register the server's answer and to count the requests that reached it.
    const char* path;
    const char* method;
    Json copyLines;  // of the server's copy
    double pr0;
    double pr1;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

// The total follows from the price of 50: a line of 3 costs 150.
Json copyLine(const char* productId, double quantity) {
    return {{"id", std::string("line-") + productId},
            {"product_id", productId},
            {"measurement_value", quantity},
            {"price", 50},
            {"total_price", 50 * quantity}};
}

class ServerCopyRoad : public ::testing::TestWithParam<RoadCase> {};

// The whole road with the real engine and the fake back office: a sale of 3 is deleted (or edited)
// at the till, the back office refuses the change because it changed the sale itself and sends
// its copy, and the cashier applies the web changes on the card, twice. The shop ends with what
// the copy holds, nothing is left in the queue to contradict it and nothing more is sent.
TEST_P(ServerCopyRoad, theCardsServerVersionSettlesStockAndQueue) {
    // The delivered sale holds 3 of PR0, and the stock rows below are what remains after it.
    const RoadCase& c = GetParam();
    Localization::initialize(QStringLiteral("en"));
    EngineFixture f;
    connectOutboundQueueToStores(*f.d.db);
    f.d.exec(QStringLiteral("INSERT INTO products (id, product_type_id, server_confirmed_at_ms) VALUES "
                            "('PR0', '69e939aa-9b8f-46a9-b605-8b2675475b7b', 1700000000000),"
                            "('PR1', '69e939aa-9b8f-46a9-b605-8b2675475b7b', 1700000000000);"
                            "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, "
                            "total_inactive_measurement_value) VALUES ('PR0', 'shop-1', 10, 0), ('PR1', 'shop-1', 5, 0)"),
             {QStringLiteral("products"), QStringLiteral("product_shop_stocks")});
    auto stock = [&](const char* productId) {
        return std::get<double>(f.d.scalar(
            QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = '%1'")
                .arg(QString::fromLatin1(productId))));
    };
    std::unique_ptr<WatchedSale> watched;
    // A failed ASSERT inside the helper only returns from the helper. The wrapper stops this test
    // as well, before `watched` is dereferenced.
    ASSERT_NO_FATAL_FAILURE(deliverAndWatchSale(f, watched));
    // Both are references into `watched`, which must stay alive and unchanged until the end of the
    // test.
    const std::shared_ptr<OrderBloc>& bloc = watched->bloc;
    const std::shared_ptr<OrderRepositoryImpl>& repo = watched->repo;

    const Json copy = {{"id", "o-1"},
                       {"company_id", "company-1"},
                       {"order_number", "N-o-1"},
                       {"order_type", "SALE"},
                       {"deleted", false},
                       {"display_sold_at", "2026-12-17 14:30:00"},
                       {"order_detail",
                        {{"order_id", "o-1"},
                         {"shop_id", "shop-1"},
                         {"comment", "changed in the back office"},
                         {"order_items", c.copyLines}}}};
    const QString path = QString::fromLatin1(c.path);
    // The server answers the change with status 400, its own copy and the message, which is what
    // the error card is later built from.
    answerOverSocket(f.api.server, c.method, path, 400, copy, {{"message", "order is updated in online"}});
    const QString key = c.deleteFirst ? QStringLiteral("order:delete:o-1") : QStringLiteral("order:edit:o-1");
    // The deletion goes through the bloc and finishes later, hence the wait. The edit calls the
    // repository and is complete when runSync returns.
    if (c.deleteFirst) {
        bloc->add(DeleteOrder{bloc->state().order});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().order.deleted == true; }));
        // The deletion gives back the sale's 3 units at once, before the server has been asked: 10
        // becomes 13.
        EXPECT_DOUBLE_EQ(stock("PR0"), 13);
    } else {
        OrderEdit edit;
        edit.orderId = QStringLiteral("o-1");
        edit.comment = QStringLiteral("edited at the till");
        runSync(repo->editOrder(edit));
        // Editing the comment moves no goods, so the stock stays at 10.
        EXPECT_DOUBLE_EQ(stock("PR0"), 10);
    }
    // Runs the engine once to send the queued change. The checks below make sure it was sent
    // exactly once and refused for good, since an operation still being retried shows no error
    // card.
    f.pass();
    ASSERT_EQ(f.d.byKey(key)->status, OutboundOperationStatus::failedPermanent);
    ASSERT_EQ(f.api.server.hits(path), 1);

    std::optional<CardAction> applyWeb;
    // The card appears only after the bloc has seen the refusal through its watch, so its buttons
    // are searched until the one that accepts the web order turns up.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& card : errorCardsOf(bloc->state()))
            if (card.kind == QStringLiteral("EditedItem"))
                for (const auto& b : card.buttons)
                    if (std::holds_alternative<AcceptWebOrder>(b.action)) applyWeb = b.action;
        return applyWeb.has_value();
    }));
    const auto storedComment = [&] {
        const auto o = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
        return o && o->orderDetail ? o->orderDetail->comment.value_or(QString()) : QString();
    };
    // The action is a variant; visiting it hands the bloc the concrete event that a tap on the
    // button would send.
    std::visit([&](const auto& event) { bloc->add(event); }, *applyWeb);
    // The bloc handles the event asynchronously. The queue, the stored order and the bloc's state
    // are therefore awaited one by one before the stock is read.
    ASSERT_TRUE(waitUntil([&] { return f.d.byKey(key)->status == OutboundOperationStatus::cancelled; }));
    ASSERT_TRUE(waitUntil([&] { return storedComment() == QStringLiteral("changed in the back office"); }));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.orderDetail->comment == QStringLiteral("changed in the back office"); }));
    EXPECT_EQ(bloc->state().order.deleted.value_or(false), false);
    // After the deletion, 13 less the copy's 3 is 10. After the edit, the sale's 3 against the
    // copy's 2 turns 10 into 11, and the copy's 1 of PR1 turns 5 into 4.
    EXPECT_DOUBLE_EQ(stock("PR0"), c.pr0);
    EXPECT_DOUBLE_EQ(stock("PR1"), c.pr1);
    // A second tap on the card's button before it went away: the same acceptance again.
    runSync(repo->acceptWebOrder(std::get<AcceptWebOrder>(*applyWeb).webOrder));
    EXPECT_DOUBLE_EQ(stock("PR0"), c.pr0) << "moved once";
    EXPECT_DOUBLE_EQ(stock("PR1"), c.pr1);
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().order.errors || bloc->state().order.errors->empty(); }))
        << "no refusal is left to show";
    // Goes over all operations of the order, not just the refused one, because any that was still
    // open could send the old change again.
    for (const auto& op : runSync(f.d.queue().getByEntityId(QStringLiteral("o-1")))) {
        SCOPED_TRACE(op.deduplicationKey.toStdString());
        const auto status = op.status.value_or(OpStatus::cancelled);
        EXPECT_TRUE(status == OpStatus::succeeded || status == OpStatus::cancelled) << "nothing left to send";
    }
    // A second pass would send whatever is still due; the unchanged hit count shows that the
    // cancelled change is not.
    f.pass();
    EXPECT_EQ(f.api.server.hits(path), 1) << "the refused change is not sent again";
}

const std::vector<RoadCase> roadCases = {
    {"aDeletedSale", true, "/v2/order/o-1", "DELETE", Json::array({copyLine("PR0", 3)}), 10, 5},
    {"anEditedSaleTheServerChanged", false, "/v2/order/o-1", "PUT",
     Json::array({copyLine("PR0", 2), copyLine("PR1", 1)}), 11, 4},
};

INSTANTIATE_TEST_SUITE_P(Table, ServerCopyRoad, ::testing::ValuesIn(roadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace server_copy_test
