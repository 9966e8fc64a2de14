#pragma once

// A till that takes goods back, over one SQLite file: the return list as the return screen reads
// it, both tills' writes of a return and an exchange (the sale page's and the quick sale's), and the
// real payment write.

#include <QString>

#include <cmath>
#include <utility>
#include <vector>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"
#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "features/return_exchange/presentation/blocs/order_bloc.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_repository_impl.h"
#include "payment/payment_store_fixture.h"
#include "support/permission_tree.h"

namespace marvo::test {

enum class TillKind { salePage, quickSale };

// A product on the shelf of shop-1 with a retail price there (what a scan into an exchange sells at).
inline ProductSnapshot pricedProduct(const QString& id, double active, double price) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Product ") + id;
    row.productTypeId = QStringLiteral("69e939aa-9b8f-46a9-b605-8b2675475b7b");
    row.retailPrice = price;
    ProductShopStockTableData stock;
    stock.productId = id;
    stock.shopId = QStringLiteral("shop-1");
    stock.totalActiveMeasurementValue = active;
    stock.totalInactiveMeasurementValue = 0;
    ProductShopPriceTableData shopPrice;
    shopPrice.productId = id;
    shopPrice.shopId = QStringLiteral("shop-1");
    shopPrice.retailPrice = price;
    return ProductSnapshot(row, {}, {stock}, {shopPrice});
}

struct ReturnDesk {
    PaymentStore store;
    OpenOrderWriteQueue queue;
    SequentialIds orderIds{QStringLiteral("order-")};
    std::shared_ptr<SaleDbClient> client = std::make_shared<SaleDbClient>(*store.db, *store.storage, queue, orderIds, store.clock);
    SaleRepositoryImpl orders{client};
    return_exchange::ReturnExchangeDbClient listClient{store.db->dao<OrderDao>(), store.db->dao<ProductDao>(),
                                                       store.db->dao<CashboxDao>(), store.db->dao<CompanyDao>(),
                                                       nullptr, *store.storage};
    return_exchange::ReturnExchangeRepositoryImpl list{listClient};

    ReturnDesk() { runSync(store.storage->setCurrentShopId(QStringLiteral("shop-1"))); }

    // A paid sale of `productId`: one line per (units, price), lines "<saleId>-L1", "-L2"...
    void sell(const QString& saleId, const QString& productId, const std::vector<std::pair<double, double>>& lines) {
        std::vector<OrderItemRecord> records;
        int n = 0;
        for (const auto& [units, price] : lines) {
            OrderItemRecord line = orderLine(productId, units, price);
            line.id = saleId + QStringLiteral("-L") + QString::number(++n);
            OrderProductRecord product;
            product.id = productId;
            product.name = QStringLiteral("Product ") + productId;
            line.product = product;
            records.push_back(line);
        }
        auto sale = openOrder(saleId, std::move(records));
        sale.isPaid = true;
        store.put(sale);
    }

    void grant(bool mayReturn) {
        ASSERT_TRUE(runSync(store.db->dao<UserPermissionsDao>().replace(
            permissionsOf(Grants{{"order-return", mayReturn}, {"all-sales", true}}, QStringLiteral("user-1")))));
    }

    // The sale's lines as the return list offers them.
    std::vector<OrderItemEntity> offered(const QString& saleId) {
        const OrderEntity order = runSync(list.getOrder(saleId));
        return order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : std::vector<OrderItemEntity>{};
    }
    double offeredOn(const QString& saleId, std::size_t line) {
        return return_exchange::returnableQuantity(offered(saleId).at(line));
    }

