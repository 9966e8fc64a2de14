/*
 * Reads and writes cashboxes together with the payment types configured for them. Each
 * task-returning method hands its work to the database, where the static overload of the same name
 * runs on the given connection. Reads select cashbox rows first and let _withDetails attach the
 * payment rows. Writes go through _validate before the stored set is cleared and filled again.
 */
#include "core/database_sqlite/daos/cashbox_dao.h"

#include "core/database_sqlite/daos/store_state_error.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/cashbox_payment_type_table.h"
#include "core/database_sqlite/tables/cashbox_table.h"

namespace marvo {

namespace {
QStringList cashboxTables() { return schemaRegistry().withCascades(tablesOf<CashboxTableData>()); }
}  // namespace

// Loads the payment rows of all given cashboxes with one query and then sorts them to their
// owners. The result has one snapshot per input row, in the same order, which get relies on.
std::vector<CashboxSnapshot> CashboxDao::_withDetails(Sql& sql, const std::vector<CashboxTableData>& rows) {
    if (rows.empty()) return {};
    SqlValues ids;
    for (const auto& r : rows) ids.emplace_back(r.id);
    const InList in = InList::of(ids);
    const auto config = selectRows<CashboxPaymentTypeTableData>(
        sql, QStringLiteral("WHERE cashbox_id IN %1 ORDER BY rowid").arg(in.sql()), in.values());
    std::vector<CashboxSnapshot> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        CashboxSnapshot s{r, {}};
        // Payment rows arrive in rowid order and keep it within each cashbox; a cashbox without
        // any ends up with an empty list.
        for (const auto& c : config)
            if (c.cashboxId == r.id) s.paymentTypes.push_back(c);
        out.push_back(std::move(s));
    }
    return out;
}

void CashboxDao::_validate(const CashboxSnapshot& s) {
    if (s.cashbox.id.isEmpty() || s.cashbox.companyId.isEmpty() || s.cashbox.shopId.isEmpty())
        throw StoreStateError("cashbox snapshot has no cashbox, company or shop id");
    for (const auto& p : s.paymentTypes)
        if (p.cashboxId != s.cashbox.id) throw StoreStateError("payment configuration belongs to a different cashbox");
}

std::optional<CashboxSnapshot> CashboxDao::get(Sql& sql, const QString& id) {
    // The transaction lets the cashbox row and its payment rows be read from the same state of the
    // database.
    return sql.transaction([&]() -> std::optional<CashboxSnapshot> {
        auto row = selectOne<CashboxTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
        if (!row) return std::nullopt;
        return _withDetails(sql, {*row}).front();
    });
}

std::vector<CashboxSnapshot> CashboxDao::getCashBoxes(Sql& sql, const std::optional<QString>& shopId) {
    return sql.transaction([&] {
        const auto rows = shopId ? selectRows<CashboxTableData>(sql, QStringLiteral("WHERE shop_id = ? ORDER BY rowid"), {*shopId})
                                 : selectRows<CashboxTableData>(sql, QStringLiteral("ORDER BY rowid"));
        return _withDetails(sql, rows);
    });
}

void CashboxDao::replaceAll(Sql& sql, const std::vector<CashboxSnapshot>& cashboxes) {
    // Checked before the transaction opens, so a bad snapshot is refused while the stored set is
    // still complete.
    for (const auto& s : cashboxes) _validate(s);
    sql.transaction([&] {
        clear(sql);
        // All cashboxes go in before the first payment row, so no payment row is written ahead of
        // the cashbox it names.
        for (const auto& s : cashboxes) insert(sql, s.cashbox);
        for (const auto& s : cashboxes)
            for (const auto& p : s.paymentTypes) insert(sql, p);
    });
}

int CashboxDao::clear(Sql& sql) { return deleteAll<CashboxTableData>(sql); }

QCoro::Task<std::optional<CashboxSnapshot>> CashboxDao::get(QString id) {
    return _db.read([id](Sql& sql) { return get(sql, id); });
}

QCoro::Task<std::vector<CashboxSnapshot>> CashboxDao::getCashBoxes(std::optional<QString> shopId) {
    return _db.read([shopId](Sql& sql) { return getCashBoxes(sql, shopId); });
}

QCoro::Task<std::vector<CashboxSnapshot>> CashboxDao::getAll() { return getCashBoxes(std::nullopt); }

QCoro::Task<> CashboxDao::replaceAll(std::vector<CashboxSnapshot> cashboxes) {
    // This is a plain function and not a coroutine, so a StoreStateError leaves the call itself,
    // before a task exists to be awaited.
    for (const auto& s : cashboxes) _validate(s);
    return _db.write(cashboxTables(), [cashboxes](Sql& sql) { replaceAll(sql, cashboxes); });
}

QCoro::Task<int> CashboxDao::clear() {
    return _db.write(cashboxTables(), [](Sql& sql) { return clear(sql); });
}

}  // namespace marvo
