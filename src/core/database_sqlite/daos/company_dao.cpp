/*
 * Keeps the company rows: reads, upserts, and deletes that reach dependent tables through
 * cascades. The task and stream methods pass their work to the database object, which runs the
 * static overloads on a Sql. What a write may delete decides which tables it names: adding names
 * the company table alone, while replacing and clearing name the cascaded ones as well.
 */
#include "core/database_sqlite/daos/company_dao.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/cashbox_payment_type_table.h"
#include "core/database_sqlite/tables/cashbox_table.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/shop_cash_box_table.h"
#include "core/database_sqlite/tables/shop_phone_number_table.h"
#include "core/database_sqlite/tables/shop_table.h"
#include "core/database_sqlite/tables/shop_working_hour_table.h"

namespace marvo {

namespace {
// A delete on "company" cascades into these; watchers of any of them must hear of it.
QStringList companyCascade() {
    return schemaRegistry().withCascades(tablesOf<CompanyTableData>());
}
}  // namespace

std::optional<CompanyTableData> CompanyDao::get(Sql& sql, const QString& id) {
    return selectOne<CompanyTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
}

void CompanyDao::add(Sql& sql, const CompanyTableData& row) { upsert(sql, row); }

void CompanyDao::replace(Sql& sql, const CompanyTableData& row) {
    sql.transaction([&] {
        // The row is upserted before the others are deleted, and never deleted itself, so its own
        // shops and cashboxes survive. With A and B stored, replacing by B updates B and removes A
        // with its dependents; clearing the table first would take B's dependents too.
        add(sql, row);
        sql.exec(QStringLiteral("DELETE FROM company WHERE NOT (id = ?)"), {row.id});
    });
}

int CompanyDao::clear(Sql& sql) { return deleteAll<CompanyTableData>(sql); }

QCoro::Task<std::optional<CompanyTableData>> CompanyDao::get(QString id) {
    return _db.read([id](Sql& sql) { return get(sql, id); });
}

Stream<std::optional<CompanyTableData>> CompanyDao::watchCompany(QString id) {
    // The read uses this table alone, so writes to the dependent tables need not trigger it.
    return _db.watchReads<std::optional<CompanyTableData>>(tablesOf<CompanyTableData>(),
                                                           [id](Sql& sql) { return get(sql, id); });
}

QCoro::Task<std::vector<CompanyTableData>> CompanyDao::getAll() {
    return _db.read([](Sql& sql) { return selectRows<CompanyTableData>(sql); });
}

QCoro::Task<> CompanyDao::add(CompanyTableData row) {
    return _db.write(tablesOf<CompanyTableData>(), [row](Sql& sql) { add(sql, row); });
}

QCoro::Task<> CompanyDao::replace(CompanyTableData row) {
    return _db.write(companyCascade(), [row](Sql& sql) { replace(sql, row); });
}

QCoro::Task<int> CompanyDao::clear() {
    return _db.write(companyCascade(), [](Sql& sql) { return clear(sql); });
}

}  // namespace marvo
