// The till's orders as the quick sale's cheques use them, over the real sale cart and a real
// database file.
#include <gtest/gtest.h>

#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/till_session_orders.h"
#include "sale/sale_test_support.h"

namespace marvo::test {
namespace {

template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

struct OrdersOverSale : SaleFixture {
    std::shared_ptr<SaleDbClient> shared = borrowed(*client);
    std::shared_ptr<SaleRepositoryImpl> sale = std::make_shared<SaleRepositoryImpl>(shared);
    std::shared_ptr<SaleReferenceData> references = std::make_shared<SaleReferenceData>(*t.db, *storage, nullptr);
    TillSessionOrders orders{TillSessionOrders::Parts{sale, shared, t.db.get(), nullptr, references}};
};

TEST(QuickSaleOrdersOverSale, aClosedChequesOrderGoesOnlyWhileItIsOpen) {
    OrdersOverSale f;
    const auto open = runSync(f.orders.createOrder(QStringLiteral("CB1"), QStringLiteral("H1"), QStringLiteral("S1")));
    ASSERT_TRUE(open.orderId);
    EXPECT_TRUE(runSync(f.orders.orderExists(*open.orderId)));
    runSync(f.orders.deleteOpenOrder(*open.orderId));
    EXPECT_EQ(f.stored(*open.orderId).deleted, true);

    const auto parked = runSync(f.orders.createOrder(QStringLiteral("CB1"), QStringLiteral("H1"), QStringLiteral("S1")));
    runSync(f.orders.createPostpone(QStringLiteral("later"), *parked.orderId, QStringLiteral("2026-03-02 10:00")));
    runSync(f.orders.deleteOpenOrder(*parked.orderId));
    EXPECT_NE(f.stored(*parked.orderId).deleted, true) << "a parked order stays";
    runSync(f.orders.deleteOpenOrder(QStringLiteral("no-such-order")));
}

// What the quick sale learns of a cheque's order at a restart, and whether closing the cheque
// takes the order with it: only an order still open goes; a parked one stays parked whatever its
// park status says of its time.
TEST(QuickSaleOrdersOverSale, anOrderIsOpenParkedPaidOrGoneAndOnlyAnOpenOneGoesWithItsCheque) {
    using Fate = TillOrders::OrderFate;
    struct Case {
        const char* what;
        const char* change;  // run over the order after it is made (empty: none)
        bool park;
        Fate fate;
        bool deletedByClosing;
    };
    const Case cases[] = {
        {"open", "", false, Fate::open, true},
        {"parked", "", true, Fate::parked, false},
        {"parked, its time passed", "UPDATE orders SET park_status = 'expired' WHERE id = ?", true, Fate::parked, false},
        {"paid", "UPDATE orders SET is_paid = 1 WHERE id = ?", false, Fate::paid, false},
        {"deleted", "UPDATE orders SET deleted = 1 WHERE id = ?", false, Fate::gone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrdersOverSale f;
        const auto made = runSync(f.orders.createOrder(QStringLiteral("CB1"), QStringLiteral("H1"), QStringLiteral("S1")));
        const QString id = made.orderId.value_or(QString());
        if (c.park) runSync(f.orders.createPostpone(QStringLiteral("later"), id, QStringLiteral("2026-03-02 10:00")));
        if (*c.change) {
            const QString sql = QString::fromLatin1(c.change);
            runSync(f.t.db->write(TableNames("orders"), [sql, id](Sql& s) { s.exec(sql, {id}); }));
        }
        const bool deletedBefore = f.stored(id).deleted == true;
        EXPECT_EQ(runSync(f.orders.orderFate(id)), c.fate);
        runSync(f.orders.deleteOpenOrder(id));
        EXPECT_EQ(f.stored(id).deleted == true && !deletedBefore, c.deletedByClosing);
    }
    EXPECT_EQ(runSync(OrdersOverSale{}.orders.orderFate(QStringLiteral("no-such-order"))), Fate::gone);
}

}  // namespace
}  // namespace marvo::test
