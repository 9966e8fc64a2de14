#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

// Sets the connection's durability for the next commit: NORMAL (not synced) when it runs with the
// write-ahead log, or FULL, the level every connection is opened with. Outside a transaction only.
void setCommitSynced(Sql& sql, bool synced);

// db.write(tables, fn) whose commit does not wait for the disk: the connection commits it with
// synchronous NORMAL and is back at FULL for the job after it. With the write-ahead log a power cut
// leaves the file whole, and the log is synced before every ordinary commit and every checkpoint,
// so a power cut can take back only such writes committed since the last ordinary one, never an
// ordinary write or a part of one; a crash of the program loses nothing. Only for edits that may
// be lost that way (an unpaid cart's lines). A connection without the log syncs it as usual.
//
// `when`, if given, runs on the worker right before the write (nothing runs between them) and
// decides: false leaves the write synced.
//
// The three jobs are posted one right after the other from the event loop, the only thread that
// posts, so no other job runs between them; the level changes outside the write's transaction,
// where SQLite allows it.
template <typename F>
auto writeUnsynced(MarvoSqliteDatabase& db, TableNames tables, F fn, std::function<bool(Sql&)> when = {})
    -> QCoro::Task<std::invoke_result_t<F&, Sql&>> {
    db.submit(
        DbJobKind::read, [when = std::move(when)](Sql& sql) { setCommitSynced(sql, when && !when(sql)); },
        [](std::exception_ptr) {});
    // A task starts at once: its write is posted here, before the job that restores the level.
    auto write = db.write(std::move(tables), std::move(fn));
    db.submit(DbJobKind::read, [](Sql& sql) { setCommitSynced(sql, true); }, [](std::exception_ptr) {});
    return write;
}

}  // namespace marvo
