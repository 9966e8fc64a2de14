/*
 * Builds sample orders and joins the return feature's own database client and repository to the
 * sale fixture's database, with a stub for the outbound statuses alone. A test shapes a record
 * with soldOrder or lineOf, writes it through ReturnRig::store and reads it back through the
 * repository, either directly or as a list of ids.
 */
#pragma once

#include <QString>

#include <memory>

#include "../sale/sale_test_support.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"
#include "shared/domain/outbound_status.h"

namespace marvo::test {

// Answers with whatever the test put into `snapshot`, read at the time of the call. The stream is
// an empty default, so a change is seen by asking again.
struct FixedStatuses final : OutboundStatusSnapshots {
    OutboundStatusSnapshot snapshot;
    [[nodiscard]] OutboundStatusSnapshot current() const override { return snapshot; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

// A paid sale of company "C1" in shop "S1", created on `createdAt`, with one line of 3 x 10 of
// product "P1" (line "<id>-L1").
inline OrderSnapshot soldOrder(const QString& id, const QString& number, const QString& createdAt) {
    OrderSnapshot s;
    s.id = id;
    s.companyId = QStringLiteral("C1");
    s.orderNumber = number;
    s.orderType = QStringLiteral("SALE");
    s.createdAt = createdAt;
    s.displaySoldAt = createdAt;
    s.isPaid = true;
    s.deleted = false;
    OrderDetailRecord d;
    d.id = QStringLiteral("D-") + id;
    d.orderId = id;
    d.shopId = QStringLiteral("S1");
    d.shop = OrderShopRecord{QStringLiteral("S1"), QStringLiteral("Chilonzor")};
    d.customerId = QStringLiteral("CU1");
    d.customer = OrderCustomerRecord{QStringLiteral("Ali"), QStringLiteral("Valiyev"), QStringLiteral("Ali Valiyev"), {}, {}, {}};
    d.user = OrderUserRecord{QStringLiteral("U1"), QStringLiteral("Dilnoza"), {}, {}, {}};
    // Matches the single line of 3 x 10 below; a test that replaces the lines and looks at totals
    // has to set this as well.
    d.totalPrice = 30.0;
    d.totalProductsMeasurementValue = 3.0;
    OrderItemRecord line;
    line.id = id + QStringLiteral("-L1");
    line.productId = QStringLiteral("P1");
    line.price = 10.0;
    line.totalPrice = 30.0;
    line.measurementValue = 3.0;
    line.returnedMeasurementValue = 0.0;
    OrderProductRecord product;
    product.id = QStringLiteral("P1");
    product.name = QStringLiteral("Green tea");
    line.product = product;
    d.orderItems = std::vector<OrderItemRecord>{line};
    s.orderDetail = d;
    return s;
}

// Without `total` the line costs quantity x price, so 1.5 at 8000 gives 12000. Passing one allows
// a total that disagrees slightly with the quantity, as for goods sold by weight.
inline OrderItemRecord lineOf(const QString& id, const QString& product, double quantity, double price,
                              std::optional<double> total = std::nullopt) {
    OrderItemRecord line;
    line.id = id;
    line.productId = product;
    line.price = price;
    line.measurementValue = quantity;
    line.totalPrice = total.value_or(quantity * price);
    line.returnedMeasurementValue = 0.0;
    OrderProductRecord p;
    p.id = product;
    p.name = QStringLiteral("Product ") + product;
    line.product = p;
    return line;
}

// Members are initialised from the top down and depend on it: the DAOs come from the fixture's
// database, the client refers to them and to `statuses`, and the repository is built on the
// client.
struct ReturnRig {
    SaleFixture f;
    OrderDao& orders = f.t.db->dao<OrderDao>();
    FixedStatuses statuses;
    return_exchange::ReturnExchangeDbClient client{orders, f.t.db->dao<ProductDao>(), f.t.db->dao<CashboxDao>(),
                                                   f.t.db->dao<CompanyDao>(), &statuses, *f.storage,
                                                   &f.t.db->dao<CustomerDao>()};
    return_exchange::ReturnExchangeRepositoryImpl repository{client};

    void store(const OrderSnapshot& order) { runSync(orders.put(order)); }
    // The ids of one page of the list, in the order the repository gives them. The defaults span
    // February 2026 and shop S1, where soldOrder places its sales.
    QStringList listed(const QString& search = {}, std::optional<QString> shop = QStringLiteral("S1"), int page = 1,
                       int limit = 100, const QString& start = QStringLiteral("2026-02-01"),
                       const QString& end = QStringLiteral("2026-03-01"), qint64* count = nullptr) {
        auto answer = runSync(repository.getOrders(std::nullopt, start, end, limit, page, search, shop));
        if (count) *count = answer.count;
        QStringList ids;
        // An order without an id still adds an empty entry, so the length equals the number of
        // orders returned.
        for (const auto& o : answer.orders) ids << o.id.value_or(QString());
        return ids;
    }
};

}  // namespace marvo::test
