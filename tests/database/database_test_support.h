/*
 * Gives a test its own database file and runs asynchronous reads and writes on it to completion,
 * so a result can be checked on the next line.
 */
#pragma once

#include <QString>

#include <memory>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test {

// A fresh database file in a per-test temporary folder.
struct TempDatabase {
    // Declaration order matters: path is built from folders, and db, declared last, is destroyed
    // before the folders it lives in.
    TempFolders folders;
    QString path = folders.documents() + QStringLiteral("/marvo.sqlite");
    std::unique_ptr<MarvoSqliteDatabase> db;

    explicit TempDatabase(bool open = true) {
        if (open) reopen();
    }
    MarvoSqliteDatabase& reopen(DatabaseOpenOptions options = {}) {
        db.reset();
        options.path = path;
        db = runSync(MarvoSqliteDatabase::open(true, options));
        return *db;
    }
    SqlValue scalar(const QString& sql) {
        // An empty result becomes a default SqlValue.
        return runSync(db->read([sql](Sql& s) { return s.scalar(sql).value_or(SqlValue{}); }));
    }
    void exec(const QString& sql) {
        runSync(db->write({}, [sql](Sql& s) { s.execScript(sql); }));
    }
};

}  // namespace marvo::test
