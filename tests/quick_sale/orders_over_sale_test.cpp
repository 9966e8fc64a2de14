// The quick sale's orders over the real sale cart and a real database file.
#include <gtest/gtest.h>

#include "features/quick_sale/di/quick_sale_till_adapters.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/till_session_services.h"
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
    std::shared_ptr<TillSessionServices> till = tillOver(*this);
    QuickSaleOrdersOverTill orders{till, till, till};

    static std::shared_ptr<TillSessionServices> tillOver(OrdersOverSale& f) {
        TillSessionServices::Parts parts;
        parts.repository = f.sale;
        parts.client = f.shared;
        parts.reference = f.references;
        parts.db = f.t.db.get();
        parts.storage = f.storage.get();
        return std::make_shared<TillSessionServices>(std::move(parts));
    }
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

}  // namespace
}  // namespace marvo::test
