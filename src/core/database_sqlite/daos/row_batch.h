#pragma once

#include <QString>

#include <bitset>
#include <utility>
#include <vector>

#include "core/database_sqlite/table.h"

namespace marvo {

namespace detail {
// The most rows one multi-row statement carries: enough to make the per-statement costs small,
// few enough to stay far below SQLite's limit on bound values (but see fewStatements).
inline constexpr std::size_t maxRowsPerStatement = 64;

// "<head> (?, ?), (?, ?), ...<tail>" with `rows` groups of `columns` placeholders.
QString multiRowText(const QString& head, std::size_t columns, std::size_t rows, const QString& tail = {});

// maxRows for a table whose statements cost more than their texts: as many rows a statement as
// SQLite's limit on bound values allows (rounded down to a power of two), so that a page takes a
// few statements. (The products: the full-text index writes out its pending entries at every
// statement boundary as a segment of its own, to be merged later, and a page of 500 products in
// 64-row statements paid for ten segments of the same common terms.)
inline constexpr std::size_t fewStatements = 0;

// Runs `values` (whole rows of `columns` values each) through statements of maxRows, maxRows / 2,
// ... 1 rows, so a table needs at most seven statement texts whatever the row count (a few more
// with fewStatements).
void runInGroups(Sql& sql, const QString& head, std::size_t columns, const SqlValues& values,
                 const QString& tail = {}, std::size_t maxRows = maxRowsPerStatement);
}  // namespace detail

// INSERT OR REPLACE of whole rows of one table, collected and sent as multi-row statements by
// flush(). Every column is bound, a null member as NULL: the same row as an insert that leaves
// null columns out, for tables whose nullable columns have no default. Rows are written in the
// order they were added, each exactly as a statement of its own would write it (a later row of
// the same key replaces an earlier one).
template <DeclaredTable Row>
class RowBatch {
public:
    explicit RowBatch(Sql& sql, std::size_t maxRows = detail::maxRowsPerStatement) : _sql(sql), _maxRows(maxRows) {}
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    void add(const Row& row) {
        forEachColumn<Row>([&](const auto& c, std::size_t) { _values.push_back(bindMember(row.*(c.member))); });
    }
    [[nodiscard]] bool empty() const { return _values.empty(); }

    // Writes the collected rows. Not done on destruction: a batch abandoned by an error is dropped.
    void flush() {
        if (_values.empty()) return;
        detail::runInGroups(_sql, head(), columnCount<Row>, _values, {}, _maxRows);
        _values.clear();
    }

    // "INSERT OR REPLACE INTO "t" ("a", "b") VALUES"
    static const QString& head() {
        static const QString text = [] {
            QStringList names;
            forEachColumn<Row>([&](const auto& c, std::size_t) { names << quoted(c.sqlName); });
            return QStringLiteral("INSERT OR REPLACE INTO ") + quoted(TableOf<Row>::name) + QStringLiteral(" (") +
                   names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES");
        }();
        return text;
    }

private:
    Sql& _sql;
    std::size_t _maxRows;
    SqlValues _values;
};

// UPDATE in place of rows found by their primary key, collected and sent as multi-row statements
// by flush(): the rows keep their rowids (so their place in rowid order). Only the columns that
// differ from the stored row are written, and rows that change the same columns share a
// statement, so indexes and triggers over columns that did not change are left alone. Rows whose
// key has a null column match nothing: keep them out (sameKeyWithoutNulls).
template <DeclaredTable Row>
class RowUpdateBatch {
public:
    explicit RowUpdateBatch(Sql& sql, std::size_t maxRows = detail::maxRowsPerStatement) : _sql(sql), _maxRows(maxRows) {}
    RowUpdateBatch(const RowUpdateBatch&) = delete;
    RowUpdateBatch& operator=(const RowUpdateBatch&) = delete;

    // Queues the update of `stored` (the row as it is now, with the same key) to `row`.
    void add(const Row& row, const Row& stored) {
        Changed changed;
        forEachColumn<Row>([&](const auto& c, std::size_t i) {
            if (!c.isPrimaryKey() && !(row.*(c.member) == stored.*(c.member))) changed.set(i);
        });
        if (changed.none()) return;
        SqlValues& values = groupOf(changed);
        forEachColumn<Row>([&](const auto& c, std::size_t) {
            if (c.isPrimaryKey()) values.push_back(bindMember(row.*(c.member)));
        });
        forEachColumn<Row>([&](const auto& c, std::size_t i) {
            if (changed.test(i)) values.push_back(bindMember(row.*(c.member)));
        });
    }

    void flush() {
        for (const auto& [changed, values] : _groups)
            detail::runInGroups(_sql, head(changed), keyCount() + changed.count(), values, tail(), _maxRows);
        _groups.clear();
    }

    // True when both rows have the same key and no key column is null.
    static bool sameKeyWithoutNulls(const Row& a, const Row& b) {
        bool same = true;
        forEachColumn<Row>([&](const auto& c, std::size_t) {
            if (!c.isPrimaryKey() || !same) return;
            const SqlValue value = bindMember(a.*(c.member));
            same = !isNull(value) && value == bindMember(b.*(c.member));
        });
        return same;
    }

private:
    using Changed = std::bitset<columnCount<Row>>;

    SqlValues& groupOf(const Changed& changed) {
        for (auto& [columns, values] : _groups)
            if (columns == changed) return values;
        return _groups.emplace_back(changed, SqlValues{}).second;
    }

    static std::size_t keyCount() {
        static const std::size_t count = static_cast<std::size_t>(primaryKeyColumns<Row>().size());
        return count;
    }

    // Each row's values are its key columns, then its changed columns, in declared order:
    // "UPDATE "t" SET "b" = v.column3, ... FROM (VALUES"
    static QString head(const Changed& changed) {
        QStringList sets;
        std::size_t position = keyCount();
        forEachColumn<Row>([&](const auto& c, std::size_t i) {
            if (changed.test(i)) sets << QStringLiteral("%1 = v.column%2").arg(quoted(c.sqlName)).arg(++position);
        });
        return QStringLiteral("UPDATE ") + quoted(TableOf<Row>::name) + QStringLiteral(" SET ") +
               sets.join(QStringLiteral(", ")) + QStringLiteral(" FROM (VALUES");
    }
    // ") AS v WHERE "t"."id" = v.column1 AND ..."
    static const QString& tail() {
        static const QString text = [] {
            QStringList keys;
            std::size_t position = 0;
            forEachColumn<Row>([&](const auto& c, std::size_t) {
                if (c.isPrimaryKey())
                    keys << QStringLiteral("%1.%2 = v.column%3").arg(quoted(TableOf<Row>::name), quoted(c.sqlName)).arg(++position);
            });
            return QStringLiteral(") AS v WHERE ") + keys.join(QStringLiteral(" AND "));
        }();
        return text;
    }

    Sql& _sql;
    std::size_t _maxRows;
    std::vector<std::pair<Changed, SqlValues>> _groups;
};

}  // namespace marvo
