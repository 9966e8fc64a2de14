#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The company's payment types in display order: by `sequence` (NULL first), then insertion order.
class CompanyPaymentTypeDao {
public:
    explicit CompanyPaymentTypeDao(MarvoSqliteDatabase& db) : _db(db) {}

    [[nodiscard]] Stream<std::vector<CompanyPaymentTypeSnapshot>> watchAll();
    QCoro::Task<std::vector<CompanyPaymentTypeSnapshot>> getAll();
    // True once the new list is committed; a failure is logged and answers false, old rows kept.
    QCoro::Task<bool> replaceAll(std::vector<CompanyPaymentTypeSnapshot> types);
    QCoro::Task<> putAll(std::vector<CompanyPaymentTypeSnapshot> types);
    QCoro::Task<int> count();
    QCoro::Task<int> clear();

    static std::vector<CompanyPaymentTypeSnapshot> getAll(Sql& sql);
    static void replaceAll(Sql& sql, const std::vector<CompanyPaymentTypeSnapshot>& types);
    static void putAll(Sql& sql, const std::vector<CompanyPaymentTypeSnapshot>& types);
    static int clear(Sql& sql);

    static CompanyPaymentTypeSnapshot _snapshot(const CompanyPaymentTypeTableData& row);
    static CompanyPaymentTypeTableData _row(const CompanyPaymentTypeSnapshot& snapshot);

private:
    static std::vector<CompanyPaymentTypeTableData> _ordered(Sql& sql);
    static void _putAll(Sql& sql, const std::vector<CompanyPaymentTypeSnapshot>& types);
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
