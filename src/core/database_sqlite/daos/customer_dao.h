#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/database_sqlite/models/customer_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// Answers which of the given customer ids still carry unsent local changes. It runs inside the
// store's transaction on the database worker (the outbound queue lives in the same database), so
// the merge and the queue read see one state.
using PendingCustomerMutations = std::function<QSet<QString>(Sql&, const QSet<QString>&)>;

// The only reader and writer of customers, customer_phone_numbers and customer_cards.
class CustomerDao {
public:
    static constexpr int pageSize = 10;

    explicit CustomerDao(MarvoSqliteDatabase& db);

    // Start-up wiring replaces the default, which answers that nothing is pending.
    void setPendingMutationsAmong(PendingCustomerMutations hook);
    [[nodiscard]] static QSet<QString> nothingPending(Sql&, const QSet<QString>&) { return {}; }

    // None for a missing or empty id, without touching the database; errors are logged.
    QCoro::Task<std::optional<CustomerSnapshot>> get(std::optional<QString> id);
    QCoro::Task<std::optional<CustomerSnapshot>> find(QString id);
    // One snapshot per found id, in no guaranteed order.
    QCoro::Task<std::vector<CustomerSnapshot>> getAll(QStringList ids);
    QCoro::Task<> put(CustomerSnapshot customer);
    // The server merge; false after an error (logged), with nothing written.
    QCoro::Task<bool> addBulk(std::vector<CustomerSnapshot> customers);
    QCoro::Task<bool> importAll(std::vector<CustomerSnapshot> customers);
    QCoro::Task<> deleteById(QString id);
    QCoro::Task<> deleteByIds(QStringList ids);
    QCoro::Task<> clear();
    // Keeps the listed customers (those unsent outbound operations still need); empty = clear.
    QCoro::Task<> clearExcept(QSet<QString> keep);
    QCoro::Task<QSet<QString>> getIds();
    // The same inside the caller's transaction.
    static QSet<QString> getIds(Sql& sql);
    QCoro::Task<int> count();

    // A page (first page 1) of the customers whose name, phone number or card code contains
    // the query literally, and the number of all matches. (0, {}) after an error (logged).
    QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> fullTextSearch(QString query, int page);
    // The same search with its failure raised (logged first), for screens that must tell a failed
    // search from one without matches.
    QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> fullTextSearchOrThrow(QString query, int page);
    QCoro::Task<std::vector<CustomerSnapshot>> searchByPhoneNumber(QStringList numbers);
    QCoro::Task<std::vector<CustomerSnapshot>> searchByPhonePatterns(QStringList globPatterns);

    // The merge of one server customer with the stored one; `nowMs` stamps a first confirmation.
    [[nodiscard]] static CustomerSnapshot mergeFromServer(bool hasPendingChanges,
                                                          const std::optional<CustomerSnapshot>& stored,
                                                          const CustomerSnapshot& incoming, qint64 nowMs);
    [[nodiscard]] static CustomerSnapshot mergeFromServer(bool hasPendingChanges,
                                                          const std::optional<CustomerSnapshot>& stored,
                                                          const CustomerSnapshot& incoming);

    // Synchronous forms for a caller that already holds a transaction (outbound synchronisation
    // checks for duplicate phones, stores the customer and queues its creation in one).
    static std::optional<CustomerSnapshot> find(Sql& sql, const QString& id);
    static std::vector<CustomerSnapshot> getAll(Sql& sql, const QStringList& ids);
    static void putAll(Sql& sql, const std::vector<CustomerSnapshot>& customers);
    static std::vector<CustomerSnapshot> searchByPhonePatterns(Sql& sql, const QStringList& globPatterns);
    static void stampServerConfirmation(Sql& sql, const QString& id, qint64 confirmedAtMs);

    // For the outbound side's conflict rewrites, which delete a local customer together with the
    // orders and queued operations that pointed at it, in the caller's transaction.
    static void deleteByIds(Sql& sql, const QStringList& ids);
    [[nodiscard]] static const QStringList& tables();

private:
    MarvoSqliteDatabase& _db;
    PendingCustomerMutations _pendingMutationsAmong = &CustomerDao::nothingPending;
};

}  // namespace marvo
