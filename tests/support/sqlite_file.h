#pragma once

#include <QString>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "core/database_sqlite/sql.h"

namespace marvo::test {

// A connection of its own to a database file, on the program's own Sql, for tests that prepare
// a file before the program opens it or look at what it left behind.
class SqliteFile {
public:
    enum class Mode { readOnly, readWrite };

    explicit SqliteFile(const QString& path, Mode mode = Mode::readWrite) {
        const int flags = mode == Mode::readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(_db);
            throw std::runtime_error("cannot open " + path.toStdString());
        }
        sqlite3_busy_timeout(_db, 5000);
        _sql = std::make_unique<Sql>(_db);
    }
    ~SqliteFile() {
        _sql.reset();
        sqlite3_close(_db);
    }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    [[nodiscard]] Sql& sql() { return *_sql; }
    void exec(const QString& script) { _sql->execScript(script); }
    // The first column of the first row; null when there is none.
    [[nodiscard]] SqlValue scalar(const QString& text, const SqlValues& values = {}) {
        return _sql->scalar(text, values).value_or(SqlValue{});
    }

private:
    sqlite3* _db = nullptr;
    std::unique_ptr<Sql> _sql;
};

}  // namespace marvo::test
