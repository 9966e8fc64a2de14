#pragma once

// Random sales around February 2026 and random writes of every kind the order store takes (and
// rows written by hand past it), for the sales history's tests that compare two ways of reading.

#include <random>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "sales_support.h"

namespace marvo::test {

inline OrderSnapshot lineSold(OrderSnapshot o, double quantity, double returned) {
    auto& line = o.orderDetail->orderItems->front();
    line.measurementValue = quantity;
    line.returnedMeasurementValue = returned;
    return o;
}

// Random orders around February and random writes of every kind the store takes, drawn from one
// seed so that a failure repeats. Amounts are quarters and quantities halves: sums come out the
// same in any order of adding.
// Rows written by hand, past the store, each a statement over the order ?1 (none: the order's lines
// moved, moveLines()).
inline const std::vector<const char*> handWrites{
    "update orders set total_price = total_price + 1, order_type = 'SALE' where id = ?1",
    "update order_payments set paid_amount = paid_amount + 2.5 where order_id = ?1",
    // a searched name changed in place
    "update orders set order_number_lower = 'zq-' || id, customer_name_lower = null where id = ?1",
    // the row replaced by a copy of itself, which takes another rowid
    "insert or replace into orders select * from orders where id = ?1",
    // an insert over the stored id, ignored
    "insert or ignore into orders select * from orders where id = ?1",
    // an upsert moving the order to another shop and cashier
    "insert into orders select * from orders where id = ?1 on conflict (id) do update set shop_id = 'S2', user_id = 'U2'",
    // a line's sold and returned measure changed in place
    "update order_items set measurement_value = measurement_value + 1.5, returned_measurement_value = 0.5 where order_id = ?1",
    nullptr,
    // the order's lines removed
    "delete from order_items where order_id = ?1",
    // a payment's type changed in place
    "update order_payments set company_payment_type_id = 'HUMO' where rowid = "
    "(select min(rowid) from order_payments where order_id = ?1)",
    // a payment by card added, with no type row
    "insert or ignore into order_payments (order_id, payment_id, company_payment_type_id, paid_amount) "
    "select id, 'by-hand', 'CARD', 2.5 from orders where id = ?1",
    // the order's payments removed
    "delete from order_payments where order_id = ?1",
    // a line's first seller removed: the next one is its seller
    "delete from order_item_sellers where rowid = (select min(rowid) from order_item_sellers where order_id = ?1)",
    // the first seller written again, after the others
    "insert or replace into order_item_sellers select * from order_item_sellers where "
    "rowid = (select min(rowid) from order_item_sellers where order_id = ?1)",
    // a payment type's name changed in place: its payments count under the new name
    "update order_payment_company_payment_types set name = 'Humo' where rowid = "
    "(select min(rowid) from order_payment_company_payment_types where order_id = ?1)",
    // a payment's type row removed: the payment counts under no name
    "delete from order_payment_company_payment_types where rowid = (select max(rowid) "
    "from order_payment_company_payment_types where order_id = ?1)",
    // columns the search reads set to what they hold, and one it does not read changed
    "update orders set created_at = '2026-02-02 00:00:00', total_price = total_price, "
    "order_number_lower = order_number_lower where id = ?1",
    // the sellers changed in place
    "update or ignore order_item_sellers set seller_id = 'U7' where order_id = ?1",
};

// The order's lines moved to another stored order, with their products.
inline void moveLines(Sql& sql, const QString& id) {
    sql.exec(q("pragma defer_foreign_keys = on"));
    for (const char* table : {"order_item_product_custom_fields", "order_item_products", "order_items"})
        sql.exec(QStringLiteral("update %1 set order_id = coalesce((select max(id) from orders where "
                                "id < ?1), ?1), item_id = item_id || '-moved-' || ?1 where order_id = ?1")
                     .arg(QLatin1String(table)),
                 {id});
}

struct RandomSales {
    SalesRig& rig;
    std::mt19937 random{20260228};
    int made = 0;

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    double quarters(int most) { return below(most * 4 + 1) / 4.0; }
    QString anyId() { return QStringLiteral("O%1").arg(below(made)); }

    QString soldAt() {
        switch (below(12)) {
            case 0: return q("2026-01-31 23:00:00");
            case 1: return q("2026-03-01 08:00:00");
            case 2: return {};
            default: return QStringLiteral("2026-02-%1 %2:15:00").arg(1 + below(28), 2, 10, QLatin1Char('0')).arg(10 + below(9));
        }
    }

