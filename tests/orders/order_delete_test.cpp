#include <gtest/gtest.h>

#include "order_test_support.h"

using namespace marvo;
using marvo::test::fullOrder;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

constexpr const char* kit = "864c77c7-5407-45dc-8289-3162b71dc653";
constexpr const char* stockKept = "69e939aa-9b8f-46a9-b605-8b2675475b7b";

// Orders and the product stock they take back on deletion. The product tables are created here
// only when this build has not registered them.
struct OrderDelete : ::testing::Test {
    TempDatabase t;
    OrderDao& dao = t.db->dao<OrderDao>();

    OrderDelete() {
        t.exec("CREATE TABLE IF NOT EXISTS products (id TEXT NOT NULL PRIMARY KEY, product_type_id TEXT);"
               "CREATE TABLE IF NOT EXISTS product_shop_stocks (product_id TEXT NOT NULL, shop_id TEXT, "
               "total_active_measurement_value REAL, PRIMARY KEY (product_id, shop_id));"
               "CREATE TABLE IF NOT EXISTS product_set_products (kit_id TEXT NOT NULL, product_id TEXT, "
               "measurement_value REAL, PRIMARY KEY (kit_id, product_id));");
        addProduct("PR0", stockKept, 10);
        addProduct("PR1", stockKept, 10);
        addProduct("KIT", kit, 5);
        addProduct("A", stockKept, 0);
        addProduct("SERVICE", "service-type", 0);
        t.exec("INSERT INTO product_set_products (kit_id, product_id, measurement_value) VALUES "
               "('KIT', 'A', 3), ('KIT', 'SERVICE', 1)");
    }
    void addProduct(const QString& id, const QString& type, double stock) {
        t.exec(QStringLiteral("INSERT INTO products (id, product_type_id) VALUES ('%1', '%2');"
                              "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value) "
                              "VALUES ('%1', 'S1', %3)")
                   .arg(id, type)
                   .arg(stock));
    }
    double stock(const QString& id) {
        return std::get<double>(t.scalar(
            QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = '%1'").arg(id)));
    }
    qint64 count(const QString& sql) { return std::get<qint64>(t.scalar(sql)); }
};

OrderSnapshot saleOf(const QString& id, double quantity, double returned) {
    OrderSnapshot s = fullOrder(id, 1);
    auto& line = (*s.orderDetail->orderItems)[0];
    line.productId = QStringLiteral("PR0");
    line.measurementValue = quantity;
    line.returnedMeasurementValue = returned;
    return s;
}

TEST_F(OrderDelete, saleGivesBackWhatItTookOnce) {
    runSync(dao.put(saleOf("O1", 3, 1)));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("PR0"), 12);
    const auto gone = runSync(dao.get(QStringLiteral("O1")));
    EXPECT_EQ(gone->deleted, true);
    EXPECT_EQ(gone->localRevision, 4);

    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("PR0"), 12);
}

TEST_F(OrderDelete, draftTookNoStock) {
    OrderSnapshot draft = saleOf("O1", 3, 0);
    draft.isPaid = false;
    draft.displaySoldAt.reset();
    runSync(dao.put(draft));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("PR0"), 10);
    EXPECT_EQ(runSync(dao.get(QStringLiteral("O1")))->deleted, true);
}

TEST_F(OrderDelete, failedCreationKeepsStock) {
    dao.creationFailedForGood = [](Sql&, const QString&) { return true; };
    runSync(dao.put(saleOf("O1", 3, 0)));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("PR0"), 10);
}

TEST_F(OrderDelete, kitGivesBackItsStockKeptComponentsOnce) {
    OrderSnapshot sale = saleOf("O1", 2, 0);
    (*sale.orderDetail->orderItems)[0].productId = QStringLiteral("KIT");
    runSync(dao.put(sale));
    runSync(dao.deleteOrder(QStringLiteral("O1")));
    EXPECT_DOUBLE_EQ(stock("KIT"), 7);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_DOUBLE_EQ(stock("SERVICE"), 0);
}

TEST_F(OrderDelete, returnTakesItsQuantityBackFromTheParentLine) {
    OrderSnapshot parent = saleOf("P", 5, 3);
    runSync(dao.put(parent));
    OrderSnapshot ret = saleOf("R", 0, 1);
    ret.orderType = QStringLiteral("RETURN");
    ret.parentId = QStringLiteral("P");
    runSync(dao.put(ret));
    runSync(dao.deleteOrder(QStringLiteral("R")));
    const auto back = runSync(dao.get(QStringLiteral("P")));
    EXPECT_EQ((*back->orderDetail->orderItems)[0].returnedMeasurementValue, 2.0);
    EXPECT_DOUBLE_EQ(stock("PR0"), 10);  // a return took no stock
}

TEST_F(OrderDelete, hardDeletesLeaveNoChildRows) {
    runSync(dao.put(fullOrder(QStringLiteral("O1"))));
    runSync(dao.put(fullOrder(QStringLiteral("O2"))));
    runSync(dao.put(fullOrder(QStringLiteral("O3"))));
    EXPECT_EQ(runSync(dao.deleteBulk({QStringLiteral("O1")})), 1);
    runSync(dao.clearExcept({QStringLiteral("O3")}));
    for (const auto& table : OrderDao::allTables()) {
        const QString key = table == QStringLiteral("orders") ? QStringLiteral("id") : QStringLiteral("order_id");
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2 <> 'O3'").arg(table, key)), 0)
            << table.toStdString();
    }
    EXPECT_EQ(runSync(dao.get(QStringLiteral("O3"))), fullOrder(QStringLiteral("O3")));
    EXPECT_EQ(runSync(dao.clear()), 1);
    for (const auto& table : OrderDao::allTables())
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)), 0) << table.toStdString();
}

}  // namespace
