/*
 * Stores a company's currency set across three tables and puts it together again as one snapshot.
 * Writes go through _putAll, which swaps the rates and supply currencies of the given companies
 * and upserts their main rows; replace also empties the tables beforehand. Reads go through
 * _first, shared by find and watch. The methods returning a task or a stream name the main table
 * with its cascades, so that a change in a dependent table counts too.
 */
#include "core/database_sqlite/daos/company_currency_dao.h"

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_currency_rate_table.h"
#include "core/database_sqlite/tables/company_currency_table.h"
#include "core/database_sqlite/tables/company_supply_currency_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {
QStringList currencyTables() {
    return schemaRegistry().withCascades(tablesOf<CompanyCurrencyTableData>());
}
}  // namespace

QStringList CompanyCurrencyDao::tables() { return currencyTables(); }

std::optional<std::pair<QString, QString>> CompanyCurrencyDao::_pairOf(const CurrencyRateSnapshot& rate) {
    // A rate lacking either currency has no pair. The direction matters: USD to EUR and EUR to USD
    // are two pairs.
    if (!rate.sourceCurrency || !rate.targetCurrency) return std::nullopt;
    return std::pair{*rate.sourceCurrency, *rate.targetCurrency};
}

std::optional<CompanyCurrencySnapshot> CompanyCurrencyDao::_first(Sql& sql) {
    // The three selects run in one read transaction, so that a write between them cannot pair one
    // set's retail currency with another's rates.
    return sql.readTransaction([&]() -> std::optional<CompanyCurrencySnapshot> {
        const auto row = selectOne<CompanyCurrencyTableData>(sql, QStringLiteral("ORDER BY rowid ASC"), {});
        if (!row) return std::nullopt;
        CompanyCurrencySnapshot s;
        // _putAll writes an absent company id as an empty one, so an empty one is read back as
        // absent.
        if (!row->companyId.isEmpty()) s.companyId = row->companyId;
        // One present field is enough: a row holding just a code gives a retail currency without
        // type or precision. With all three absent the snapshot has none.
        if (row->retailCurrencyType || row->retailCurrencyCode || row->retailCurrencyPrecision)
            s.retailCurrency =
                RetailCurrencySnapshot{row->retailCurrencyType, row->retailCurrencyCode, row->retailCurrencyPrecision};
        const QString byCompany = QStringLiteral("WHERE company_id = ? ORDER BY rowid ASC");
        for (const auto& r : selectRows<CompanySupplyCurrencyTableData>(sql, byCompany, {row->companyId}))
            s.supplyCurrencies.push_back({r.type, r.code});
        for (const auto& r : selectRows<CompanyCurrencyRateTableData>(sql, byCompany, {row->companyId}))
            s.currencyRates.push_back({r.sourceCurrency, r.targetCurrency, r.rate});
        return s;
    });
}

