/*
 * Builds and runs the insert and upsert statements behind the templates of table.h. Values travel
 * as bound parameters and only names enter the text, so writes of the same columns to a table
 * produce the same text and can reuse a prepared statement from the Sql cache.
 */
#include "core/database_sqlite/table.h"

#include "core/database_sqlite/db_exception.h"

namespace marvo {

namespace detail {

void throwIntegrity(const QString& rowText, const QStringList& failures) {
    QString message = QStringLiteral("Sorry, ") + rowText + QStringLiteral(" cannot be used for that because: \n");
    for (const auto& f : failures) message += QStringLiteral("• ") + f + u'\n';
    throw DbException(QStringLiteral("integrity check"), message);
}

int insertValues(Sql& sql, const char* table, const ColumnValues& values, OnConflict conflict) {
    QString verb = QStringLiteral("INSERT");
    if (conflict == OnConflict::replace) verb += QStringLiteral(" OR REPLACE");
    if (conflict == OnConflict::ignore) verb += QStringLiteral(" OR IGNORE");
    // placeholders needs at least one value and an empty column list is not valid SQL, so a row
    // with nothing set takes this form.
    if (values.empty()) return sql.exec(verb + QStringLiteral(" INTO ") + quoted(table) + QStringLiteral(" DEFAULT VALUES"));
    QStringList names;
    SqlValues bound;
    for (const auto& v : values) {
        names << u'"' + v.column + u'"';
        bound.push_back(v.value);
    }
    return sql.exec(verb + QStringLiteral(" INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + placeholders(values.size()) + u')',
                    bound);
}

// Columns absent from values keep what the stored row has. A conflict on a unique constraint other
// than keys is not covered by this clause and still fails.
int upsertValues(Sql& sql, const char* table, const ColumnValues& values, const QStringList& keys) {
    QStringList names;
    QStringList updates;
    SqlValues bound;
    for (const auto& v : values) {
        names << u'"' + v.column + u'"';
        bound.push_back(v.value);
        // excluded is SQLite's name for the row that could not be inserted; address gives
        // "address" = excluded."address".
        if (!keys.contains(v.column)) updates << QStringLiteral("\"%1\" = excluded.\"%1\"").arg(v.column);
    }
    QStringList quotedKeys;
    for (const auto& k : keys) quotedKeys << u'"' + k + u'"';
    // With only key columns written there is nothing to set, and an empty SET list would not
    // parse.
    const QString action = updates.isEmpty() ? QStringLiteral("NOTHING")
                                             : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
    return sql.exec(QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + placeholders(values.size()) + QStringLiteral(") ON CONFLICT (") +
                        quotedKeys.join(QStringLiteral(", ")) + QStringLiteral(") DO ") + action,
                    bound);
}

}  // namespace detail
}  // namespace marvo
