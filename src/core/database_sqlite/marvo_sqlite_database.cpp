#include "core/database_sqlite/marvo_sqlite_database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <sqlite3.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/database_sqlite/after_answer.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/schema_migration.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/unsynced_write.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// SQLite counts every allocation of every connection under one process-wide lock unless told not
// to before its first use: with the making's long reads allocating on one connection, a scan's few
// hundred allocations on another waited on that lock for milliseconds. Nothing here reads the
// counts (no heap limit is set).
[[maybe_unused]] const bool allocationsUncounted = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();

// MARVO_DB_SLOW_JOBS=<ms> logs every job that ended that long or longer after it was posted, with
// its kind, how long it queued and how long it held its connection, the pages it read from the
// file and its statements of a millisecond or more (as SQLite times them), and every copy of the
// log that took that long: what a slow scan or cart write waited behind. Unset, nothing is timed.
const double slowJobMs = qEnvironmentVariableIsSet("MARVO_DB_SLOW_JOBS") ? qEnvironmentVariable("MARVO_DB_SLOW_JOBS").toDouble() : -1;

double nowMs() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// This thread's time on a core and waiting for one so far, in ms (Linux's schedstat; 0 elsewhere).
struct ThreadTimes {
    double onCore = 0;
    double waitingForCore = 0;
};
ThreadTimes threadTimes() {
    ThreadTimes t;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long ran = 0;
        unsigned long long waited = 0;
        if (std::fscanf(f, "%llu %llu", &ran, &waited) == 2) t = {double(ran) / 1e6, double(waited) / 1e6};
        std::fclose(f);
    }
    return t;
}

// The statements of the job running on this thread (none when slow jobs are not logged).
thread_local QString* jobStatements = nullptr;

int noteStatement(unsigned type, void*, void* statement, void* nanoseconds) {
    if (type != SQLITE_TRACE_PROFILE || !jobStatements) return 0;
    const double ms = double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6;
    if (ms < 1) return 0;
    const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    *jobStatements += QStringLiteral("\n  %1 ms: %2").arg(ms, 0, 'f', 0).arg(QString::fromUtf8(text ? text : "").left(100));
    return 0;
}

}  // namespace

static_assert(MarvoSqliteDatabase::openFlags == (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX));

// Copies the write-ahead log back into the database file on a thread and connection of its own.
// SQLite's automatic checkpoint runs inside the commit that takes the log past 1,000 pages: the
// write that happens to cross the line (a sync page of products, as often a cart line after one)
// waits for a thousand pages to be copied and the file to be flushed to disk, tens of
// milliseconds on a busy disk. Here the writer's commit only wakes this thread. A checkpoint never
// waits for readers or the writer (PASSIVE), so a log held by a long read grows as it did before,
// and this thread copies it once the read ends; the writer copies it itself only once it is far
// past the line while this thread is behind, so the log stays bounded all the same.
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString path) : _path(std::move(path).toUtf8()), _thread([this] { loop(); }) {}
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Finishes (a checkpoint under way is cut short: the writer's close copies what is left) and
    // closes the connection.
    ~WalCheckpointer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            if (_db) sqlite3_interrupt(_db);
            if (_cutDb) sqlite3_interrupt(_cutDb);
        }
        _wake.notify_one();
        _thread.join();
    }

    // Installed on the writing connection in place of SQLite's automatic checkpoint, for the
    // files attached to it too (this connection attaches each one whose log is due).
    static int onCommit(void* self, sqlite3* db, const char* schema, int logPages) {
        auto* checkpointer = static_cast<WalCheckpointer*>(self);
        // (A log left longer than its limit is cut back after any commit.)
        if (logPages < checkpointAt && !checkpointer->_cutPending.load(std::memory_order_relaxed)) return SQLITE_OK;
        // A log past the line because a long read held it (the sale index's full read holds it for
        // seconds) is this thread's to copy once the read ends, as any other: copied by the writer,
        // the tens of megabytes held back went to the disk inside the commit of a cart line after
        // the read (60-360 ms). The writer copies only when this thread has not taken up an ask
        // for a while (it is behind).
        if (logPages >= writerCopiesAt && checkpointer->behind()) {
            sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            return SQLITE_OK;
        }
        const char* file = schema && std::strcmp(schema, "main") != 0 ? sqlite3_db_filename(db, schema) : nullptr;
        checkpointer->ask(file && *file ? std::string(file) : std::string());
        return SQLITE_OK;
    }

    // SQLite's own threshold for its automatic checkpoint.
    static constexpr int checkpointAt = 1000;
    static constexpr int writerCopiesAt = 16 * checkpointAt;
    // The size this thread cuts the log back to once it has copied it (see cutBackTheLog()).
    static constexpr qint64 logLimitBytes = 64 * 1024 * 1024;

