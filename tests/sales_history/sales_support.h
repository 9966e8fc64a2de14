/*
 * Builds order snapshots with payments and runs the real sales repository over a fixture's
 * database. A test stores orders through the rig's DAO and reads them back through the repository,
 * so both ends share one database file. Calls are run synchronously, so a stored order can be
 * queried on the next line.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "../shifts_returns/return_support.h"
#include "features/sales_history/data/all_sales_repository_impl.h"

namespace marvo::test {

inline QString q(const char* text) { return QString::fromUtf8(text); }

// Adds a payment of `amount` through company payment type `typeId` named `name`.
inline OrderSnapshot paidWith(OrderSnapshot order, const QString& typeId, const QString& name, double amount,
                              double returned = 0) {
    OrderPaymentRecord payment;
    // The order must already have an id and a detail, as both are dereferenced unchecked. Order
    // "A" paid through type "T1" gets payment id "A-PT1", so paying twice through one type would
    // repeat the id.
    payment.id = *order.id + QStringLiteral("-P") + typeId;
    payment.companyPaymentTypeId = typeId;
    OrderCompanyPaymentTypeRecord type;
    type.id = typeId;
    type.name = name;
    payment.companyPaymentType = type;
    payment.paidAmount = amount;
    payment.returnedAmount = returned;
    // This is a copy, empty when the order has no payments yet, so the longer list has to be
    // written back.
    auto payments = order.orderDetail->orderPayments.value_or(std::vector<OrderPaymentRecord>{});
    payments.push_back(payment);
    order.orderDetail->orderPayments = payments;
    return order;
}

// The sales history over a real database file, with the outbound queue's statuses set by hand.
struct SalesRig {
    SaleFixture f;
    // Bound to the fixture's database, so `f` must stay declared first; likewise `statuses`
    // precedes the repository that takes its address.
    OrderDao& orders = f.t.db->dao<OrderDao>();
    FixedStatuses statuses;
    sales_history::AllSalesRepositoryImpl repository{*f.t.db, *f.storage, &statuses};

    void store(const OrderSnapshot& order) { runSync(orders.put(order)); }
    // February 2026, every tab, 100 a page.
    static sales_history::SalesQuery february() {
        sales_history::SalesQuery query;
        query.startDate = QStringLiteral("2026-02-01");
        query.endDate = QStringLiteral("2026-02-28");
        query.limit = 100;
        return query;
    }
    // Flattens the day groups into ids in the order returned. `count` receives the page's own
    // count, not the number of ids, and an order without an id appears as an empty string.
    QStringList listed(const sales_history::SalesQuery& query, qint64* count = nullptr) {
        const auto page = runSync(repository.getOrdersByDate(query));
        if (count) *count = page.count;
        QStringList ids;
        for (const auto& day : page.groups)
            for (const auto& order : day.orders) ids << order.id.value_or(QString());
        return ids;
    }
};

}  // namespace marvo::test
