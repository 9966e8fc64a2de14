#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/outbound_operation_record.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The local side of customer conflicts: the reads an offer needs and the rewrites of a decision.
// Each rewrite is one transaction: orders, their queued operations, debts and the customer rows
// change together or not at all.
class CustomerOutboundLocalDataSource {
public:
    explicit CustomerOutboundLocalDataSource(MarvoSqliteDatabase& db) : _db(db) {}

    QCoro::Task<std::optional<CustomerSnapshot>> get(QString customerId);
    // A customer the server confirmed that shares one of these numbers, other than the local one.
    QCoro::Task<std::optional<CustomerSnapshot>> serverCustomerByPhone(QString localId, std::optional<QStringList> phones);
    // The orders that can still be rewritten (unsent creates or edits, parked baskets) of the customer.
    QCoro::Task<std::vector<OrderSnapshot>> unsentOrdersOf(QString customerId);

    // The local customer becomes the server's: orders, debts and operations point at the server id.
    QCoro::Task<> acceptServerCustomer(OutboundOperationRecord resolved, QString localId, QString serverId);
    // The local customer is taken off its unsent orders and deleted.
    QCoro::Task<> detachFromOrders(QString localId);

    [[nodiscard]] static QStringList rewriteTables();
    static std::vector<OrderSnapshot> unsentOrdersOf(Sql& sql, const QString& customerId);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
