#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/tables/marvo_pay_pending_payment_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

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

    // The synchronous forms, on the worker inside a read or write body: settling a QR payment
    // marks the order paid and forgets its pending row in one transaction.
    [[nodiscard]] static const QStringList& tables();  // the tables a write of pending payments declares
    static void upsert(Sql& sql, const std::optional<QString>& invoiceId, const QString& orderId, const QString& companyId);
    static void insertIfAbsent(Sql& sql, const QString& orderId, const QString& companyId);
    [[nodiscard]] static std::optional<MarvoPayPendingPaymentTableData> readByOrderId(Sql& sql, const QString& orderId);
    static int deleteByOrderId(Sql& sql, const QString& orderId);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
