#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/catalog_snapshots.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The company's category tree: catalog_categories with the ancestors of each category.
class CatalogCategoryDao {
public:
    explicit CatalogCategoryDao(MarvoSqliteDatabase& db) : _db(db) {}

    // Every category, deleted ones included, in stored order.
    QCoro::Task<std::vector<CatalogCategorySnapshot>> getAll();
    QCoro::Task<std::optional<CatalogCategorySnapshot>> find(QString id);
    // The stored categories among `ids` (deleted ones included), in one read; absent ids are left out.
    QCoro::Task<std::vector<CatalogCategorySnapshot>> findAll(std::vector<QString> ids);
    // Live categories whose name contains the text, compared without regard to letter case.
    QCoro::Task<std::vector<CatalogCategorySnapshot>> search(QString text);
    // Errors are logged ("add product category error") and raised again.
    QCoro::Task<> putAll(std::vector<CatalogCategorySnapshot> categories);
    // Stamps deletedAtMs on every live category not in keep. Errors are logged and raised: a
    // failed pass must not look like a completed one.
    QCoro::Task<> markDeletedExcept(QSet<QString> keep, qint64 deletedAtMs);
    QCoro::Task<> clear();

    // The write inside the caller's transaction.
    static void putAll(Sql& sql, const std::vector<CatalogCategorySnapshot>& categories);
    // The clear inside the caller's transaction; the tables it writes.
    static void clear(Sql& sql);
    [[nodiscard]] static const QStringList& tables();

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
