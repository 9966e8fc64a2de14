#include "core/database_sqlite/daos/row_batch.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <utility>

namespace marvo::detail {

QString multiRowText(const QString& head, std::size_t columns, std::size_t rows, const QString& tail) {
    const QString group = QStringLiteral(" (") + placeholders(columns) + u')';
    QString text = head;
    text.reserve(head.size() + static_cast<qsizetype>(rows) * (group.size() + 1) + tail.size());
    for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0) text += u',';
        text += group;
    }
    return text + tail;
}

void runInGroups(Sql& sql, const QString& head, std::size_t columns, const SqlValues& values, const QString& tail,
                 std::size_t maxRows) {
    // The texts of one statement shape, built once per run rather than per statement.
    QHash<std::size_t, QString> texts;
    const std::size_t rowCount = values.size() / columns;
    if (maxRows == fewStatements) {
        // A power of two: the statements' sizes, and so their texts in the statement cache, stay
        // few whatever the row counts of the pages.
        const auto bound = static_cast<std::size_t>(sqlite3_limit(sql.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
        maxRows = std::bit_floor(std::max<std::size_t>(1, bound / columns));
    }
    std::size_t done = 0;
    std::size_t group = maxRows;
    SqlValues part;
    while (done < rowCount) {
        while (group > rowCount - done) group /= 2;
        auto text = texts.find(group);
        if (text == texts.end()) text = texts.insert(group, multiRowText(head, columns, group, tail));
        const auto from = values.begin() + static_cast<std::ptrdiff_t>(done * columns);
        part.assign(from, from + static_cast<std::ptrdiff_t>(group * columns));
        sql.exec(*text, part);
        done += group;
    }
}

}  // namespace marvo::detail
