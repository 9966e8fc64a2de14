#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <memory>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

// Runs `text` on `sql`'s connection, with `bound` (and `second`) as its text parameters when
// given, and hands each row's statement to `row`: stepped by hand, for the whole reads of copies
// kept in memory, a million rows at a time. Throws DbException as the connection's own queries do.
template <typename F>
void forEachRawRow(Sql& sql, const QString& text, const QString* bound, F&& row, const QString* second = nullptr) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const auto failed = [&] {
        return DbException(text, QString::fromUtf8(sqlite3_errmsg(sql.handle())), sqlite3_extended_errcode(sql.handle()));
    };
    if (sqlite3_prepare_v2(sql.handle(), utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) throw failed();
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalised(stmt, sqlite3_finalize);
    QByteArray value, other;
    if (bound) {
        value = bound->toUtf8();
        if (sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_STATIC) != SQLITE_OK) throw failed();
    }
    if (second) {
        other = second->toUtf8();
        if (sqlite3_bind_text(stmt, bound ? 2 : 1, other.constData(), int(other.size()), SQLITE_STATIC) != SQLITE_OK)
            throw failed();
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
    if (step != SQLITE_DONE) throw failed();
}

}  // namespace marvo