    OrderSnapshot order(const QString& id) {
        OrderSnapshot o = soldOrder(id, QStringLiteral("AB-") + id, soldAt());
        const int type = below(6);
        o.orderType = type == 0 ? q("RETURN") : type == 1 ? q("EXCHANGE") : q("SALE");
        o.orderDetail->totalPrice = (type == 0 ? -1 : 1) * quarters(40);
        o.orderDetail->totalProductsMeasurementValue = below(8) / 2.0;
        o.orderDetail->totalServicesMeasurementValue = below(3) / 2.0;
        o.deleted = below(10) == 0;
        o.createdOffline = below(2) == 0;
        if (o.createdOffline && below(3) > 0) o.serverConfirmedAtMs = 1'770'000'000'000 + made;
        if (type == 0 && made > 0) o.parentId = anyId();
        o = lineSold(o, 0.5 + below(6) / 2.0, type == 0 ? 0.5 : below(2) / 2.0);
        static const char* const names[][2] = {{"CASH", "Cash"}, {"CARD", "Card"}, {"UZC", "Uzcard"}, {"HUMO", "Humo"}};
        for (int n = below(3); n > 0; --n) {
            const auto* type = names[below(4)];
            o = paidWith(o, q(type[0]), q(type[1]), quarters(30), below(3) == 0 ? quarters(2) : 0);
        }
        // Sellers of the line, the first of them its seller; ids that hold the characters the
        // search's copy of the rows separates and escapes its sets of ids with.
        static const char* const sellers[] = {"U7", "U8", "U8\x1fU7", "U7\x1e"};
        std::vector<OrderSellersRecord> lineSellers;
        for (int n = below(3), first = below(4); n > 0; --n, first = (first + 1) % 4)
            lineSellers.push_back({QStringLiteral("SL%1").arg(first), q(sellers[first]), std::nullopt});
        if (!lineSellers.empty()) o.orderDetail->orderItems->front().sellers = lineSellers;
        // Names the typed texts below find or miss: "%" and "_" as themselves, a quote, Cyrillic.
        static const char* const customers[] = {"Ali Valiyev", "Фиона Ким", "50% off", "a_b shop", "Say \"hi\" ab-"};
        if (below(5) == 0) o.orderDetail->customer.reset();
        else o.orderDetail->customer->name = q(customers[below(5)]);
        o.orderDetail->user->name = below(2) ? q("Dilnoza") : q("Bobur Ab-");
        if (below(8) == 0) o.orderDetail.reset();
        return o;
    }

    void newOrder() {
        const QString id = QStringLiteral("O%1").arg(made++);
        rig.store(order(id));
        if (below(6) == 0)
            rig.statuses.snapshot.set(OutboundEntityKind::order, id,
                                      below(2) ? OutboundEntityStatus::failed : OutboundEntityStatus::sending);
    }

    // One write of a random kind.
    void write() {
        if (made < 5) return newOrder();
        const QString id = anyId();
        switch (below(8)) {
            case 0: return newOrder();
            case 1: return rig.store(order(id));  // written again whole, perhaps on another day
            case 2: {  // edited in place: a returned quantity, perhaps the day and total too
                const bool lineOnly = below(2) == 0;
                runSync(rig.f.t.db->write(TableNames(OrderDao::allTables()), [&](Sql& sql) {
                    (void)OrderDao::rewrite(sql, id, [&](OrderSnapshot& o) {
                        if (!lineOnly) o.displaySoldAt = soldAt();
                        if (o.orderDetail && !lineOnly) o.orderDetail->totalPrice = quarters(40);
                        if (o.orderDetail && o.orderDetail->orderItems && !o.orderDetail->orderItems->empty())
                            o.orderDetail->orderItems->front().returnedMeasurementValue = below(3) / 2.0;
                    });
                }));
                return;
            }
            case 3: return runSync(rig.orders.deleteOrder(id));
            case 4: return runSync(rig.orders.deleteById(id));
            case 5: return runSync(rig.orders.markChanged(id, std::nullopt));
            case 6: {  // a page of the back office's copies
                std::vector<OrderSnapshot> page;
                for (int n = 0; n < 3; ++n) page.push_back(order(anyId()));
                runSync(rig.orders.addBulk(std::move(page)));
                return;
            }
            default:  // a row written by hand, past the store
                runSync(rig.f.t.db->write(TableNames("orders", "order_payments", "order_items", "order_item_sellers",
                                                     "order_payment_company_payment_types"),
                                          [&](Sql& sql) {
                    const char* write = handWrites[static_cast<std::size_t>(below(static_cast<int>(handWrites.size())))];
                    if (write) sql.exec(q(write), {id});
                    else moveLines(sql, id);
                }));
                return;
        }
    }
};

}  // namespace marvo::test
