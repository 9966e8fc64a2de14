/*
 * Records payments awaiting settlement, one lookup per order id, with an optional invoice id and
 * the owning company. The statements live in static methods that take a connection, so they can
 * join a caller's transaction. The asynchronous overloads queue those same methods on the
 * database. Listing a company's payments may also assign it rows that have no company yet.
 */
#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/marvo_pay_pending_payment_table.h"

namespace marvo {

namespace {
const QStringList pendingTable = tablesOf<MarvoPayPendingPaymentTableData>();
}

const QStringList& MarvoPayPendingPaymentDao::tables() { return pendingTable; }

void MarvoPayPendingPaymentDao::upsert(Sql& sql, const std::optional<QString>& invoiceId, const QString& orderId,
                                       const QString& companyId) {
    // The namespace is spelled out because the member functions named upsert hide the free one.
    // The row takes the order id first, unlike the parameter list.
    marvo::upsert(sql, Companion<MarvoPayPendingPaymentTableData>::of({orderId, invoiceId, companyId}));
}

void MarvoPayPendingPaymentDao::insertIfAbsent(Sql& sql, const QString& orderId, const QString& companyId) {
    // On a conflict the stored row stays as it is, including an invoice id already recorded; a new
    // row starts without one.
    insert(sql, MarvoPayPendingPaymentTableData{orderId, std::nullopt, companyId}, OnConflict::ignore);
}

std::optional<MarvoPayPendingPaymentTableData> MarvoPayPendingPaymentDao::readByOrderId(Sql& sql, const QString& orderId) {
    return selectOne<MarvoPayPendingPaymentTableData>(sql, QStringLiteral("WHERE order_id = ?"), {orderId});
}

int MarvoPayPendingPaymentDao::deleteByOrderId(Sql& sql, const QString& orderId) {
    return sql.exec(QStringLiteral("DELETE FROM marvo_pay_pending_payment WHERE order_id = ?"), {orderId});
}

QCoro::Task<> MarvoPayPendingPaymentDao::upsert(std::optional<QString> invoiceId, QString orderId, QString companyId) {
    // Arguments are captured by copy because the job can run after this method has returned. The
    // leading Sql argument selects the static overload.
    return _db.write(pendingTable, [invoiceId, orderId, companyId](Sql& sql) { upsert(sql, invoiceId, orderId, companyId); });
}

QCoro::Task<> MarvoPayPendingPaymentDao::insertIfAbsent(QString orderId, QString companyId) {
    return _db.write(pendingTable, [orderId, companyId](Sql& sql) { insertIfAbsent(sql, orderId, companyId); });
}

QCoro::Task<std::vector<MarvoPayPendingPaymentTableData>> MarvoPayPendingPaymentDao::readAll(QString companyId) {
    // Queued as a write because it may update rows before selecting. With companies NULL, '' and
    // "c1" stored, a call for "c2" takes over and returns the first two and leaves the third.
    return _db.write(pendingTable, [companyId](Sql& sql) {
        // Rows stored before payments carried their company have none: the first company that
        // reconciles takes them over, so they are settled once rather than never.
        if (!companyId.isEmpty())
            sql.exec(QStringLiteral("UPDATE marvo_pay_pending_payment SET company_id = ? "
                                    "WHERE company_id IS NULL OR company_id = ''"),
                     {companyId});
        // Equality in SQL is not true for NULL, so rows left without a company by an empty
        // companyId do not match here.
        return selectRows<MarvoPayPendingPaymentTableData>(sql, QStringLiteral("WHERE company_id = ?"), {companyId});
    });
}

QCoro::Task<std::optional<MarvoPayPendingPaymentTableData>> MarvoPayPendingPaymentDao::readByOrderId(QString orderId) {
    return _db.read([orderId](Sql& sql) { return readByOrderId(sql, orderId); });
}

QCoro::Task<int> MarvoPayPendingPaymentDao::deleteByOrderId(QString orderId) {
    return _db.write(pendingTable, [orderId](Sql& sql) { return deleteByOrderId(sql, orderId); });
}

}  // namespace marvo