private:
    // `attached`: the file of an attached schema whose log is due (empty for the main file's).
    void ask(std::string attached) {
        {
            std::lock_guard lock(_mutex);
            if (!_asked) _askedAt = std::chrono::steady_clock::now();
            _asked = true;
            if (!attached.empty()) _toAttach.insert(std::move(attached));
        }
        _wake.notify_one();
    }

    // Whether an ask has waited this long for the thread (a checkpoint under way that long: the
    // writer's own would find it busy and return at once).
    bool behind() {
        std::lock_guard lock(_mutex);
        return _asked && std::chrono::steady_clock::now() - _askedAt >= behindAfter;
    }
    static constexpr auto behindAfter = std::chrono::seconds(1);

    void loop() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || _asked; });
            if (_stopping) break;
            _asked = false;
            std::set<std::string> files;
            files.swap(_toAttach);
            lock.unlock();
            checkpoint(files);
            lock.lock();
        }
        if (_db) sqlite3_close_v2(_db);
        _db = nullptr;
        if (_cutDb) sqlite3_close_v2(_cutDb);
        _cutDb = nullptr;
    }

    // Attaches `file` to this connection (once), its copied pages flushed as the main file's.
    void attach(const std::string& file) {
        if (_attached.contains(file)) return;
        const std::string schema = "attached" + std::to_string(_attached.size() + 1);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(_db, "ATTACH DATABASE ? AS ?", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, file.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        if (rc == SQLITE_DONE)
            rc = sqlite3_exec(_db, ("pragma " + schema + ".synchronous = FULL;").c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            Log::w(QStringLiteral("WalCheckpointer: attaching a file failed: ") + QString::fromUtf8(sqlite3_errmsg(_db)));
            return;
        }
        _attached.insert(file);
    }

    void checkpoint(const std::set<std::string>& files) {
        if (!_db && !openConnection()) return;
        for (const auto& file : files) attach(file);
        // (Every file attached.)
        const double began = slowJobMs >= 0 ? nowMs() : 0;
        int logged = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        if (slowJobMs >= 0 && nowMs() - began >= slowJobMs)
            Log::i(QStringLiteral("WalCheckpointer: copied %1 of %2 pages of the log in %3 ms").arg(copied).arg(logged).arg(nowMs() - began, 0, 'f', 1));
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_INTERRUPT)
            Log::w(QStringLiteral("WalCheckpointer: checkpoint failed: ") + QString::fromUtf8(sqlite3_errmsg(_db)));
        cutBackTheLog();
    }

    // A log that a long read or a large write let grow past its limit was cut back by the first
    // commit that started it over, a cart line waiting tens of milliseconds for the file system to
    // free the megabytes (about 0.6 ms a megabyte here), or by a truncating checkpoint, which held
    // the writer's lock as long. The writer's connections no longer cut it (no journal_size_limit):
    // once a commit has started it over, this thread cuts what lies past the pages in use, a few
    // megabytes at a time, each cut under the writer's lock and the lock let go between them, so
    // that a write waits at most one cut.
    //
    // Only what lies past the log's pages in use is cut, so a log is cut only once a commit has
    // started it over. Cutting into the pages in use, even once all of them are copied into the
    // file, would let a power cut leave the log's first pages without its last, and the next
    // opening would read those back over the newer pages the file holds. The cut is made only
    // when no commit came between the look at the log's end and the lock (PRAGMA data_version):
    // one may have written past that end.
    void cutBackTheLog() {
        const QString log = QString::fromUtf8(_path) + QStringLiteral("-wal");
        qint64 size = QFileInfo(log).size();
        _cutPending = false;
        if (size <= logLimitBytes) return;
        if (!_cutDb && !openCutConnection()) return;
        const double began = slowJobMs >= 0 ? nowMs() : 0;
        int cuts = 0;
        // (A log not started over yet, a reader or the writer in the way end the round: the next
        // commit wakes this thread. The log's end is looked at again only after a commit: each
        // look copies what came since, and waits for the disk twice.)
        std::optional<qint64> seen;
        qint64 inUse = 0;
        int looks = 0;
        for (bool first = true; size > logLimitBytes; first = false) {
            if (!first && pause()) break;
            const std::optional<qint64> before = dataVersion();
            if (!before) break;
            if (before != seen) {
                if (++looks > maxLooks) break;
                int logged = 0;
                int copied = 0;
                if (sqlite3_wal_checkpoint_v2(_cutDb, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) != SQLITE_OK || copied != logged)
                    break;
                // (Not started over yet, when its pages in use pass the limit.)
                inUse = logged > 0 ? logHeaderBytes + qint64(logged) * (_pageSize + logFrameHeaderBytes) : 0;
                if (inUse >= logLimitBytes) break;
                seen = before;
            }
            if (sqlite3_exec(_cutDb, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) break;
            bool cut = false;
            if (dataVersion() == seen) {
                const qint64 to = std::max({inUse, logLimitBytes, size - cutBytes});
                if (::truncate(QFile::encodeName(log).constData(), to) == 0) {
                    size = to;
                    cut = true;
                    ++cuts;
                } else {
                    Log::w(QStringLiteral("WalCheckpointer: cutting the log back failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
                }
            }
            sqlite3_exec(_cutDb, "COMMIT;", nullptr, nullptr, nullptr);
            if (!cut && dataVersion() == seen) break;  // (a failed cut)
        }
        // (What is left is cut after a later commit.)
        _cutPending = size > logLimitBytes;
        if (slowJobMs >= 0 && nowMs() - began >= slowJobMs)
            Log::i(QStringLiteral("WalCheckpointer: cut the log back in %1 cuts in %2 ms, %3 bytes left").arg(cuts).arg(nowMs() - began, 0, 'f', 1).arg(size));
    }
    // Waits a moment for a writer that found the lock taken (SQLite's busy handler looks again after
    // 1, 2 and 5 ms); true when the thread is stopping.
    bool pause() {
        std::unique_lock lock(_mutex);
        return _wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return _stopping; });
    }
    std::optional<qint64> dataVersion() { return firstInteger(_cutDb, "PRAGMA main.data_version;"); }
    static std::optional<qint64> firstInteger(sqlite3* db, const char* statement) {
        sqlite3_stmt* stmt = nullptr;
        std::optional<qint64> value;
        if (sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }
    // The cuts' own connection: the main file alone, so that its write lock is that file's only (the
    // checkpoints' connection has the kept file attached, whose lock the catalogue's making holds).
    bool openCutConnection() {
        sqlite3* db = openFile("cutting the log back");
        if (!db) return false;
        const std::optional<qint64> pageSize = firstInteger(db, "PRAGMA page_size;");
        if (!pageSize) {
            Log::w(QStringLiteral("WalCheckpointer: reading the page size failed: ") + QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_close_v2(db);
            return false;
        }
        _pageSize = *pageSize;
        std::lock_guard lock(_mutex);
        _cutDb = db;
        return true;
    }
    // The log file's layout (SQLite's file format): a header, then each page behind a header of its own.
    static constexpr qint64 logHeaderBytes = 32;
    static constexpr qint64 logFrameHeaderBytes = 24;
    static constexpr qint64 cutBytes = 8 * 1024 * 1024;
    static constexpr int maxLooks = 8;  // in a round

    // A connection of this thread's to the database (nothing when it cannot be opened, logged with
    // what it was for).
    sqlite3* openFile(const char* purpose) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) return db;
        Log::w(QStringLiteral("WalCheckpointer: opening the database for %1 failed: ").arg(QLatin1String(purpose)) +
               (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory")));
        sqlite3_close_v2(db);
        return nullptr;
    }

    bool openConnection() {
        sqlite3* db = openFile("its checkpoints");
        if (!db) return false;
        // The copied pages are flushed to disk as on the writer (its commits survive a power cut).
        if (sqlite3_exec(db, "pragma synchronous = FULL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            Log::w(QStringLiteral("WalCheckpointer: setting up the connection failed: ") + QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_close_v2(db);
            return false;
        }
        std::lock_guard lock(_mutex);
        _db = db;
        return true;
    }

    const QByteArray _path;
    std::mutex _mutex;  // guards _asked, _askedAt, _toAttach, _stopping and the handle (set and cleared by the thread)
    std::condition_variable _wake;
    bool _asked = false;
    std::chrono::steady_clock::time_point _askedAt;
    std::set<std::string> _toAttach;
    std::set<std::string> _attached;  // the thread's own
    bool _stopping = false;
    sqlite3* _db = nullptr;
    sqlite3* _cutDb = nullptr;  // the thread's own, opened by the first cut (the handle guarded as _db's)
    qint64 _pageSize = 4096;
    std::atomic<bool> _cutPending = false;
    std::thread _thread;  // last: starts after everything above is ready
};

namespace {
// The work the job running on this thread leaves for after its answer (none outside a job).
thread_local std::vector<std::function<void()>>* afterAnswers = nullptr;
}  // namespace

void afterTheAnswer(std::function<void()> work) {
    if (afterAnswers) {
        afterAnswers->push_back(std::move(work));
        return;
    }
    work();
}

// The thread that owns a connection. Jobs run strictly in submission order; each completion is
// posted back to the event loop through the database's context object. The workers of the reading
// connections (`aside`) neither make nor upgrade the schema: they open the file the first one
// made, for reading only.
class DatabaseWorker {
public:
    struct Job {
        DbJobKind kind;
        std::function<void(Sql&)> body;
        std::function<void(std::exception_ptr)> done;
        double posted = 0;  // when slow jobs are logged (slowJobMs)
    };

    // `writesEnded` (none for a reading connection) counts the writes ended, committed or failed.
    DatabaseWorker(QString path, std::weak_ptr<bool> alive, DatabaseOpenOptions options,
                   std::shared_ptr<std::atomic<bool>> createdByThisOpen, std::shared_ptr<std::atomic<quint64>> writesEnded)
        : _writesEnded(std::move(writesEnded)),
          _path(std::move(path)),
          _alive(std::move(alive)),
          _options(std::move(options)),
          _createdByThisOpen(std::move(createdByThisOpen)),
          _thread([this] { loop(); }) {}

    // A reading connection beside the main one (readAside's, readIndex's), with a page cache of
    // `cacheKb` KiB.
    DatabaseWorker(QString path, std::weak_ptr<bool> alive, int cacheKb)
        : _aside(true),
          _asideCacheKb(cacheKb),
          _path(std::move(path)),
          _alive(std::move(alive)),
          _createdByThisOpen(std::make_shared<std::atomic<bool>>(false)),
          _thread([this] { loop(); }) {}

    ~DatabaseWorker() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
        closeConnection();
    }

    void post(Job job) {
        if (slowJobMs >= 0) job.posted = nowMs();
        {
            std::lock_guard lock(_mutex);
            if (_stopping || _closed) {
                auto error = std::make_exception_ptr(
                    DbException(QStringLiteral("submit"), QStringLiteral("The database is closed")));
                countIfWrite(job.kind);
                deliver(std::move(job.done), error);
                return;
            }
            if (closes(job.kind)) _closed = true;
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

    // Cuts short the statement running now, if any (its job fails with SQLite's INTERRUPT).
    void interrupt() {
        std::lock_guard lock(_handleMutex);
        if (_db) sqlite3_interrupt(_db);
    }

private:
    static bool closes(DbJobKind kind) {
        return kind == DbJobKind::close || kind == DbJobKind::closeAside || kind == DbJobKind::closeIndex ||
               kind == DbJobKind::closeSearch;
    }

    // Completions go through the application object, not an object of the database: a completion
    // may resume code that destroys the database.
    void deliver(std::function<void(std::exception_ptr)> done, std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = _alive, done = std::move(done), error] {
                // Awaiting code must still finish (and free its frame) when the database is gone.
                if (alive.expired() && !error) {
                    done(std::make_exception_ptr(
                        DbException(QStringLiteral("deliver"), QStringLiteral("The database was closed"))));
                } else {
                    done(error);
                }
            },
            Qt::QueuedConnection);
    }

    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                if (waitForJobOrGiveBack(lock)) {
                    lock.unlock();
                    if (_cacheHolds.load() == 0) keepFewCachedPages();
                    continue;
                }
                if (_jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            SlowJob slow(*this, job);
            std::exception_ptr error;
            int writtenBefore = 0;
            bool giveBackNow = false;
            std::vector<std::function<void()>> tail;
            afterAnswers = &tail;
            try {
                if (closes(job.kind)) {
                    closeConnection();
                } else {
                    Sql& sql = connection();
                    if (job.kind == DbJobKind::write) {
                        writtenBefore = pagesWritten();
                        sql.transaction([&] { job.body(sql); });
                    } else if (job.kind == DbJobKind::writeUnsynced) {
                        writtenBefore = pagesWritten();
                        job.body(sql);  // its own transaction (writeUnsynced)
                    } else {
                        job.body(sql);
                    }
                }
            } catch (...) {
                error = std::current_exception();
            }
            const bool wrote = job.kind == DbJobKind::write || job.kind == DbJobKind::writeUnsynced;
            // (Asked as the write ends, before its answer: a job its caller posts on that answer is
            // not queued yet.)
            const int written = wrote ? pagesWritten() - writtenBefore : 0;
            // A large write right after another (a run of writes rather than one and its readers),
            // or one of a quarter of the write's room or more, gives the cache back at once; with
            // jobs queued behind it, once they are done, as after any large write.
            const bool large = written >= bulkWritePages;
            if (large && _cacheHolds.load() == 0) {
                if (written < giveBackAtOnceFrom && !_lastWasLargeWrite) {
                    giveBackLater(true);
                } else {
                    giveBackNow = nothingQueuedGiveBackDone();
                    if (!giveBackNow) giveBackLater(true);
                }
            } else {
                giveBackLater(false);
            }
            _lastWasLargeWrite = large;
            slow.end();
            countIfWrite(job.kind);
            deliver(std::move(job.done), error);
            afterAnswers = nullptr;
            runAfterTheAnswer(tail);
            if (closes(job.kind)) return;
            if (giveBackNow) keepFewCachedPages();
        }
    }

    // The timing of one job for the slow jobs' log (slowJobMs): from its start to end().
    class SlowJob {
    public:
        SlowJob(DatabaseWorker& worker, const Job& job) : _worker(worker), _job(job) {
            if (slowJobMs < 0) return;
            _started = nowMs();
            _missesBefore = worker.cacheMisses();
            _timesBefore = threadTimes();
            jobStatements = &_statements;
        }
        SlowJob(const SlowJob&) = delete;
        SlowJob& operator=(const SlowJob&) = delete;
        ~SlowJob() { jobStatements = nullptr; }
        void end() {
            if (slowJobMs < 0) return;
            jobStatements = nullptr;
            const double now = nowMs();
            if (now - _job.posted < slowJobMs) return;
            const ThreadTimes times = threadTimes();
            // (The rest of its hold the thread slept: on the disk, a lock.)
            Log::i(QStringLiteral("DatabaseWorker: a job of kind %1 on the %2 connection, begun at %3 ms of the steady clock, queued %4 ms "
                                  "and held it %5 ms (%7 ms on a core, %8 ms waiting for one), %6 pages read")
                       .arg(int(_job.kind))
                       .arg(_worker._aside ? QStringLiteral("reading") : QStringLiteral("first"))
                       .arg(_started, 0, 'f', 1)
                       .arg(_started - _job.posted, 0, 'f', 1)
                       .arg(now - _started, 0, 'f', 1)
                       .arg(_worker.cacheMisses() - _missesBefore)
                       .arg(times.onCore - _timesBefore.onCore, 0, 'f', 1)
                       .arg(times.waitingForCore - _timesBefore.waitingForCore, 0, 'f', 1) +
                   _statements);
        }

    private:
        DatabaseWorker& _worker;
        const Job& _job;
        double _started = 0;
        int _missesBefore = 0;
        ThreadTimes _timesBefore;
        QString _statements;
    };

    // The pages the connection has read from the file so far (0 before it is opened).
    int cacheMisses() {
        int misses = 0;
        int highest = 0;
        if (!_db || sqlite3_db_status(_db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0) != SQLITE_OK) return 0;
        return misses;
    }

    // What the job left for after its answer (afterTheAnswer), in order; each failure logged.
    static void runAfterTheAnswer(std::vector<std::function<void()>>& tail) {
        for (auto& work : tail) {
            try {
                work();
            } catch (...) {
                Log::e(QStringLiteral("DatabaseWorker: work after a job's answer failed"), std::current_exception());
            }
        }
        tail.clear();
    }

    // The cache of a large write is given back once the worker has had nothing to do for
    // `giveBackAfter` since it (or since the last hold's end): the jobs that follow a write one
    // after the other (a catalogue read on its tables' change and the catch-ups of what it wrote)
    // meet the pages it just wrote instead of reading them again from the file, and the cache is
    // given back as soon as they are done. Each job's end moves a give-back due (`due`: makes one).
    void giveBackLater(bool due) {
        std::lock_guard lock(_mutex);
        if (due || _giveBackAt) _giveBackAt = std::chrono::steady_clock::now() + giveBackAfter;
    }

    // Whether nothing is queued; if so, a give-back due is taken as done by the one about to run.
    bool nothingQueuedGiveBackDone() {
        std::lock_guard lock(_mutex);
        if (!_jobs.empty()) return false;
        _giveBackAt.reset();
        return true;
    }

    // Waits for a job, or, with a give-back due, until it is due (true: give the cache back now).
    bool waitForJobOrGiveBack(std::unique_lock<std::mutex>& lock) {
        const auto woken = [this] { return _stopping || !_jobs.empty(); };
        if (!_giveBackAt) {
            _wake.wait(lock, woken);
            return false;
        }
        if (_wake.wait_until(lock, *_giveBackAt, woken)) return false;
        _giveBackAt.reset();
        return true;
    }

    // Once a write's job has ended (its commit, if any, done): a read that waited for it may start.
    void countIfWrite(DbJobKind kind) {
        if (_writesEnded && (kind == DbJobKind::write || kind == DbJobKind::writeUnsynced))
            _writesEnded->fetch_add(1, std::memory_order_release);
    }

public:
    // MarvoSqliteDatabase::keepPageCache: the hold counts at once; its end is a job in the queue,
    // which gives the cache back unless another hold was taken meanwhile.
    // (A hold's end gives the cache back in its turn: a give-back due before it is dropped.)
    void holdCache() {
        ++_cacheHolds;
        std::lock_guard lock(_mutex);
        _giveBackAt.reset();
    }
    void releaseCache() {
        if (--_cacheHolds > 0) return;
        giveBackLater(true);
        _wake.notify_one();
    }

private:
    // The pages the connection has written to the file so far (0 before it is opened).
    int pagesWritten() {
        int written = 0;
        int highest = 0;
        if (!_db || sqlite3_db_status(_db, SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 0) != SQLITE_OK) return 0;
        return written;
    }

    // The write's room in the page cache serves a write of many products, whose pages would
    // otherwise be written more than once within its transaction. After such a write (many pages
    // written), once nothing is queued a moment later (giveBackLater), and while no hold keeps it
    // (keepPageCache), a cache that holds more than what a sale's reads use (filled by the write
    // or by reads before it) keeps only its most recently used pages, and the freed pages go back
    // to the system, with those the commit let go past the cache's size: they lie in this
    // thread's own heap, which no other thread's allocations reuse, and a sync of many pages would
    // otherwise leave them resident beside the sale index for the rest of the run. A small write
    // (a cart line, a payment) never does this. Also run when the last hold ends.
    void keepFewCachedPages() {
        int used = 0;
        int highest = 0;
        if (!_db || sqlite3_db_status(_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK ||
            used <= MarvoSqliteDatabase::cacheKeptAfterWriteKb * 1024)
            return;
        try {
            _sql->execScript(QStringLiteral("pragma cache_size = -%1; pragma cache_size = -%2;")
                                 .arg(MarvoSqliteDatabase::cacheKeptAfterWriteKb)
                                 .arg(MarvoSqliteDatabase::cacheSizeKb));
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("DatabaseWorker: shrinking the page cache failed"), e);
            return;
        }
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
    static constexpr auto giveBackAfter = std::chrono::milliseconds(40);
    // A write of a quarter of the write's room or more (a bulk page of thousands of products, a
    // bootstrap's chunk) gives it back at once when nothing is queued behind it: what follows such
    // a write is more of them or a large read of its own, beside which a full cache would stay
    // resident.
    static constexpr int giveBackAtOnceFrom = MarvoSqliteDatabase::writeRoomKb / 4 / 4;  // pages of 4 KB
    static constexpr int bulkWritePages = 256;

    // The first statement opens the file, sets the connection up and brings the schema up to date.
    Sql& connection() {
        if (_sql) return *_sql;
        sqlite3* db = nullptr;
        const QByteArray path = _path.toUtf8();
        int rc = sqlite3_open_v2(path.constData(), &db, MarvoSqliteDatabase::openFlags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            const int code = db ? sqlite3_extended_errcode(db) : rc;
            sqlite3_close_v2(db);
            throw DbException(QStringLiteral("open ") + _path, message, code);
        }
        sqlite3_extended_result_codes(db, 1);
        auto sql = std::make_unique<Sql>(db);
        try {
            if (_aside) {
                MarvoSqliteDatabase::configureReadingConnection(*sql, _asideCacheKb);
            } else {
                prepareMainConnection(*sql);
            }
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
        std::lock_guard lock(_handleMutex);
        _db = db;
        _sql = std::move(sql);
        if (slowJobMs >= 0) sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &noteStatement, nullptr);
        return *_sql;
    }

    // The writing connection: the file checked before anything writes, then set up and migrated.
    void prepareMainConnection(Sql& sql) {
        sql.execScript(QStringLiteral("pragma busy_timeout = 5000;"));
        const SchemaRegistry& registry = _options.registry ? *_options.registry : schemaRegistry();
        SchemaMigration migration(registry, _options.afterUpgradeStep);
        // Before anything that writes (switching to WAL rewrites the header): a file this
        // program cannot use stays byte-identical.
        SchemaMigration::refuseNewerFile(sql);
        migration.refuseForeignFile(sql);
        MarvoSqliteDatabase::configureConnection(sql);
        _createdByThisOpen->store(migration.run(sql));
        _checkpointer = std::make_unique<WalCheckpointer>(_path);
        sqlite3_wal_hook(sql.handle(), &WalCheckpointer::onCommit, _checkpointer.get());
    }

    void closeConnection() {
        _sql.reset();
        // Before the writer closes: the last connection to close copies the log and removes it.
        if (_db) sqlite3_wal_hook(_db, nullptr, nullptr);
        _checkpointer.reset();
        std::lock_guard lock(_handleMutex);
        if (_db) {
            const int rc = sqlite3_close(_db);
            if (rc != SQLITE_OK) {
                const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
                sqlite3_close_v2(_db);
                _db = nullptr;
                throw DbException(QStringLiteral("close"), message, rc);
            }
            _db = nullptr;
        }
    }

    const bool _aside = false;
    const int _asideCacheKb = MarvoSqliteDatabase::readerCacheKb;
    std::shared_ptr<std::atomic<quint64>> _writesEnded;
    QString _path;
    std::weak_ptr<bool> _alive;
    DatabaseOpenOptions _options;
    std::shared_ptr<std::atomic<bool>> _createdByThisOpen;
    // Written by this worker's thread only; read under the lock by interrupt() from others.
    std::mutex _handleMutex;
    sqlite3* _db = nullptr;
    std::unique_ptr<Sql> _sql;
    std::unique_ptr<WalCheckpointer> _checkpointer;  // the writing connection's
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    bool _closed = false;
    std::atomic<int> _cacheHolds{0};
    bool _lastWasLargeWrite = false;  // the worker's own
    std::optional<std::chrono::steady_clock::time_point> _giveBackAt;  // under _mutex
    std::thread _thread;  // last: starts after everything above is ready
};

MarvoSqliteDatabase::MarvoSqliteDatabase(QString file, DatabaseOpenOptions options)
    : _path(std::move(file)),
      _createdByThisOpen(std::make_shared<std::atomic<bool>>(false)),
      _worker(std::make_unique<DatabaseWorker>(_path, _alive, std::move(options), _createdByThisOpen, _writesEnded)) {}

quint64 MarvoSqliteDatabase::writesPosted() const { return _writesPosted.load(std::memory_order_acquire); }

quint64 MarvoSqliteDatabase::writesPosted(const QStringList& tables) const {
    std::lock_guard lock(_postMutex);
    quint64 mark = _lastUndeclaredWrite;
    for (const QString& table : tables) mark = std::max(mark, _lastWriteOf.value(table, 0));
    return mark;
}

bool MarvoSqliteDatabase::writesEnded(quint64 mark) const { return _writesEnded->load(std::memory_order_acquire) >= mark; }

MarvoSqliteDatabase::~MarvoSqliteDatabase() {
    *_alive = false;
    _alive.reset();
    _daos.clear();
    std::unique_ptr<DatabaseWorker> sides[3];
    {
        std::lock_guard lock(_asideMutex);
        sides[0] = std::move(_aside.worker);
        sides[1] = std::move(_index.worker);
        sides[2] = std::move(_search.worker);
        _aside.closed = _index.closed = _search.closed = true;
    }
    // A long read aside is cut short rather than waited for.
    for (auto& side : sides)
        if (side) side->interrupt();
    try {
        _worker.reset();
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("MarvoSqliteDatabase: closing on destruction failed"), e);
    }
    for (auto& side : sides) {
        try {
            side.reset();
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("MarvoSqliteDatabase: closing a reading connection on destruction failed"), e);
        }
    }
    // Completions still queued resume their awaiters with "closed" now, rather than never.
    if (auto* app = QCoreApplication::instance()) QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

void MarvoSqliteDatabase::configureReadingConnection(Sql& sql, int cacheKb) {
    sql.execScript(QStringLiteral("pragma busy_timeout = 5000; pragma query_only = 1; "
                                  "pragma cache_size = -%1; pragma temp_store = MEMORY;")
                       .arg(cacheKb));
}

void MarvoSqliteDatabase::configureConnection(Sql& sql) {
    // Switching to WAL needs the file to itself for a moment, and SQLite answers "busy" at once,
    // without its busy timeout, while another connection opens the same new file: retry briefly.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        try {
            sql.execScript(QStringLiteral("pragma journal_mode = WAL;"));
            break;
        } catch (const DbException& e) {
            if (e.primaryCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUpAt) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The log is cut back by the checkpoints' thread, a few megabytes at a time, never by a commit
    // that starts it over (SQLite's cut, which a cart line then waited for).
    sql.execScript(QStringLiteral("pragma journal_size_limit = -1;"));
    // Orders and the outbound queue are money: a commit must survive a power cut.
    sql.execScript(QStringLiteral("pragma synchronous = FULL;"));
    // A page write (hundreds of products with their indexes) touches more pages than the
    // default 2 MB cache holds: pages would be spilled and written more than once. The pages it
    // changes may take the write's whole room; what reads leave stays within the smaller cache.
    sql.execScript(QStringLiteral("pragma cache_size = -%1; pragma cache_spill = -%2;").arg(cacheSizeKb).arg(writeRoomKb));
    // Savepoint and statement journals stay in memory instead of temporary files: every
    // nested unit of a write copies the pages it changes into one.
    sql.execScript(QStringLiteral("pragma temp_store = MEMORY;"));
}

std::shared_ptr<void> MarvoSqliteDatabase::keepPageCache() {
    _worker->holdCache();
    return {nullptr, [worker = _worker.get(), alive = std::weak_ptr<bool>(_alive)](void*) {
                // The worker lives as long as the database.
                if (alive.lock()) worker->releaseCache();
            }};
}

namespace {

// A job posted once the database is closed (or being destroyed) fails on the event loop.
void failClosed(std::function<void(std::exception_ptr)> done) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done = std::move(done)] {
            done(std::make_exception_ptr(DbException(QStringLiteral("submit"), QStringLiteral("The database is closed"))));
        },
        Qt::QueuedConnection);
}

}  // namespace

