/*
 * Reads and writes shops together with their phone numbers, working hours and cash boxes as whole
 * snapshots. The static overloads do the SQL on a given Sql, while the task and stream overloads
 * hand that same code to the database object. A read takes the shop rows first and attaches the
 * details in _withDetails. A replacement is checked, clears the old rows, writes the shops and
 * only then their details, with all the writing in one transaction.
 */
#include "core/database_sqlite/daos/shop_dao.h"

#include <QSet>

#include "core/database_sqlite/daos/store_state_error.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/shop_cash_box_table.h"
#include "core/database_sqlite/tables/shop_phone_number_table.h"
#include "core/database_sqlite/tables/shop_working_hour_table.h"

namespace marvo {

namespace {

QStringList shopTables() {
    return schemaRegistry().withCascades(tablesOf<ShopTableData>());
}

// Row alone picks the table, so it must be one with a shop_id column.
template <typename Row>
std::vector<Row> detailsOf(Sql& sql, const QStringList& shopIds) {
    // Insertion order, so that a shop reads back as it was written.
    const InList in = InList::of(shopIds);
    return selectRows<Row>(sql, QStringLiteral("WHERE shop_id IN %1 ORDER BY rowid").arg(in.sql()), in.values());
}

template <typename Row>
std::vector<Row> rowsOfShop(const std::vector<Row>& rows, const QString& shopId) {
    std::vector<Row> out;
    for (const auto& r : rows)
        if (r.shopId == shopId) out.push_back(r);
    return out;
}

template <typename Row>
bool allBelongTo(const std::vector<Row>& rows, const QString& shopId) {
    return std::all_of(rows.begin(), rows.end(), [&](const Row& r) { return r.shopId == shopId; });
}

}  // namespace

// Runs one query per detail table for all shops together and shares the rows out in memory, so ten
// shops cost three detail queries, not thirty. Returns one snapshot per row, in the order of
// `rows`; a shop without details gets empty lists.
std::vector<ShopSnapshot> ShopDao::_withDetails(Sql& sql, const std::vector<ShopTableData>& rows) {
    if (rows.empty()) return {};
    QStringList ids;
    for (const auto& r : rows) ids << r.id;
    const auto phones = detailsOf<ShopPhoneNumberTableData>(sql, ids);
    const auto hours = detailsOf<ShopWorkingHourTableData>(sql, ids);
    const auto boxes = detailsOf<ShopCashBoxTableData>(sql, ids);
    std::vector<ShopSnapshot> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(ShopSnapshot{r, rowsOfShop(phones, r.id), rowsOfShop(hours, r.id), rowsOfShop(boxes, r.id)});
    return out;
}

std::vector<ShopSnapshot> ShopDao::getAll(Sql& sql) {
    // The transaction lets the shop query and the detail queries see one state of the tables. An
    // updated shop keeps its rowid, so it stays ahead of shops added later, whatever order
    // replaceAll was given.
    return sql.transaction([&] { return _withDetails(sql, selectRows<ShopTableData>(sql, QStringLiteral("ORDER BY rowid"))); });
}

std::optional<ShopSnapshot> ShopDao::get(Sql& sql, const QString& id) {
    return sql.transaction([&]() -> std::optional<ShopSnapshot> {
        auto row = selectOne<ShopTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
        if (!row) return std::nullopt;
        // One row in gives exactly one snapshot out, so front() has an element.
        return _withDetails(sql, {*row}).front();
    });
}

void ShopDao::validate(const std::vector<ShopSnapshot>& shops) {
    for (const auto& s : shops) {
        if (s.shop.id.isEmpty() || s.shop.companyId.isEmpty())
            throw StoreStateError("shop snapshot has no shop or company id");
        // A shop with no details passes, since all_of is true for an empty list.
        if (!allBelongTo(s.phoneNumbers, s.shop.id) || !allBelongTo(s.workingHours, s.shop.id) ||
            !allBelongTo(s.cashBoxes, s.shop.id))
            throw StoreStateError("shop detail belongs to a different shop");
    }
}

void ShopDao::replaceAll(Sql& sql, const std::vector<ShopSnapshot>& shops) {
    validate(shops);
    sql.transaction([&] {
        QStringList ids;
        QSet<QString> seen;
        // Repeated ids are looked for here, not in validate, and all of them before the first
        // DELETE.
        for (const auto& s : shops) {
            if (seen.contains(s.shop.id)) throw StoreStateError("duplicate shop id");
            seen.insert(s.shop.id);
            ids << s.shop.id;
        }
        sql.exec(QStringLiteral("DELETE FROM shop_phone_numbers"));
        sql.exec(QStringLiteral("DELETE FROM shop_working_hours"));
        sql.exec(QStringLiteral("DELETE FROM shop_cash_boxes"));
        if (ids.isEmpty()) {
            sql.exec(QStringLiteral("DELETE FROM shops"));
        } else {
            // With A, B and C stored and B and D given, this removes A and C; the upserts below
            // then update B and add D.
            const InList in = InList::of(ids);
            sql.exec(QStringLiteral("DELETE FROM shops WHERE id NOT IN ") + in.sql(), in.values());
        }
        // An upsert, never a delete-and-insert: the detail tables cascade from "shops".
        for (const auto& s : shops) upsert(sql, s.shop);
        for (const auto& s : shops)
            for (const auto& r : s.phoneNumbers) insert(sql, r);
        for (const auto& s : shops)
            for (const auto& r : s.workingHours) insert(sql, r);
        for (const auto& s : shops)
            for (const auto& r : s.cashBoxes) insert(sql, r);
    });
}

Stream<std::vector<ShopSnapshot>> ShopDao::watchAll() {
    return _db.watchReads<std::vector<ShopSnapshot>>(shopTables(), [](Sql& sql) { return getAll(sql); });
}

QCoro::Task<std::vector<ShopSnapshot>> ShopDao::getAll() {
    return _db.read([](Sql& sql) { return getAll(sql); });
}

QCoro::Task<std::optional<ShopSnapshot>> ShopDao::get(std::optional<QString> id) {
    // The lambda captures nothing, so its coroutine does not depend on the temporary closure it
    // was called from.
    if (!id) return []() -> QCoro::Task<std::optional<ShopSnapshot>> { co_return std::nullopt; }();
    return _db.read([key = *id](Sql& sql) { return get(sql, key); });
}

QCoro::Task<> ShopDao::replaceAll(std::vector<ShopSnapshot> shops) {
    // The checks run before the task starts, so a refused input throws from the call itself.
    validate(shops);
    return _db.write(shopTables(), [shops](Sql& sql) { replaceAll(sql, shops); });
}

}  // namespace marvo