void CompanyCurrencyDao::_putAll(Sql& sql, const std::vector<CompanyCurrencySnapshot>& snapshots) {
    const auto kept = keepFirstPerKey(snapshots, [](const CompanyCurrencySnapshot& s) {
        // Sets without a company id share the empty key, so they count as duplicates of one
        // another.
        return std::optional<QString>(s.companyId.value_or(QString()));
    });
    if (kept.empty()) return;
    SqlValues ids;
    for (const auto& s : kept) ids.emplace_back(s.companyId.value_or(QString()));
    const InList in = InList::of(ids);
    // The upsert below touches just the main row, so the old rates and supply currencies are
    // removed here; otherwise those missing from the new set would stay. Companies not in the list
    // keep theirs.
    sql.exec(QStringLiteral("DELETE FROM company_currency_rates WHERE company_id IN ") + in.sql(), in.values());
    sql.exec(QStringLiteral("DELETE FROM company_supply_currencies WHERE company_id IN ") + in.sql(), in.values());
    for (const auto& s : kept) {
        const auto& retail = s.retailCurrency;
        // All four columns written: a set without a retail currency clears the stored one.
        upsert(sql, Companion<CompanyCurrencyTableData>::of(
                        {s.companyId.value_or(QString()), retail ? retail->type : std::nullopt,
                         retail ? retail->code : std::nullopt, retail ? retail->precision : std::nullopt}));
    }
    // Rates come after the main rows they depend on. With USD to EUR given at 0.90 and again at
    // 0.95, the first is kept, whereas the conflict rule alone would leave the last.
    for (const auto& s : kept)
        for (const auto& r : keepFirstPerKey(s.currencyRates, _pairOf))
            insert(sql, CompanyCurrencyRateTableData{s.companyId.value_or(QString()), r.sourceCurrency, r.targetCurrency,
                                                     r.rate},
                   OnConflict::replace);
    // The code alone is the key, so two entries with one code and different types count as
    // duplicates. The row takes the code before the type, the reverse of the snapshot's order in
    // _first.
    for (const auto& s : kept)
        for (const auto& c : keepFirstPerKey(s.supplyCurrencies, [](const SupplyCurrencySnapshot& c) { return c.code; }))
            insert(sql, CompanySupplyCurrencyTableData{s.companyId.value_or(QString()), c.code, c.type},
                   OnConflict::replace);
}

void CompanyCurrencyDao::_deleteAll(Sql& sql) {
    // Dependent rows go before the main ones, so the result does not rest on the cascade.
    deleteAll<CompanyCurrencyRateTableData>(sql);
    deleteAll<CompanySupplyCurrencyTableData>(sql);
    deleteAll<CompanyCurrencyTableData>(sql);
}

void CompanyCurrencyDao::replace(Sql& sql, const CompanyCurrencySnapshot& snapshot) {
    sql.transaction([&] {
        // Emptying everything makes the new set the one _first finds. With putAll alone, a company
        // stored earlier would keep the lowest row id and still be the one read.
        _deleteAll(sql);
        _putAll(sql, {snapshot});
    });
}

void CompanyCurrencyDao::putAll(Sql& sql, const std::vector<CompanyCurrencySnapshot>& snapshots) {
    sql.transaction([&] { _putAll(sql, snapshots); });
}

void CompanyCurrencyDao::clear(Sql& sql) {
    sql.transaction([&] { _deleteAll(sql); });
}

QCoro::Task<std::optional<CompanyCurrencySnapshot>> CompanyCurrencyDao::find() {
    try {
        auto read = _db.read([](Sql& sql) { return _first(sql); });
        // Awaited inside the try: returning the task directly would let a failed read pass the
        // handler without being logged.
        auto value = co_await read;
        co_return value;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get company currency error"), e);
        throw;
    }
}

Stream<std::optional<CompanyCurrencySnapshot>> CompanyCurrencyDao::watch() {
    // The core's watched read logs a failed read and goes on.
    return _db.watchReads<std::optional<CompanyCurrencySnapshot>>(currencyTables(),
                                                                  [](Sql& sql) { return _first(sql); });
}

QCoro::Task<bool> CompanyCurrencyDao::replace(CompanyCurrencySnapshot snapshot) {
    return loggedWrite(_db, currencyTables(), [snapshot](Sql& sql) { replace(sql, snapshot); },
                       QStringLiteral("replace currency error"));
}

QCoro::Task<> CompanyCurrencyDao::putAll(std::vector<CompanyCurrencySnapshot> snapshots) {
    return _db.write(currencyTables(), [snapshots](Sql& sql) { putAll(sql, snapshots); });
}

QCoro::Task<> CompanyCurrencyDao::clear() {
    return _db.write(currencyTables(), [](Sql& sql) { clear(sql); });
}

QCoro::Task<int> CompanyCurrencyDao::count() {
    return _db.read([](Sql& sql) {
        // Counts companies with a stored set, not rates or supply currencies.
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM company_currencies"));
        return n ? static_cast<int>(SqlTraits<qint64>::read(*n, "count").value_or(0)) : 0;
    });
}

}  // namespace marvo
