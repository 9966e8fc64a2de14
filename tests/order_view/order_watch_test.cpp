/*
 * Checks what a watcher of one order sees while the order, its queued operations, its customer and
 * its sellers change in the database. Watched subscribes to the repository and keeps the latest
 * value, and the tests write through the DAOs and wait until that value reflects the change.
 * Updates arrive asynchronously, so a test waits for a condition on the value and does not count
 * how many were delivered. The stored order is only the base: errors come from the queue, and
 * contact data from the live customer and user rows.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/utils/ordered_json.h"
#include "order_view_fixture.h"

using namespace marvo;
using namespace marvo::test;
using Kind = OutboundOperationKind;
using OpStatus = OutboundOperationStatus;

namespace order_watch_test {
namespace {

const QString id = QStringLiteral("O1");

// Builds error data in the shape the watch can read: an object whose "errors" is a list, here with
// one entry. The innermost braces are the entry and the pair around them the list.
QString errorsJson(const char* message) {
    return QString::fromStdString(
        nlohmann::ordered_json{{"errors", {{{"message", message}, {"data", {"PR0"}}}}}}.dump());
}

// An exception_ptr cannot be inspected directly, so it is rethrown and caught by type. Anything
// not derived from std::exception becomes "?".
QString describe(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

// Follows the order the repository watches and keeps the last value it yielded.
struct Watched {
    std::optional<OrderEntity> last;
    int values = 0;
    Stream<std::optional<OrderEntity>> stream;  // a stream lives as long as a handle to it
    Subscription sub;
    // The callback captures this object, so a Watched must not be copied or moved while it
    // listens.
    explicit Watched(order_view::OrderRepository& repo) : stream(repo.watchOrder(id)) {
        sub = stream.listen([this](const std::optional<OrderEntity>& o) {
            // The value is stored before the counter rises, so a wait on the counter finds the
            // value already there.
            last = o;
            ++values;
        }, [](std::exception_ptr e) { ADD_FAILURE() << "the watch failed: " << describe(e).toStdString(); });
        // Waits for the first value, which may itself be empty. Tests therefore assert `last`
        // before they look inside it.
        waitUntil([&] { return values > 0; });
    }
    std::vector<QString> messages() const {
        std::vector<QString> out;
        if (!last || !last->errors) return out;
        for (const auto& e : *last->errors) out.push_back(e.message.value_or(QStringLiteral("<none>")));
        return out;
    }
};

TEST(OrderWatch, showsTheErrorsOfTheNewestOperationThatFailedForGood) {
    struct Case {
        const char* name;
        std::vector<OutboundOperationRecord> ops;
        std::vector<QString> messages;
    };
    // In the first case the edit, updated at 2000, wins over the create, updated at 1000. The
    // malformed cases must yield an order without messages; a failure of the stream would be
    // reported by Watched.
    const std::vector<Case> cases = {
        {"the newer refusal wins",
         {anOperation(id, Kind::orderCreate, OpStatus::failedPermanent, 1000, errorsJson("old refusal")),
          anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000, errorsJson("order is updated in online"))},
         {QStringLiteral("order is updated in online")}},
        {"an operation being retried shows nothing",
         {anOperation(id, Kind::orderEdit, OpStatus::retryWait, 2000, errorsJson("still trying"))},
         {}},
        {"absent error data", {anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000)}, {}},
        {"empty error object", {anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000, QStringLiteral("{}"))}, {}},
        {"error data that is no JSON",
         {anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000, QStringLiteral("<html>bad gateway"))},
         {}},
        {"errors that are no list",
         {anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000, QStringLiteral(R"({"errors":"boom"})"))},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the operations of one row out of the next.
        OrderViewFixture f;
        f.store(soldOrder(id, true));
        f.queue(c.ops);
        Watched w(*f.repo);
        ASSERT_TRUE(w.last);
        EXPECT_EQ(w.messages(), c.messages);
    }
}

TEST(OrderWatch, followsTheQueueAndTheLiveCustomer) {
    OrderViewFixture f;
    OrderSnapshot order = soldOrder(id, true);
    order.orderDetail->customerId = QStringLiteral("cu-1");
    // The phone and balance stored in the order are deliberately out of date, to prove that they
    // are not shown in place of live data.
    order.orderDetail->customer->phoneNumbers = std::vector<QString>{QStringLiteral("+998 stale")};
    order.orderDetail->customer->balance = 1;
    f.store(order);
    Watched w(*f.repo);
    ASSERT_TRUE(w.last);
    // A customer no longer stored: the stored name stays, phones and balance are not shown.
    EXPECT_TRUE(w.last->orderDetail->customer->name.has_value());
    EXPECT_FALSE(w.last->orderDetail->customer->phoneNumbers.has_value());
    EXPECT_FALSE(w.last->orderDetail->customer->balance.has_value());

    CustomerSnapshot customer;
    customer.id = QStringLiteral("cu-1");
    customer.companyId = QStringLiteral("C1");
    customer.firstName = QStringLiteral("Dilnoza");
    customer.phoneNumbers = QStringList{QStringLiteral("+998901234567")};
    customer.balance = 25000;
    runSync(f.t.db->dao<CustomerDao>().put(customer));
    // The balance was absent before, so its appearance marks the arrival of a value built with the
    // live customer.
    ASSERT_TRUE(waitUntil([&] { return w.last->orderDetail->customer->balance.has_value(); }));
    EXPECT_EQ(w.last->orderDetail->customer->phoneNumbers, std::vector<QString>{QStringLiteral("+998901234567")});
    EXPECT_EQ(w.last->orderDetail->customer->balance, 25000);

    // Only the queue changes here, not the order row, and the watch must still yield a new value.
    f.queue({anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000, errorsJson("price changed"))});
    ASSERT_TRUE(waitUntil([&] { return !w.messages().empty(); }));
    EXPECT_EQ(w.messages(), std::vector<QString>{QStringLiteral("price changed")});

    // The row gone: the watch says none (the controller keeps the order it shows).
    runSync(f.t.db->dao<OrderDao>().deleteById(id));
    ASSERT_TRUE(waitUntil([&] { return !w.last.has_value(); }));
}

TEST(OrderWatch, theFirstSellerOfALineGetsTheLiveUser) {
    OrderViewFixture f;
    OrderSnapshot order = soldOrder(id, true);
    auto& line = (*order.orderDetail->orderItems)[0];
    // Two sellers with stored phones "old" and "kept" show which entry is refreshed. The live user
    // U7 belongs to the first one.
    OrderSellersRecord first{QStringLiteral("s-1"), QStringLiteral("U7"), OrderSellerRecord{QStringLiteral("Aziz"), {}, {}, QStringLiteral("old"), {}}};
    OrderSellersRecord second{QStringLiteral("s-2"), QStringLiteral("U8"), OrderSellerRecord{QStringLiteral("Bobur"), {}, {}, QStringLiteral("kept"), {}}};
    line.sellers = std::vector<OrderSellersRecord>{first, second};
    f.store(order);
    UserSnapshot user;
    user.id = QStringLiteral("U7");
    user.companyId = QStringLiteral("C1");
    user.phoneNumber = QStringLiteral("+998 live");
    // The second role has no name. It must come out as an empty string and not be dropped, so the
    // seller ends up with two roles.
    user.roles = {UserRoleSnapshot{QStringLiteral("r1"), UserRoleDetailSnapshot{QStringLiteral("cashier")}},
                  UserRoleSnapshot{QStringLiteral("r2"), UserRoleDetailSnapshot{std::nullopt}}};
    // The user is stored before the watch starts, so the first value can be checked without a
    // further wait.
    runSync(f.t.db->dao<UserDao>().put(user));
    Watched w(*f.repo);
    ASSERT_TRUE(w.last);
    const auto& sellers = *(*w.last->orderDetail->orderItems)[0].sellers;
    ASSERT_EQ(sellers.size(), 2U);
    EXPECT_EQ(sellers[0].seller.phoneNumber, QStringLiteral("+998 live"));
    EXPECT_EQ(sellers[0].seller.roles, (std::vector<QString>{QStringLiteral("cashier"), QString()}));
    // The user was stored without a name, and the name in the order stays: the live row does not
    // blank it.
    EXPECT_EQ(sellers[0].seller.name, QStringLiteral("Aziz"));
    EXPECT_EQ(sellers[1].seller.phoneNumber, QStringLiteral("kept"));
}

}  // namespace
}  // namespace order_watch_test