void MarvoSqliteDatabase::submit(DbJobKind kind, std::function<void(Sql&)> body,
                                 std::function<void(std::exception_ptr)> done, const QStringList& tables) {
    const bool toIndex = kind == DbJobKind::readIndex || kind == DbJobKind::closeIndex;
    const bool toSearch = kind == DbJobKind::readSearch || kind == DbJobKind::closeSearch;
    const bool closing = kind == DbJobKind::closeAside || kind == DbJobKind::closeIndex || kind == DbJobKind::closeSearch;
    if (!toIndex && !toSearch && kind != DbJobKind::readAside && kind != DbJobKind::closeAside) {
        // (Gone while the destructor delivers the last completions: one of them may ask again.)
        if (!_worker) return failClosed(std::move(done));
        if (kind != DbJobKind::write && kind != DbJobKind::writeUnsynced) return _worker->post({kind, std::move(body), std::move(done)});
        // Marked and queued under one lock: the marks follow the order the worker runs the writes in.
        std::lock_guard lock(_postMutex);
        const quint64 mark = _writesPosted.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (tables.isEmpty()) _lastUndeclaredWrite = mark;
        for (const QString& table : tables) _lastWriteOf.insert(table, mark);
        _worker->post({kind, std::move(body), std::move(done)});
        return;
    }
    std::lock_guard lock(_asideMutex);
    Side& side = toIndex ? _index : toSearch ? _search : _aside;
    if (!side.worker && !side.closed) {
        if (closing) {
            side.closed = true;
            // Nothing was opened: the close has nothing to do.
            _worker->post({DbJobKind::read, [](Sql&) {}, std::move(done)});
            return;
        }
        side.worker = std::make_unique<DatabaseWorker>(_path, _alive, readerCacheKb);
    }
    // Closed (or being destroyed: the first worker may be gone too).
    if (!side.worker) return failClosed(std::move(done));
    if (closing) {
        side.closed = true;
        side.worker->interrupt();
    }
    side.worker->post({kind, std::move(body), std::move(done)});
}