    // A return of `units` of each chosen line of the list (by its place), as either till writes it
    // from the return screen; empty when the list no longer offers that much.
    QString openReturn(const QString& saleId, const std::vector<std::pair<std::size_t, double>>& chosen) {
        const auto lines = offered(saleId);
        std::vector<OrderItemEntity> items;
        for (const auto& [index, units] : chosen) items.push_back(return_exchange::OrderBloc::selectedItem(lines.at(index), units));
        const ReturnOrderResult written =
            runSync(orders.returnOrder(QStringLiteral("cb-1"), items, {}, saleId, QStringLiteral("shop-1")));
        return written.order.orderId.value_or(QString());
    }

    // `units` of `productId` scanned into the open return `orderId`: it becomes an exchange. The sale
    // page adds the line to the stored order; the quick sale writes its whole cheque (its returned
    // lines and its new goods) over it.
    void sellInto(TillKind till, const QString& orderId, const QString& productId, double units) {
        if (till == TillKind::salePage) {
            AddItemRequest line;
            line.orderId = orderId;
            line.productId = productId;
            line.quantity = units;
            runSync(orders.addItem(line, std::nullopt));
            return;
        }
        const OrderSnapshot stored = store.order(orderId);
        std::vector<OrderItemEntity> returned;
        for (const auto& line : *stored.orderDetail->orderItems) {
            OrderItemEntity e;
            e.id = line.id;
            e.productId = line.productId;
            e.product.id = line.productId;
            e.price = Num(line.price.value_or(0));
            e.measurementValue = Num(0);
            e.returnedMeasurementValue = Num(line.returnedMeasurementValue.value_or(0));
            e.totalPrice = Num(std::abs(line.totalPrice.value_or(0)));
            returned.push_back(e);
        }
        std::vector<SaleOrderItemEntity> lines{fiscalSaleLine(productId, units, 30, false)};
        double total = 30 * units;
        for (auto line : mapOrderItemToEntity(returned, {}, true)) {
            line.freePrice = false;
            total -= std::abs(returnedTotalPrice(line));
            lines.push_back(line);
        }
        SaleOrderEntity order;
        order.orderId = orderId;
        order.orderNumber = stored.orderNumber;
        order.orderType = QStringLiteral("EXCHANGE");
        order.totalPrice = Num(total);
        runSync(orders.updateOrder(order, QStringLiteral("h-1"), QStringLiteral("cb-1"), QStringLiteral("Till 1"), lines,
                                   QStringLiteral("shop-1"), QStringLiteral("Shop 1")));
    }

    // Pays the stored order in cash, whatever it is; the refusal's text, empty when it was paid.
    QString pay(const QString& orderId) {
        const OrderSnapshot order = store.order(orderId);
        const double total = order.orderDetail->totalPrice.value_or(0);
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = order.orderType.value_or(QString());
        r.isRefund = total < 0;
        r.payments.insert({cashType(), std::abs(total)});
        try {
            runSync(store.repo->makePayment(r));
        } catch (const DbException& e) {
            return e.message();
        }
        return {};
    }

    // What the paid documents of the sale refunded (their returned lines' money).
    double refunded(const QString& saleId) {
        return -store.number(QStringLiteral("SELECT coalesce(sum(i.total_price), 0) FROM order_items i JOIN orders o ON o.id = i.order_id "
                                            "WHERE o.parent_id = '") +
                             saleId + QStringLiteral("' AND o.is_paid = 1 AND i.returned_measurement_value > 0"));
    }
    // The units the paid documents of the sale took back.
    double takenBack(const QString& saleId) {
        return store.number(QStringLiteral("SELECT coalesce(sum(i.returned_measurement_value), 0) FROM order_items i JOIN orders o "
                                           "ON o.id = i.order_id WHERE o.parent_id = '") +
                            saleId + QStringLiteral("' AND o.is_paid = 1"));
    }
    std::vector<double> returnedOnSale(const QString& saleId) {
        std::vector<double> out;
        const OrderSnapshot sale = store.order(saleId);
        for (const auto& line : *sale.orderDetail->orderItems) out.push_back(line.returnedMeasurementValue.value_or(0));
        return out;
    }
};

}  // namespace marvo::test
