/*
 * Stores company payment types in one SQLite table and converts between table rows and snapshots.
 * The static forms take an open Sql and do the work, while the task forms run them through the
 * database object and copy their arguments into the lambda. List reads pass through `_ordered` and
 * then `_snapshot`; writes pass through `_putAll` and then `_row`. The watch runs the same read as
 * getAll, so both give the same order.
 */
#include "core/database_sqlite/daos/company_payment_type_dao.h"

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/services/logging/log.h"

namespace marvo {

std::vector<CompanyPaymentTypeTableData> CompanyPaymentTypeDao::_ordered(Sql& sql) {
    // The rowid breaks ties so that equal sequences keep a fixed order: rowids 1, 2, 3 with
    // sequences 2, NULL, 2 come out as 2, 1, 3.
    return selectRows<CompanyPaymentTypeTableData>(sql, QStringLiteral("ORDER BY sequence ASC, rowid ASC"));
}

CompanyPaymentTypeSnapshot CompanyPaymentTypeDao::_snapshot(const CompanyPaymentTypeTableData& r) {
    std::optional<PaymentTypeSnapshot> paymentType;
    // The nested object is rebuilt when either column is set. A payment type whose id and name are
    // both missing is therefore read back as no payment type at all.
    if (r.paymentTypeId || r.paymentTypeName) paymentType = PaymentTypeSnapshot{r.paymentTypeId, r.paymentTypeName};
    return {r.id,   r.companyId,         paymentType, r.token, r.name, r.isCashPaymentType,
            r.sequence, r.dontShowInMakePayment, r.isEditable};
}

CompanyPaymentTypeTableData CompanyPaymentTypeDao::_row(const CompanyPaymentTypeSnapshot& s) {
    // The values are positional and must follow the field order of the table struct. A missing id
    // turns into an empty string here, which is why `_putAll` filters such entries out first.
    return {s.id.value_or(QString()),
            s.companyId,
            s.paymentType ? s.paymentType->id : std::nullopt,
            s.paymentType ? s.paymentType->name : std::nullopt,
            s.token,
            s.name,
            s.isCashPaymentType,
            s.sequence,
            s.dontShowInMakePayment,
            s.isEditable};
}

void CompanyPaymentTypeDao::_putAll(Sql& sql, const std::vector<CompanyPaymentTypeSnapshot>& types) {
    std::vector<CompanyPaymentTypeSnapshot> withId;
    for (const auto& t : types)
        if (t.id && !t.id->isEmpty()) withId.push_back(t);
    const auto kept = keepFirstPerKey(withId, [](const CompanyPaymentTypeSnapshot& t) { return t.id; });
    // Every column written, NULLs included: the server's list overwrites, it never merges.
    for (const auto& t : kept) upsert(sql, CompanyPaymentTypeTableCompanion::of(_row(t)));
}

std::vector<CompanyPaymentTypeSnapshot> CompanyPaymentTypeDao::getAll(Sql& sql) {
    std::vector<CompanyPaymentTypeSnapshot> out;
    for (const auto& r : _ordered(sql)) out.push_back(_snapshot(r));
    return out;
}

void CompanyPaymentTypeDao::replaceAll(Sql& sql, const std::vector<CompanyPaymentTypeSnapshot>& types) {
    sql.transaction([&] {
        // Clearing and refilling share one transaction, so a failed insert brings the old rows
        // back. A list without a single usable id leaves the table empty.
        clear(sql);
        _putAll(sql, types);
    });
}

void CompanyPaymentTypeDao::putAll(Sql& sql, const std::vector<CompanyPaymentTypeSnapshot>& types) {
    // Rows whose ids are not in the list stay as they are, unlike in replaceAll.
    sql.transaction([&] { _putAll(sql, types); });
}

int CompanyPaymentTypeDao::clear(Sql& sql) { return deleteAll<CompanyPaymentTypeTableData>(sql); }

Stream<std::vector<CompanyPaymentTypeSnapshot>> CompanyPaymentTypeDao::watchAll() {
    return _db.watchReads<std::vector<CompanyPaymentTypeSnapshot>>(tablesOf<CompanyPaymentTypeTableData>(),
                                                                  [](Sql& sql) { return getAll(sql); });
}

QCoro::Task<std::vector<CompanyPaymentTypeSnapshot>> CompanyPaymentTypeDao::getAll() {
    return _db.read([](Sql& sql) { return getAll(sql); });
}

QCoro::Task<bool> CompanyPaymentTypeDao::replaceAll(std::vector<CompanyPaymentTypeSnapshot> types) {
    return loggedWrite(_db, tablesOf<CompanyPaymentTypeTableData>(), [types](Sql& sql) { replaceAll(sql, types); },
                       QStringLiteral("replace paymentTypes error"));
}

QCoro::Task<> CompanyPaymentTypeDao::putAll(std::vector<CompanyPaymentTypeSnapshot> types) {
    return _db.write(tablesOf<CompanyPaymentTypeTableData>(), [types](Sql& sql) { putAll(sql, types); });
}

QCoro::Task<int> CompanyPaymentTypeDao::count() {
    return _db.read([](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM company_payment_types"));
        return n ? static_cast<int>(SqlTraits<qint64>::read(*n, "count").value_or(0)) : 0;
    });
}

QCoro::Task<int> CompanyPaymentTypeDao::clear() {
    return _db.write(tablesOf<CompanyPaymentTypeTableData>(), [](Sql& sql) { return clear(sql); });
}

}  // namespace marvo