void MarvoSqliteDatabase::announce(const QStringList& tables) {
    if (tables.isEmpty()) return;
    _tableChanges.add(QSet<QString>(tables.begin(), tables.end()));
}

QCoro::Task<> MarvoSqliteDatabase::exportSnapshot(QString path) {
    return read([path](Sql& sql) {
        sql.exec(QStringLiteral("VACUUM INTO ?"), {path});
        blankSecretsInCopy(path);
    });
}

void MarvoSqliteDatabase::blankSecretsInCopy(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbException(QStringLiteral("blank secrets in ") + path, message, rc);
    }
    try {
        Sql sql(db);
        // Overwritten cells are zeroed, so the old tokens do not linger in free space.
        sql.execScript(QStringLiteral("pragma secure_delete = ON;"));
        sql.transaction([&] {
            for (const char* table : {"company_payment_types", "cashbox_payment_types", "order_payment_company_payment_types"}) {
                const bool present = sql.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                                {QString::fromLatin1(table)})
                                         .has_value();
                if (present)
                    sql.exec(QStringLiteral("UPDATE \"%1\" SET token = NULL WHERE token IS NOT NULL").arg(QLatin1String(table)));
            }
        });
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

QCoro::Task<> MarvoSqliteDatabase::close() {
    std::function<void(Sql&)> nothing = [](Sql&) {};
    {
        Call<void> asideCall{this, DbJobKind::closeAside, {}, &nothing};
        co_await asideCall;
    }
    {
        Call<void> indexCall{this, DbJobKind::closeIndex, {}, &nothing};
        co_await indexCall;
    }
    {
        Call<void> searchCall{this, DbJobKind::closeSearch, {}, &nothing};
        co_await searchCall;
    }
    Call<void> call{this, DbJobKind::close, {}, &nothing};
    co_await call;
}

