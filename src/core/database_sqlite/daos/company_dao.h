#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/tables/company_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The signed-in company's row. Errors reach the caller unchanged.
class CompanyDao {
public:
    explicit CompanyDao(MarvoSqliteDatabase& db) : _db(db) {}

    QCoro::Task<std::optional<CompanyTableData>> get(QString id);
    // The row of `id` now and after every write to "company" (also when unchanged).
    [[nodiscard]] Stream<std::optional<CompanyTableData>> watchCompany(QString id);
    QCoro::Task<std::vector<CompanyTableData>> getAll();
    QCoro::Task<> add(CompanyTableData row);
    // Upserts the row, then deletes every other company (their shops and cashboxes cascade).
    QCoro::Task<> replace(CompanyTableData row);
    QCoro::Task<int> clear();

    static std::optional<CompanyTableData> get(Sql& sql, const QString& id);
    // Upsert by id: a present field overwrites, an absent one keeps the stored value.
    static void add(Sql& sql, const CompanyTableData& row);
    static void replace(Sql& sql, const CompanyTableData& row);
    static int clear(Sql& sql);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
