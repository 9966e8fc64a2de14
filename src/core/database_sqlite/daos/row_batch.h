#pragma once

#include "core/database_sqlite/table.h"

struct sqlite3_stmt;

namespace marvo {

namespace detail {
sqlite3_stmt* prepareBatch(Sql& sql, const QString& text);
void runBatchRow(Sql& sql, sqlite3_stmt* stmt, const QString& text, const SqlValues& values);
void finalizeBatch(sqlite3_stmt* stmt);
}  // namespace detail

// INSERT OR REPLACE of whole rows through one prepared statement, for writes of many rows of one
// table. Every column is bound, a null member as NULL: the same row as an insert that leaves null
// columns out, for tables whose nullable columns have no default.
template <DeclaredTable Row>
class RowBatch {
public:
    explicit RowBatch(Sql& sql) : _sql(sql) {
        QStringList names;
        forEachColumn<Row>([&](const auto& c, std::size_t) { names << quoted(c.sqlName); });
        _text = QStringLiteral("INSERT OR REPLACE INTO ") + quoted(TableOf<Row>::name) + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + placeholders(columnCount<Row>) + u')';
        _stmt = detail::prepareBatch(sql, _text);
    }
    ~RowBatch() { detail::finalizeBatch(_stmt); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    void add(const Row& row) {
        _values.clear();
        forEachColumn<Row>([&](const auto& c, std::size_t) { _values.push_back(bindMember(row.*(c.member))); });
        detail::runBatchRow(_sql, _stmt, _text, _values);
    }

private:
    Sql& _sql;
    QString _text;
    sqlite3_stmt* _stmt = nullptr;
    SqlValues _values;
};

}  // namespace marvo
