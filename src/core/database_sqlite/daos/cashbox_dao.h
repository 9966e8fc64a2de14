#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/cashbox_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The company's cashboxes with their payment configuration, written only as a whole set.
class CashboxDao {
public:
    explicit CashboxDao(MarvoSqliteDatabase& db) : _db(db) {}

    QCoro::Task<std::optional<CashboxSnapshot>> get(QString id);
    // The cashboxes of one shop, or of every shop without a shop id.
    QCoro::Task<std::vector<CashboxSnapshot>> getCashBoxes(std::optional<QString> shopId = std::nullopt);
    QCoro::Task<std::vector<CashboxSnapshot>> getAll();
    // Checks every snapshot (throws StoreStateError before anything runs), then replaces the
    // whole set in one transaction.
    QCoro::Task<> replaceAll(std::vector<CashboxSnapshot> cashboxes);
    QCoro::Task<int> clear();

    static std::optional<CashboxSnapshot> get(Sql& sql, const QString& id);
    static std::vector<CashboxSnapshot> getCashBoxes(Sql& sql, const std::optional<QString>& shopId);
    static void replaceAll(Sql& sql, const std::vector<CashboxSnapshot>& cashboxes);
    static int clear(Sql& sql);

private:
    static std::vector<CashboxSnapshot> _withDetails(Sql& sql, const std::vector<CashboxTableData>& rows);
    static void _validate(const CashboxSnapshot& snapshot);
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
