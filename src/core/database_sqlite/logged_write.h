#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"

namespace marvo {

// The answer of a write under way whose failure the caller only needs to know happened: it is
// logged under `message` and answered false. A write answering bool decides the answer when it
// succeeds (false: nothing to do); any other write answers true.
template <typename R>
QCoro::Task<bool> loggedAnswer(QCoro::Task<R> write, QString message) {
    try {
        if constexpr (std::is_same_v<R, bool>) {
            const bool answer = co_await write;
            co_return answer;
        } else {
            co_await write;
            co_return true;
        }
    } catch (const std::exception& e) {
        Log::e(message, e);
    }
    co_return false;
}

// One write answered as loggedAnswer answers it.
//
//   return loggedWrite(_db, tables, [rows](Sql& sql) { putAll(sql, rows); }, QStringLiteral("add rows error"));
template <typename F>
QCoro::Task<bool> loggedWrite(MarvoSqliteDatabase& db, TableNames tables, F body, QString message) {
    // Named first: GCC 12 destroys a temporary task with captures twice.
    auto write = db.write(std::move(tables), std::move(body));
    return loggedAnswer(std::move(write), std::move(message));
}

}  // namespace marvo
