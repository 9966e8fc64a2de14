/*
 * Checks order creation: how the number is drawn, what the new order carries, and that clients
 * made by the service locator share one write queue. Creation raises a stored sequence, builds a
 * number from it and moves on while another order holds that number. The tests compare the number,
 * the sequence left in storage and the orders in the database, also when several tasks are started
 * before one is awaited.
 */
#include <gtest/gtest.h>

#include "sale_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct Numbering : ::testing::Test, SaleFixture {
    // Builds an order without a detail record; number, paid flag and park status are what the
    // cases vary.
    OrderSnapshot heldBy(const QString& id, const QString& number, bool paid, std::optional<QString> parkStatus = {}) {
        OrderSnapshot o;
        o.id = id;
        o.orderNumber = number;
        o.isPaid = paid;
        o.parkStatus = std::move(parkStatus);
        o.orderType = QStringLiteral("SALE");
        return o;
    }
};

TEST_F(Numbering, drawsTheNextFreeNumberAndNeverDeletesAnotherOrder) {
    struct Held {
        const char* number;
        bool paid;
        // Null means that the order has no park status at all.
        const char* parkStatus;
    };
    struct Case {
        const char* name;
        const char* prefix;
        // No value means that the sequence is never written, which is a different start from a
        // stored 0, though both lead to 1.
        std::optional<qint64> stored;
        std::vector<Held> held;
        qint64 storedAfter;
        const char* number;
    };
    // The number is the prefix followed by 1000000001 plus the new sequence: stored 999999998
    // becomes 999999999 and gives 2000000000. A held number costs one more step: from 4, sequence
    // 5 gives 1000000006, which is taken, so 6 gives 1000000007. The whole text is compared, so
    // 1000000002 does not block B1000000002.
    const Case cases[] = {
        {"first order, nothing stored", "", std::nullopt, {}, 1, "1000000002"},
        {"stored 0", "K7-", 0, {}, 1, "K7-1000000002"},
        {"just below the threshold", "", 999999998, {}, 999999999, "2000000000"},
        {"at the threshold numbers go on growing", "", 999999999, {}, 1000000000, "2000000001"},
        {"past the threshold", "A", 1000000000, {}, 1000000001, "A2000000002"},
        // The earliest number again would be 1000000001: it must not come back after the threshold.
        {"past the threshold, early number held", "", 999999999, {{"1000000001", true, nullptr}}, 1000000000, "2000000001"},
        {"a parked unpaid order keeps its number", "", 4, {{"1000000006", false, "PARKED"}}, 6, "1000000007"},
        {"an unpaid draft keeps its number", "", 4, {{"1000000006", false, nullptr}}, 6, "1000000007"},
        {"a run of taken numbers, paid and unpaid",
         "",
         10,
         {{"1000000012", true, nullptr}, {"1000000013", false, nullptr}, {"1000000014", true, nullptr}},
         14,
         "1000000015"},
        {"a number held under another prefix is free", "B", 0, {{"1000000002", true, nullptr}}, 1, "B1000000002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixture for each case, so held orders and the sequence of one case do not reach the
        // next.
        SaleFixture f;
        runSync(f.storage->setOrderPrefix(QString::fromLatin1(c.prefix)));
        if (c.stored) runSync(f.storage->setOrderSequence(*c.stored));
        int n = 0;
        for (const auto& h : c.held)
            runSync(f.t.db->dao<OrderDao>().put(heldBy(QStringLiteral("held-%1").arg(++n), QString::fromLatin1(h.number),
                                                       h.paid,
                                                       h.parkStatus ? std::optional<QString>(QString::fromLatin1(h.parkStatus))
                                                                    : std::nullopt)));
        const auto created = runSync(f.client->createOrder(QStringLiteral("CB1"), QStringLiteral("H1"), QStringLiteral("S1")));
        EXPECT_EQ(created.orderNumber, QString::fromLatin1(c.number));
        EXPECT_EQ(created.orderType, QStringLiteral("SALE"));
        // Skipped values are used up as well: with three numbers taken after 10, the stored
        // sequence ends at 14, not 11.
        EXPECT_EQ(f.storage->orderSequence(), c.storedAfter);
        // Whatever its paid or park state, an order that holds a number must outlive the creation
        // that ran into it.
        for (int i = 1; i <= n; ++i)
            EXPECT_TRUE(runSync(f.client->orderExists(QStringLiteral("held-%1").arg(i)))) << "held-" << i << " was deleted";
        EXPECT_TRUE(runSync(f.client->orderExists(created.orderId)));
    }
}

TEST_F(Numbering, creationsStartedTogetherDrawDistinctNumbers) {
    // A QCoro task starts running when it is called, so all eight creations are under way before
    // the first is awaited. If two of them read the same sequence, the set would hold fewer than
    // eight numbers.
    std::vector<QCoro::Task<CreatedOrder>> tasks;
    for (int i = 0; i < 8; ++i)
        tasks.push_back(client->createOrder(QStringLiteral("CB1"), QStringLiteral("H1"), QStringLiteral("S1")));
    QSet<QString> numbers;
    for (auto& task : tasks) numbers.insert(runSync(std::move(task)).orderNumber);
    EXPECT_EQ(numbers.size(), 8);
    // Exactly 8 also shows that no number was skipped.
    EXPECT_EQ(storage->orderSequence(), 8);
    EXPECT_EQ(runSync(t.db->dao<OrderDao>().count()), 8);
}

TEST_F(Numbering, theCreatedOrderCarriesCashierShopAndStamps) {
    runSync(storage->setTimeZone(QStringLiteral("+05:00")));
    // The 30 seconds go into the UTC stamp but not into the company-zone stamp. With the clock at
    // 05:00:00 UTC, createdAt is 10:00:00 and createdAtUtc is 05:00:30.
    runSync(storage->setServerUtcTimeDifference(30));
    // The company id C1 and the shop name Main expected below match these rows.
    t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C1');"
                          "INSERT INTO shops (id, company_id, name) VALUES ('S1', 'C1', 'Main')"));
    const QString id = newOrder();
    const OrderSnapshot o = stored(id);
    EXPECT_EQ(o.orderType, QStringLiteral("SALE"));
    EXPECT_EQ(o.isPaid, false);
    EXPECT_TRUE(o.createdOffline);
    EXPECT_EQ(o.companyId, QStringLiteral("C1"));
    // 10:00 device local time; the company zone is UTC+5 whatever the device zone.
    const QDateTime utc = clock.nowUtc();
    EXPECT_EQ(o.createdAt, utc.addSecs(5 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(o.createdAtUtc, utc.addSecs(30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ASSERT_TRUE(o.orderDetail);
    const auto& d = *o.orderDetail;
    EXPECT_EQ(d.orderId, id);
    EXPECT_EQ(d.userId, QStringLiteral("U1"));
    ASSERT_TRUE(d.user);
    EXPECT_EQ(d.user->name, QStringLiteral("Anna Karimova"));
    EXPECT_EQ(d.cashboxId, QStringLiteral("CB1"));
    EXPECT_EQ(d.cashboxHistoryId, QStringLiteral("H1"));
    ASSERT_TRUE(d.shop);
    EXPECT_EQ(d.shop->name, QStringLiteral("Main"));
    EXPECT_EQ(d.createdAt, o.createdAt);
    // A null id counts as an order that does not exist and raises no error.
    EXPECT_FALSE(runSync(client->orderExists(QString())));
}

}  // namespace

#include "core/di/service_locator.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/di/till_registration.h"

namespace {

struct Registration : ::testing::Test, SaleFixture {};

TEST_F(Registration, sessionFactoriesShareOneWriteQueue) {
    ServiceLocator locator;
    // The fixture owns the database and the storage. The empty deleter keeps the locator from
    // destroying them a second time.
    locator.registerSingleton<MarvoSqliteDatabase>(std::shared_ptr<MarvoSqliteDatabase>(t.db.get(), [](auto*) {}));
    locator.registerSingleton<LocalStorage>(std::shared_ptr<LocalStorage>(storage.get(), [](auto*) {}));
    // Opened before registerTill, so the registration happens inside the session scope that
    // popScope closes at the end.
    locator.pushScope(QStringLiteral("session"));
    registerTill(locator);
    const auto a = locator.get<SaleDbClient>();
    const auto b = locator.get<SaleDbClient>();
    // Clients are made anew for each request, so the ordering of writes cannot rest on a client
    // object; it has to come from the one queue they share.
    EXPECT_NE(a, b);
    EXPECT_EQ(locator.get<OpenOrderWriteQueue>(), locator.get<OpenOrderWriteQueue>());
    addProduct(saleProduct(QStringLiteral("P1"), 10, 100));
    const auto order = runSync(locator.get<SaleRepositoryImpl>()->createOrder(QStringLiteral("cb"), QStringLiteral("h"), QStringLiteral("S1")));
    // Scans through two different client objects still queue behind each other.
    std::vector<QCoro::Task<OrderSnapshot>> scans;
    for (int i = 0; i < 10; ++i) {
        AddItemRequest r;
        r.orderId = *order.orderId;
        r.productId = QStringLiteral("P1");
        r.quantity = 1;
        // Each scan adds 1 to what the line already holds. If two scans read the same quantity,
        // one addition would be lost and the total would fall below 10.
        r.addToLine = true;
        scans.push_back((i % 2 ? a : b)->addItem(r));
    }
    // All scans must have finished before the order is read.
    for (auto& s : scans) runSync(std::move(s));
    EXPECT_EQ(quantityOf(stored(*order.orderId), QStringLiteral("P1")), 10.0);
    locator.popScope();
}

}  // namespace
