#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/tables/marvo_pay_pending_payment_table.h"

namespace marvo {

class MarvoSqliteDatabase;

// Orders whose QR payment was started and not yet settled. Each row carries the company whose
// session started it: the rows survive a logout, and a session reconciles only its own company's.
class MarvoPayPendingPaymentDao {
public:
    explicit MarvoPayPendingPaymentDao(MarvoSqliteDatabase& db) : _db(db) {}

    QCoro::Task<> upsert(std::optional<QString> invoiceId, QString orderId, QString companyId);
    // Registers the order before any invoice exists; an existing row stays unchanged.
    QCoro::Task<> insertIfAbsent(QString orderId, QString companyId);
    // The rows of one company, in no defined order. Rows without a company (stored before rows
    // carried one) are stamped with this company first and returned with its own.
    QCoro::Task<std::vector<MarvoPayPendingPaymentTableData>> readAll(QString companyId);
    QCoro::Task<std::optional<MarvoPayPendingPaymentTableData>> readByOrderId(QString orderId);
    QCoro::Task<int> deleteByOrderId(QString orderId);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
