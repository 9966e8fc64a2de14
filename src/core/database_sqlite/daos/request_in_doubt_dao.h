#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/database_sqlite/tables/request_in_doubt_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The requests in doubt of every company on this computer (requests_in_doubt): one row per
// request key within a company, written before the request goes out and removed once the back
// office's records have settled it. Nothing here knows what a record says; the feature that keeps
// it reads and changes it.
class RequestInDoubtDao {
public:
    explicit RequestInDoubtDao(MarvoSqliteDatabase& db) : _db(db) {}

    // A change of one row's record: the new record, or none to leave the row as it is.
    using Amend = std::function<std::optional<QString>(const RequestInDoubtTableData&)>;

    // Writes the row, replacing the company's row of the same key.
    QCoro::Task<> keep(RequestInDoubtTableData row);
    // Writes the row unless the company already keeps one of its key; true when written.
    QCoro::Task<bool> keepFirst(RequestInDoubtTableData row);
    QCoro::Task<std::optional<RequestInDoubtTableData>> find(QString companyId, QString requestKey);
    // The company's rows of these kinds (every kind when empty), oldest sending first.
    QCoro::Task<std::vector<RequestInDoubtTableData>> ofCompany(QString companyId, QStringList kinds = {});
    QCoro::Task<int> count(QString companyId, QStringList kinds = {});
    QCoro::Task<> forget(QString companyId, QString requestKey);
    // Changes the records of the company's rows of these kinds in one transaction, on the
    // database's worker: `change` must not touch anything of the event loop. Rows forgotten
    // meanwhile stay forgotten. Answers how many rows changed.
    QCoro::Task<int> amend(QString companyId, QStringList kinds, Amend change);

    // The synchronous forms, inside the caller's read or write body.
    [[nodiscard]] static const QStringList& tables();  // what a write of requests in doubt declares
    static void keep(Sql& sql, const RequestInDoubtTableData& row);
    static bool keepFirst(Sql& sql, const RequestInDoubtTableData& row);
    [[nodiscard]] static std::optional<RequestInDoubtTableData> find(Sql& sql, const QString& companyId, const QString& requestKey);
    [[nodiscard]] static std::vector<RequestInDoubtTableData> ofCompany(Sql& sql, const QString& companyId,
                                                                        const QStringList& kinds = {});
    [[nodiscard]] static int count(Sql& sql, const QString& companyId, const QStringList& kinds = {});
    static int forget(Sql& sql, const QString& companyId, const QString& requestKey);
    static int amend(Sql& sql, const QString& companyId, const QStringList& kinds, const Amend& change);

    // Earlier builds kept these requests in the settings store, which every logout empties: the
    // repayments under "debtRepaymentInDoubt:<key>" and the product creations, by barcode, under
    // "unansweredProductCreates". Moves them into the table (tagged with the company they name,
    // else the company signed in) and removes the settings entries. Part of the schema upgrade, so
    // it runs once, before the settings store is read.
    static int adoptSettingsRecords(Sql& sql);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