QString MarvoSqliteDatabase::defaultDatabaseFile() {
    const QString dir = AppPaths::documentsDir();
    QDir().mkpath(dir);
    return QDir(dir).filePath(QLatin1String(fileName));
}

bool MarvoSqliteDatabase::describesUnusableDatabaseFile(const std::exception_ptr& error) {
    std::exception_ptr current = error;
    // A DbException with a cause is a wrapper; unwrap at most 8 of them.
    for (int i = 0; i <= 8 && current; ++i) {
        try {
            std::rethrow_exception(current);
        } catch (const DbException& e) {
            if (e.cause()) {
                if (i == 8) return false;
                current = e.cause();
                continue;
            }
            const auto code = e.primaryCode();
            return code && (*code == SQLITE_CORRUPT || *code == SQLITE_NOTADB);
        } catch (...) {
            return false;
        }
    }
    return false;
}

namespace {

QCoro::Task<> probe(MarvoSqliteDatabase& db) {
    return db.read([](Sql& sql) { (void)sql.scalar(QStringLiteral("select 1")); });
}

QCoro::Task<> closeQuietly(MarvoSqliteDatabase& db) {
    try {
        co_await db.close();
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("MarvoSqliteDatabase.open could not close the failed connection"), e);
    }
}

// Renames the file and its WAL companions with one shared ".corrupt.<ms>" suffix.
void moveCorruptDatabaseFiles(const QString& path) {
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(file)) continue;
        const QString target = file + QStringLiteral(".corrupt.") + stamp;
        if (!QFile::rename(file, target)) {
            throw std::runtime_error(
                QStringLiteral("Could not move %1 aside to %2").arg(file, target).toStdString());
        }
    }
}

}  // namespace

