/*
 * Keeps the category tree in two tables, one row per category and one row per ancestor of a
 * category. Reads select category rows and pass them to hydrate, which joins the ancestors on
 * within the same read transaction. Writes replace the ancestor rows of the given categories and
 * upsert the categories themselves. Deletion is mostly a mark: markDeletedExcept stamps a time,
 * and the isLive condition tells stamped rows from live ones.
 */
#include "core/database_sqlite/daos/catalog_category_dao.h"

#include <QHash>

#include <exception>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

const QStringList categoryTables = schemaRegistry().withCascades(tablesOf<CatalogCategoryTableData>());
// Contains one placeholder, so a query using it must bind a value there; the queries here bind 0.
// A row with deleted_at NULL or 0 is live, one with deleted_at 5000 is not.
const QString isLive = QStringLiteral("(deleted_at IS NULL OR deleted_at = ?)");


// The ancestor list has no column in this row; putAll writes it to its own table.
CatalogCategoryTableData rowOf(const CatalogCategorySnapshot& s) {
    return {s.id, s.name, s.parentId, s.productCount, s.companyId, s.isOpen, s.levelNumber, s.fromParent, s.superParentId,
            s.deletedAt};
}

// withAllParents: read the whole ancestor table instead of the rows' own ancestors.
std::vector<CatalogCategorySnapshot> hydrate(Sql& sql, const std::vector<CatalogCategoryTableData>& rows, bool withAllParents) {
    if (rows.empty()) return {};
    std::vector<CatalogCategoryParentIdTableData> parents;
    if (withAllParents) {
        // Used when the rows are the whole category table: every ancestor row is needed then, so
        // no id list has to be bound.
        parents = selectRows<CatalogCategoryParentIdTableData>(sql, QStringLiteral("ORDER BY rowid"));
    } else {
        std::vector<QString> ids;
        for (const auto& r : rows) ids.push_back(r.id);
        // The ids are spread over several IN lists, one statement each, and the partial results
        // are joined in memory.
        for (const InList& in : InList::chunks(ids)) {
            auto part = selectRows<CatalogCategoryParentIdTableData>(
                sql, QStringLiteral("WHERE category_id IN ") + in.sql() + QStringLiteral(" ORDER BY rowid"), in.values());
            parents.insert(parents.end(), part.begin(), part.end());
        }
    }
    // Grouping once by category avoids a search through all ancestor rows for each category. A
    // category missing from the map, such as a root, gets an empty list.
    QHash<QString, std::vector<QString>> byCategory;
    for (const auto& p : parents) byCategory[p.categoryId].push_back(p.parentId);
    std::vector<CatalogCategorySnapshot> out;
    for (const auto& r : rows)
        out.push_back({r.id, r.name, r.parentId, byCategory.value(r.id), r.productCount, r.companyId, r.isOpen, r.levelNumber,
                       r.fromParent, r.superParentId, r.deletedAt});
    return out;
}

}  // namespace

QCoro::Task<std::vector<CatalogCategorySnapshot>> CatalogCategoryDao::getAll() {
    return _db.read([](Sql& sql) {
        // Categories and ancestors come from two statements; the shared read transaction keeps a
        // write from falling between them.
        return sql.readTransaction([&] { return hydrate(sql, selectRows<CatalogCategoryTableData>(sql, QStringLiteral("ORDER BY rowid")), true); });
    });
}

QCoro::Task<std::optional<CatalogCategorySnapshot>> CatalogCategoryDao::find(QString id) {
    return _db.read([id](Sql& sql) {
        return sql.readTransaction([&]() -> std::optional<CatalogCategorySnapshot> {
            const auto rows = selectRows<CatalogCategoryTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
            if (rows.empty()) return std::nullopt;
            return hydrate(sql, rows, false).front();
        });
    });
}

QCoro::Task<std::vector<CatalogCategorySnapshot>> CatalogCategoryDao::findAll(std::vector<QString> ids) {
    return _db.read([ids = std::move(ids)](Sql& sql) {
        return sql.readTransaction([&] {
            std::vector<CatalogCategoryTableData> rows;
            // Within a chunk the rows come in stored order, not in the order of the requested ids,
            // and the chunks follow one another. Callers should match results by id, not by
            // position.
            for (const InList& in : InList::chunks(ids)) {
                auto part = selectRows<CatalogCategoryTableData>(sql, QStringLiteral("WHERE id IN ") + in.sql() + QStringLiteral(" ORDER BY rowid"),
                                                                 in.values());
                rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            }
            return hydrate(sql, rows, false);
        });
    });
}

