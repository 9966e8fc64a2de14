/*
 * Sets up what the sale tests run against: a temporary database, key-value settings filled with a
 * user, a company and a shop, and a data client built over them. Constructing the fixture runs the
 * whole setup synchronously, so a test can ask for an order at once. The free functions build
 * catalogue and user rows or sum up an order's lines. The identifiers U1, C1 and S1 are shared by
 * the settings, the stored user and the helpers' default shop, so they have to change together.
 */
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../database/database_test_support.h"
#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "support/fake_clock.h"

namespace marvo::test {

// Ids "id-1", "id-2", ... so that tests can name them.
class CountingIds final : public IdGenerator {
public:
    // The counter is raised before use, so the first id is "id-1"; it belongs to the instance, so
    // one fixture's ids don't shift another's.
    QString newId() override { return QStringLiteral("id-%1").arg(++_n); }

private:
    int _n = 0;
};

// A catalogue product with a price and a stock row in one shop.
inline ProductSnapshot saleProduct(const QString& id, double retail, double stock, const QString& shop = QStringLiteral("S1"),
                                   std::optional<QString> type = std::nullopt, double wholesale = 0) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Product ") + id;
    row.barcode = QStringLiteral("BC-") + id;
    row.productTypeId = std::move(type);
    ProductShopPriceTableData price;
    price.productId = id;
    price.shopId = shop;
    price.retailPrice = retail;
    price.wholesalePrice = wholesale;
    // Half of retail: a retail price of 10 gives a supply price of 5.
    price.supplyPrice = retail / 2;
    ProductShopStockTableData stockRow;
    stockRow.productId = id;
    stockRow.shopId = shop;
    stockRow.totalActiveMeasurementValue = stock;
    // The empty list means no additional barcodes; the main one is in the row itself.
    return ProductSnapshot(row, {}, {stockRow}, {price});
}

inline UserSnapshot saleUser(const QString& id, std::optional<QString> first, std::optional<QString> last) {
    UserSnapshot u;
    u.id = id;
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    return u;
}

// A real database, real settings and the data client over them.
struct SaleFixture {
    // Declared first so that it is destroyed last: the DAO reference and the client below are made
    // from this database.
    TempDatabase t;
    LocalStorageDao& kvDao = t.db->dao<LocalStorageDao>();
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    OpenOrderWriteQueue queue;
    CountingIds ids;
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<SaleDbClient> client;

    // The order matters: the key-value DAO is initialised before the store is built on it, and the
    // settings must exist before the client dereferences them.
    SaleFixture() {
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setUserId(QStringLiteral("U1")));
        runSync(storage->setCompanyId(QStringLiteral("C1")));
        runSync(storage->setCurrentShopId(QStringLiteral("S1")));
        client = std::make_unique<SaleDbClient>(*t.db, *storage, queue, ids, clock);
        // Stored under the same id as the settings' user, which lets a line's seller resolve to a
        // name.
        runSync(t.db->dao<UserDao>().put(saleUser(QStringLiteral("U1"), QStringLiteral("Anna"), QStringLiteral("Karimova"))));
    }
    // A failed ASSERT_TRUE leaves only this helper; the test that called it runs on, marked as
    // failed.
    void addProduct(const ProductSnapshot& p) { ASSERT_TRUE(runSync(t.db->dao<ProductDao>().addUpdate(p))); }
    OrderSnapshot stored(const QString& orderId) {
        auto found = runSync(t.db->dao<OrderDao>().get(orderId));
        // Throwing ends the test here instead of dereferencing an empty optional.
        if (!found) throw std::runtime_error("order not stored");
        return *found;
    }
    QString newOrder() { return runSync(client->createOrder(QStringLiteral("CB1"), QStringLiteral("H1"), QStringLiteral("S1"))).orderId; }
};

// Sums all lines of the product, so two lines of 2 and 3 give 5; a missing detail, list or
// quantity counts as 0.
inline double quantityOf(const OrderSnapshot& order, const QString& productId) {
    double q = 0;
    if (order.orderDetail && order.orderDetail->orderItems)
        for (const auto& line : *order.orderDetail->orderItems)
            if (line.productId == productId) q += line.measurementValue.value_or(0.0);
    return q;
}

inline std::size_t lineCount(const OrderSnapshot& order) {
    return order.orderDetail && order.orderDetail->orderItems ? order.orderDetail->orderItems->size() : 0;
}

}  // namespace marvo::test