QCoro::Task<std::unique_ptr<MarvoSqliteDatabase>> MarvoSqliteDatabase::open(bool keepUnusableFile,
                                                                            DatabaseOpenOptions options) {
    const QString path = options.path.isEmpty() ? defaultDatabaseFile() : options.path;
    if (!options.path.isEmpty()) QDir().mkpath(QFileInfo(path).absolutePath());

    std::exception_ptr firstError;
    {
        auto db = std::make_unique<MarvoSqliteDatabase>(path, options);
        try {
            co_await probe(*db);
        } catch (...) {
            firstError = std::current_exception();
        }
        if (!firstError) co_return db;
        co_await closeQuietly(*db);
    }

    if (keepUnusableFile || !describesUnusableDatabaseFile(firstError)) {
        Log::e(QStringLiteral("MarvoSqliteDatabase.open failed, database file left untouched: ") + path, firstError);
        std::rethrow_exception(firstError);
    }

    Log::e(QStringLiteral("MarvoSqliteDatabase.open found an unusable database file, moving it aside: ") + path,
           firstError);
    if (options.reportUnusableFile) options.reportUnusableFile(firstError);
    moveCorruptDatabaseFiles(path);

    std::exception_ptr secondError;
    {
        auto db = std::make_unique<MarvoSqliteDatabase>(path, options);
        try {
            co_await probe(*db);
        } catch (...) {
            secondError = std::current_exception();
        }
        if (!secondError) co_return db;
        co_await closeQuietly(*db);
    }
    Log::e(QStringLiteral("MarvoSqliteDatabase.open failed on the replacement database: ") + path, secondError);
    std::rethrow_exception(secondError);
}

namespace detail {

// The level is set outside the transaction, where SQLite allows it, and put back whatever happened
// to the write: the next job commits synced.
void writeWithoutSync(Sql& sql, const std::function<void(Sql&)>& body, const std::function<bool(Sql&)>& when) {
    bool unsynced = true;
    if (when) {
        try {
            unsynced = when(sql);
        } catch (const std::exception& e) {
            // Undecided: the write commits synced, as any other.
            Log::w(QStringLiteral("DatabaseWorker: an unsynced write's check failed, writing it synced"), e);
            unsynced = false;
        }
    }
    // (Synced again after the write, also when it fails.)
    std::optional<UnsyncedCommits> commits;
    if (unsynced) commits.emplace(sql);
    sql.transaction([&] { body(sql); });
    if (commits) commits->end();
}

void logWatchFailure(const std::exception_ptr& error) {
    Log::e(QStringLiteral("MarvoSqliteDatabase: watched query failed"), error);
}
}  // namespace detail

}  // namespace marvo
