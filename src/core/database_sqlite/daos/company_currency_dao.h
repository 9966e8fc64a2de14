#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The company's retail currency, supply currencies and exchange rates. Readers see the set of
// the first stored company (lowest row id).
class CompanyCurrencyDao {
public:
    explicit CompanyCurrencyDao(MarvoSqliteDatabase& db) : _db(db) {}

    // Logs "get company currency error" and rethrows on failure.
    QCoro::Task<std::optional<CompanyCurrencySnapshot>> find();
    // The set now and after every change of the three tables. Absent while no set is stored:
    // listeners keep the last set they received.
    [[nodiscard]] Stream<std::optional<CompanyCurrencySnapshot>> watch();
    // True once committed; a failure is logged and answers false with nothing changed.
    QCoro::Task<bool> replace(CompanyCurrencySnapshot snapshot);
    QCoro::Task<> putAll(std::vector<CompanyCurrencySnapshot> snapshots);
    QCoro::Task<> clear();
    QCoro::Task<int> count();

    static std::optional<CompanyCurrencySnapshot> _first(Sql& sql);
    // The tables a set is read from (with their cascades), for a watched read that includes it.
    [[nodiscard]] static QStringList tables();
    static void replace(Sql& sql, const CompanyCurrencySnapshot& snapshot);
    static void putAll(Sql& sql, const std::vector<CompanyCurrencySnapshot>& snapshots);
    static void clear(Sql& sql);
    static std::optional<std::pair<QString, QString>> _pairOf(const CurrencyRateSnapshot& rate);

private:
    static void _putAll(Sql& sql, const std::vector<CompanyCurrencySnapshot>& snapshots);
    static void _deleteAll(Sql& sql);
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
