#include "core/database_sqlite/daos/company_dao.h"

#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

namespace {
// A delete on "company" cascades into these; watchers of any of them must hear of it.
QStringList companyCascade() {
    return {QStringLiteral("company"),           QStringLiteral("shops"),
            QStringLiteral("shop_phone_numbers"), QStringLiteral("shop_working_hours"),
            QStringLiteral("shop_cash_boxes"),    QStringLiteral("cashboxes"),
            QStringLiteral("cashbox_payment_types"), QStringLiteral("product_settings"),
            QStringLiteral("product_setting_discounts")};
}
}  // namespace

std::optional<CompanyTableData> CompanyDao::get(Sql& sql, const QString& id) {
    return selectOne<CompanyTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
}

void CompanyDao::add(Sql& sql, const CompanyTableData& row) { upsert(sql, row); }

void CompanyDao::replace(Sql& sql, const CompanyTableData& row) {
    sql.transaction([&] {
        add(sql, row);
        sql.exec(QStringLiteral("DELETE FROM company WHERE NOT (id = ?)"), {row.id});
    });
}

int CompanyDao::clear(Sql& sql) { return deleteAll<CompanyTableData>(sql); }

QCoro::Task<std::optional<CompanyTableData>> CompanyDao::get(QString id) {
    return _db.read([id](Sql& sql) { return get(sql, id); });
}

Stream<std::optional<CompanyTableData>> CompanyDao::watchCompany(QString id) {
    return _db.watchReads<std::optional<CompanyTableData>>({QStringLiteral("company")},
                                                           [id](Sql& sql) { return get(sql, id); });
}

QCoro::Task<std::vector<CompanyTableData>> CompanyDao::getAll() {
    return _db.read([](Sql& sql) { return selectRows<CompanyTableData>(sql); });
}

QCoro::Task<> CompanyDao::add(CompanyTableData row) {
    return _db.write(TableNames{"company"}, [row](Sql& sql) { add(sql, row); });
}

QCoro::Task<> CompanyDao::replace(CompanyTableData row) {
    return _db.write(companyCascade(), [row](Sql& sql) { replace(sql, row); });
}

QCoro::Task<int> CompanyDao::clear() {
    return _db.write(companyCascade(), [](Sql& sql) { return clear(sql); });
}

}  // namespace marvo
