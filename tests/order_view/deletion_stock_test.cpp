/*
 * Checks that deleting an order and withdrawing the deletion move the shop's stock, and the
 * returned units of a parent sale, once in each direction however often the call is repeated. The
 * table test runs each case's remove and restore against the repository and reads the holding back
 * from the database after every step. The engine test takes the longer way through the bloc: a
 * local deletion, its refusal by the server, the card's discard action and a second deletion that
 * succeeds. In both, the quantities are compared with fixed numbers, so a movement applied twice
 * shows at once.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../outbound_deliveries/delivery_fixture.h"
#include "delivered_sale.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/localization/localization.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/presentation/order_bloc.h"
#include "features/order_view/presentation/order_error_cards.h"
#include "order_view_fixture.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;

namespace deletion_stock_test {
namespace {

const QString id = QStringLiteral("O1");
const QString parentId = QStringLiteral("P1");

using Action = std::function<QCoro::Task<>(OrderRepository&)>;

// What an order holds of the shop's stock and of its parent sale.
struct Holding {
    double active = 0;
    double inactive = 0;
    // The returnedMeasurementValue of the parent's first line, read as 0 when it is not set.
    double parentReturned = 0;
    // Compares the doubles exactly, which works here because the quantities are small whole
    // numbers.
    bool operator==(const Holding&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the three quantities when a
// comparison fails.
void PrintTo(const Holding& h, std::ostream* os) {
    *os << "active " << h.active << ", inactive " << h.inactive << ", returned on the parent " << h.parentReturned;
}

struct CycleCase {
    const char* name;
    // Runs before the order is stored, so a case can change any field of it; an empty body leaves
    // the paid sale as it is.
    std::function<void(OrderViewFixture&, OrderSnapshot&)> shape;  // of the order, beside the parent sale P1
    // The steps call remove twice in a row and restore twice in a row, so both have to accept an
    // order already in the state they lead to.
    Action remove;
    Action restore;
    Holding whileDeleted;  // the order alive holds: active 10, inactive 3, parent's returned 2
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

const Holding alive{10, 3, 2};

// A plain sale holds 3 units, so deleting it gives active 10 + 3 = 13 and leaves inactive and the
// parent's line alone. The return and the postponed order move other quantities.
const std::vector<CycleCase> cycleCases = {
    {"aSaleDeletedOnThePageThenItsDeletionWithdrawn", [](auto&, auto&) {},
     [](auto& r) { return r.deleteOrder(id); }, [](auto& r) { return r.cancelDelete(id); }, {13, 3, 2}},
    {"aRefusedSaleDeletedLocallyThenItsDeletionWithdrawn", [](auto&, auto&) {},
     [](auto& r) { return r.safeDelete(id, true); }, [](auto& r) { return r.cancelDelete(id); }, {13, 3, 2}},
    {"aDeletedSaleKeptByTheServersVerdict", [](auto&, auto&) {},
     [](auto& r) { return r.deleteOrder(id); }, [](auto& r) { return r.safeDelete(id, false); }, {13, 3, 2}},
    {"aReturnGivesItsParentTheReturnedUnitsBackAndForth",
     [](auto&, auto& o) {
         // This order sells nothing and takes back the 2 units the parent already counts as
         // returned. Deleting it undoes that on both sides: active 10 - 2 = 8, the parent's
         // returned 2 - 2 = 0.
         o.orderType = QStringLiteral("RETURN");
         o.parentId = parentId;
         auto& line = (*o.orderDetail->orderItems)[0];
         line.measurementValue = 0;
         line.returnedMeasurementValue = 2;
     },
     [](auto& r) { return r.deleteOrder(id); }, [](auto& r) { return r.cancelDelete(id); }, {8, 3, 0}},
    {"aPostponedOrderStillParked",
     [](auto&, auto& o) {
         // Unpaid and set for a later time, the order has its 3 units parked in the inactive
         // stock. Deleting it moves them over: inactive 3 - 3 = 0, active 10 + 3 = 13.
         o.isPaid = false;
         o.futureTime = QStringLiteral("2026-12-20 10:00:00");
     },
     [](auto& r) { return r.deleteOrder(id); }, [](auto& r) { return r.cancelDelete(id); }, {13, 0, 2}},
};

class DeletionStock : public ::testing::TestWithParam<CycleCase> {};

// Deleted, restored twice, deleted twice: the stock moves once each way, never twice.
TEST_P(DeletionStock, aSalesStockIsGivenBackAtMostOnce) {
    const CycleCase& c = GetParam();
    OrderViewFixture f;
    // Sets the parked quantity directly to the 3 that alive expects, before any order is stored.
    f.t.exec("UPDATE product_shop_stocks SET total_inactive_measurement_value = 3");
    {
        // Stored in all the cases, even where the order is no return, so that an unwanted change
        // to the parent's line would show too.
        OrderSnapshot parent = soldOrder(parentId, true);
        (*parent.orderDetail->orderItems)[0].returnedMeasurementValue = 2;
        f.store(parent);
    }
    OrderSnapshot order = soldOrder(id, true);
    c.shape(f, order);
    f.store(order);
    // Reads everything anew from the database at each call, so it sees what was stored and not
    // what a snapshot in memory says.
    auto holding = [&] {
        Holding h;
        h.active = f.stock();
        h.inactive = std::get<double>(f.t.scalar(
            QStringLiteral("SELECT total_inactive_measurement_value FROM product_shop_stocks WHERE product_id = 'PR0'")));
        h.parentReturned = (*f.stored(parentId)->orderDetail->orderItems)[0].returnedMeasurementValue.value_or(0);
        return h;
    };
    // Fatal, because from a wrong starting point none of the later comparisons would mean
    // anything.
    ASSERT_EQ(holding(), alive);
    // The flag tells whether the order has to be deleted after the step. For a plain sale the
    // active stock reads 13, 10, 10, 13, 13.
    const std::vector<std::pair<Action, bool>> steps = {{c.remove, true}, {c.restore, false}, {c.restore, false},
                                                        {c.remove, true}, {c.remove, true}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [act, deletes] = steps[i];
        runSync(act(*f.repo));
        EXPECT_EQ(f.stored(id)->deleted.value_or(false), deletes);
        EXPECT_EQ(holding(), deletes ? c.whileDeleted : alive);
    }
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, DeletionStock, ::testing::ValuesIn(cycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole road with the real engine: a confirmed sale of 3 deleted, the back office refusing the
// deletion because the sale has a return, the card's "discard offline changes", a second deletion
// that the back office takes. The shop ends with the stock of one deletion.
TEST(DeletionStockEngine, aDeletionRefusedWithdrawnAndDoneAgainGivesTheStockBackOnce) {
    Localization::initialize(QStringLiteral("en"));
    EngineFixture f;
    connectOutboundQueueToStores(*f.d.db);
    f.d.exec(QStringLiteral("INSERT INTO products (id, product_type_id, server_confirmed_at_ms) "
                            "VALUES ('PR0', '69e939aa-9b8f-46a9-b605-8b2675475b7b', 1700000000000);"
                            "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, "
                            "total_inactive_measurement_value) VALUES ('PR0', 'shop-1', 10, 0)"),
             {QStringLiteral("products"), QStringLiteral("product_shop_stocks")});
    auto stock = [&] {
        return std::get<double>(
            f.d.scalar(QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = 'PR0'")));
    };
    std::unique_ptr<WatchedSale> watched;
    // An ASSERT inside the helper leaves only the helper. Without this wrapper the test would go
    // on and dereference an empty watched.
    ASSERT_NO_FATAL_FAILURE(deliverAndWatchSale(f, watched));
    const std::shared_ptr<OrderBloc>& bloc = watched->bloc;

    const QString path = QStringLiteral("/v2/order/o-1");
    answerOverSocket(f.api.server, "DELETE", path, 400, nullptr, {{"message", "order has children"}});
    bloc->add(DeleteOrder{bloc->state().order});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.deleted == true; }));
    // The units are back as soon as the deletion is stored locally, 10 + 3 = 13, before the engine
    // has sent anything.
    EXPECT_DOUBLE_EQ(stock(), 13);
    f.pass();
    ASSERT_EQ(f.d.byKey(QStringLiteral("order:delete:o-1"))->status, OutboundOperationStatus::failedPermanent);

    // The refusal's card offers to discard the offline deletion.
    std::optional<CardAction> discard;
    // The action is copied out of the card because it is used after the loop. The search repeats
    // within the wait, since the refusal reaches the bloc's state only with a later update.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& card : errorCardsOf(bloc->state()))
            if (card.kind == QStringLiteral("EditedAfterReturnItem"))
                for (const auto& b : card.buttons)
                    if (std::holds_alternative<CancelDelete>(b.action)) discard = b.action;
        return discard.has_value();
    }));
    // The action is a variant of events; visit hands the bloc the event it holds, as its own type.
    std::visit([&](const auto& event) { bloc->add(event); }, *discard);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.deleted == false; }));
    EXPECT_DOUBLE_EQ(stock(), 10) << "the sale holds its three units again";

    // From here on the same path answers 200, and hits() below counts the refused request together
    // with this one.
    answerOverSocket(f.api.server, "DELETE", path, 200);
    bloc->add(DeleteOrder{bloc->state().order});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.deleted == true; }));
    f.pass();
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:delete:o-1"))->status, OutboundOperationStatus::succeeded);
    EXPECT_EQ(f.api.server.hits(path), 2);
    EXPECT_DOUBLE_EQ(stock(), 13) << "as after one deletion";
}

}  // namespace
}  // namespace deletion_stock_test