QCoro::Task<std::vector<CatalogCategorySnapshot>> CatalogCategoryDao::search(QString text) {
    // Lower-cased in the application, as the product search does; SQL lower() folds ASCII only.
    const QString needle = ProductDao::lowered(text);
    return _db.read([needle](Sql& sql) {
        return sql.readTransaction([&] {
            std::vector<CatalogCategoryTableData> rows;
            // SQL removes the deleted rows and the name test runs here on lowered text, so both
            // sides are folded by the same function. An empty needle is contained in any name and
            // so returns all live categories.
            for (auto& r : selectRows<CatalogCategoryTableData>(sql, QStringLiteral("WHERE ") + isLive + QStringLiteral(" ORDER BY rowid"),
                                                                {qint64{0}}))
                if (ProductDao::lowered(r.name).contains(needle)) rows.push_back(std::move(r));
            return hydrate(sql, rows, false);
        });
    });
}

// Opens no transaction of its own; the caller has to supply one, since the steps below leave
// categories without ancestors until the last loop is done. For a repeated id the first snapshot
// counts.
void CatalogCategoryDao::putAll(Sql& sql, const std::vector<CatalogCategorySnapshot>& categories) {
    const auto kept = keepFirstPerKey(categories, [](const CatalogCategorySnapshot& c) { return std::optional<QString>(c.id); });
    if (kept.empty()) return;
    std::vector<QString> ids;
    for (const auto& c : kept) ids.push_back(c.id);
    // Removing the old ancestor rows first lets dropped ancestors disappear: with A and B stored
    // and B and C given, B and C remain. Categories not in the list keep theirs.
    for (const InList& in : InList::chunks(ids))
        sql.exec(QStringLiteral("DELETE FROM catalog_category_parent_ids WHERE category_id IN ") + in.sql(), in.values());
    // Upserts keep an updated category's rowid, so it keeps its place in the stored order.
    for (const auto& c : kept) upsert(sql, CatalogCategoryTableCompanion::of(rowOf(c)));
    // Runs after all categories are upserted, so a category exists before its ancestor rows refer
    // to it. A list p1, p2, p1 is stored as p1, p2.
    for (const auto& c : kept)
        for (const auto& parent : keepFirstPerKey(c.allParentIds, [](const QString& p) { return std::optional<QString>(p); }))
            insert(sql, CatalogCategoryParentIdTableData{c.id, parent}, OnConflict::replace);
}

QCoro::Task<> CatalogCategoryDao::putAll(std::vector<CatalogCategorySnapshot> categories) {
    try {
        auto task = _db.write(categoryTables, [categories](Sql& sql) { putAll(sql, categories); });
        co_await task;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("add product category error"), e);
        throw;
    }
}

QCoro::Task<> CatalogCategoryDao::markDeletedExcept(QSet<QString> keep, qint64 deletedAtMs) {
    try {
        auto task = _db.write(categoryTables, [keep, deletedAtMs](Sql& sql) {
            // The ids to stamp are collected before the first update, so the table is not changed
            // while the select is still walking it. With a, b and c live and a and c in keep, only
            // b is stamped; an empty keep stamps every live category. Rows stamped earlier are not
            // selected and retain their first deletion time.
            std::vector<QString> stamp;
            Query q = sql.query(QStringLiteral("SELECT id FROM catalog_categories WHERE ") + isLive, {qint64{0}});
            while (q.next()) {
                const QString id = sqlValueText(q.value(0));
                if (!keep.contains(id)) stamp.push_back(id);
            }
            // The placeholder of the stamp stands before those of the id list, so its value is
            // bound ahead of the ids. The stamp must not be 0, which isLive reads as not deleted.
            for (const InList& in : InList::chunks(stamp))
                sql.exec(QStringLiteral("UPDATE catalog_categories SET deleted_at = ? WHERE id IN ") + in.sql(),
                         in.bound({deletedAtMs}));
        });
        co_await task;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("mark deleted product categories error"), e);
        throw;
    }
}

QCoro::Task<> CatalogCategoryDao::clear() {
    return _db.write(categoryTables, [](Sql& sql) { clear(sql); });
}

void CatalogCategoryDao::clear(Sql& sql) {
    // Ancestor rows go first, so none is left pointing at a category that is already gone.
    sql.exec(QStringLiteral("DELETE FROM catalog_category_parent_ids"));
    sql.exec(QStringLiteral("DELETE FROM catalog_categories"));
}

const QStringList& CatalogCategoryDao::tables() { return categoryTables; }

}  // namespace marvo
