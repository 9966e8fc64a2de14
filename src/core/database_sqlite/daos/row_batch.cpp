#include "core/database_sqlite/daos/row_batch.h"

#include <sqlite3.h>

#include "core/database_sqlite/db_exception.h"

namespace marvo::detail {

namespace {
[[noreturn]] void fail(Sql& sql, const QString& text) {
    sqlite3* db = sql.handle();
    throw DbException(text, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}
}  // namespace

sqlite3_stmt* prepareBatch(Sql& sql, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(sql.handle(), utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        fail(sql, text);
    return stmt;
}

void runBatchRow(Sql& sql, sqlite3_stmt* stmt, const QString& text, const SqlValues& values) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int index = 1;
    for (const auto& v : values) {
        int rc = SQLITE_OK;
        if (const auto* i = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob(stmt, index, b->constData(), static_cast<int>(b->size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail(sql, text);
        ++index;
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        // The statement's own error carries the constraint that failed.
        const int rc = sqlite3_reset(stmt);
        throw DbException(text, QString::fromUtf8(sqlite3_errmsg(sql.handle())), rc);
    }
}

void finalizeBatch(sqlite3_stmt* stmt) {
    if (stmt) sqlite3_finalize(stmt);
}

}  // namespace marvo::detail
