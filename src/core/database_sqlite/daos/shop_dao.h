#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/shop_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The company's shops with their phone numbers, working hours and cash boxes, replaced as a
// whole. The rows hang on the company row, so deleting it empties all four tables.
class ShopDao {
public:
    explicit ShopDao(MarvoSqliteDatabase& db) : _db(db) {}

    // Every shop now and after every write to one of the four tables.
    [[nodiscard]] Stream<std::vector<ShopSnapshot>> watchAll();
    QCoro::Task<std::vector<ShopSnapshot>> getAll();
    QCoro::Task<std::optional<ShopSnapshot>> get(std::optional<QString> id);
    // Checks every snapshot first (throws StoreStateError before anything runs), then in one
    // transaction leaves exactly the given shops, their details replaced whole. An existing
    // shop keeps stored values for the fields its new row lacks.
    QCoro::Task<> replaceAll(std::vector<ShopSnapshot> shops);

    static std::vector<ShopSnapshot> getAll(Sql& sql);
    static std::optional<ShopSnapshot> get(Sql& sql, const QString& id);
    static void validate(const std::vector<ShopSnapshot>& shops);
    static void replaceAll(Sql& sql, const std::vector<ShopSnapshot>& shops);

private:
    static std::vector<ShopSnapshot> _withDetails(Sql& sql, const std::vector<ShopTableData>& rows);
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
