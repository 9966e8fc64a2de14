/*
 * Reads a database file over several connections, each with its own lock, statement cache and open
 * read transaction. begin() opens the connections and fixes their view; run() then queues a body
 * on the thread pool, where it takes the lock of its connection and uses the transaction already
 * open there. Failures of a body travel back as the value of the future.
 */
#include "core/database_sqlite/snapshot_readers.h"

#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

struct SnapshotReaders::Lane {
    std::mutex mutex;  // one body at a time; begin() hands the connection to the pool's threads
    sqlite3* db = nullptr;
    std::unique_ptr<Sql> sql;
    std::optional<Sql::Open> reading;

    // The order matters: the rollback needs the Sql object, and the Sql object must finalize its
    // cached statements while the connection is still open.
    ~Lane() {
        reading.reset();  // rolled back: it only read
        sql.reset();
        if (db) sqlite3_close_v2(db);
    }

    void open(const QString& path) {
        const QByteArray file = path.toUtf8();
        const int rc = sqlite3_open_v2(file.constData(), &db, MarvoSqliteDatabase::openFlags, nullptr);
        // A failed open can still leave a handle, which holds the error text, so the message is
        // copied before closing. Clearing db keeps the destructor from closing it again.
        if (rc != SQLITE_OK) {
            const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            const int code = db ? sqlite3_extended_errcode(db) : rc;
            sqlite3_close_v2(db);
            db = nullptr;
            throw DbException(QStringLiteral("open ") + path, message, code);
        }
        sqlite3_extended_result_codes(db, 1);
        sql = std::make_unique<Sql>(db);
        MarvoSqliteDatabase::configureReadingConnection(*sql, MarvoSqliteDatabase::readerCacheKb);
    }
};

SnapshotReaders::SnapshotReaders(QString path, int count) : _path(std::move(path)) {
    for (int i = 0; i < std::max(count, 1); ++i) _lanes.push_back(std::make_shared<Lane>());
}

SnapshotReaders::~SnapshotReaders() = default;

void SnapshotReaders::begin() {
    for (const auto& lane : _lanes) {
        std::lock_guard lock(lane->mutex);
        // A connection that has already begun keeps its older view.
        if (lane->reading) continue;
        if (!lane->sql) lane->open(_path);
        lane->reading.emplace(lane->sql->openReadTransaction());
        // A deferred transaction takes its view at its first read of the file.
        (void)lane->sql->scalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
    }
}

QFuture<std::exception_ptr> SnapshotReaders::run(int lane, std::function<void(Sql&)> body) {
    // With three connections, lane 5 maps to 2 and a negative lane to 0. The shared pointer keeps
    // the connection alive until the body ends, even if the readers are dropped first.
    std::shared_ptr<Lane> on = _lanes[std::size_t(std::max(lane, 0)) % _lanes.size()];
    return QtConcurrent::run([on = std::move(on), body = std::move(body)]() -> std::exception_ptr {
        try {
            std::lock_guard lock(on->mutex);
            if (!on->reading) throw DbException(QStringLiteral("The snapshot's readers have not begun"));
            body(*on->sql);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

}  // namespace marvo
