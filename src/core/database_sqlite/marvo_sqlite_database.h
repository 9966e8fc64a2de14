#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "core/async/detached.h"
#include "core/async/stream.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

class DatabaseWorker;
class SchemaRegistry;

namespace detail {
// The body in a transaction committed with synchronous NORMAL (unless `when` says otherwise), the
// level back at FULL afterwards whatever happened (MarvoSqliteDatabase::writeUnsynced).
void writeWithoutSync(Sql& sql, const std::function<void(Sql&)>& body, const std::function<bool(Sql&)>& when);
}  // namespace detail

struct DatabaseOpenOptions {
    // The database file; empty means "marvo.sqlite" in the documents folder.
    QString path;
    // Receives the error of an unusable file before it is moved aside (the crash reporter).
    std::function<void(std::exception_ptr)> reportUnusableFile;
    // Called after each numbered step of a schema upgrade (lets a test stop an upgrade part-way).
    std::function<void(int step)> afterUpgradeStep;
    // The tables and indexes to create; empty means the registry of the whole program.
    const SchemaRegistry* registry = nullptr;
};

// readAside runs on the second connection (see MarvoSqliteDatabase::readAside); closeAside closes it.
// readSearch runs on a fourth, kept for the sale search's statements while the sale index is not
// ready (readApart in read_race.h); closeSearch closes it.
// writeUnsynced is a write whose commit does not wait for the disk (MarvoSqliteDatabase::writeUnsynced).
// readIndex runs on the sale index's connection (MarvoSqliteDatabase::readIndex); closeIndex closes it.
enum class DbJobKind { read, write, close, readAside, closeAside, writeUnsynced, readIndex, closeIndex, readSearch, closeSearch };

// The tables a write declares: the SQL names of declared rows, `tablesOf<ShopTableData,
// ShopPhoneNumberTableData>()` (table.h), with `schemaRegistry().withCascades(...)` where the write
// deletes parent rows. Names as text are for tests' own tables; inside a coroutine those are
// written TableNames("a", "b"): GCC 12 cannot put a braced list of texts into a coroutine frame
// ("array used as initializer").
struct TableNames {
    TableNames() = default;
    TableNames(std::initializer_list<const char*> names) {
        for (const char* n : names) list << QString::fromLatin1(n);
    }
    TableNames(QStringList names) : list(std::move(names)) {}  // NOLINT(google-explicit-constructor)
    template <typename... S>
        requires(sizeof...(S) > 0 && (std::is_convertible_v<S, QString> && ...))
    explicit TableNames(S&&... names) {
        ((list << QString(std::forward<S>(names))), ...);
    }
    QStringList list;
};

// The one local SQLite database of the process: one connection on its own worker thread.
//
//   co_await db.read([](Sql& sql) { return ...; });           // runs on the worker
//   co_await db.write(tablesOf<ShopTableData>(), [](Sql& sql) { ... });  // one transaction; announces "shops"
//   db.watch<T>(tablesOf<ShopTableData>(), [](Sql& sql) { return T{...}; });  // re-runs after commits on "shops"
//
// GCC 12: a lambda with captures must not be a temporary inside a co_await expression (it is
// destroyed twice). Return the task (`return _db.read([key](Sql& s) {...});`) or name it first
// (`auto task = _db.read(...); auto rows = co_await task;`).
//
// Bodies run one at a time in the order they were submitted. Inside a write body, other access
// objects' synchronous methods take the same Sql& (nested transactions join the outer one). A
// body never waits for the event loop. Failures arrive as the body's exception (SQLite errors as
// DbException).
class MarvoSqliteDatabase {
public:
    static constexpr int schemaVersion = 26;
    static constexpr const char* fileName = "marvo.sqlite";

    // Opens, configures, creates or upgrades the schema and probes with "select 1". An unusable
    // file (corrupt / not a database) is moved aside and replaced when keepUnusableFile is false;
    // otherwise, and for every other failure, the file is left untouched and the error raised.
    static QCoro::Task<std::unique_ptr<MarvoSqliteDatabase>> open(bool keepUnusableFile,
                                                                 DatabaseOpenOptions options = {});
    // The settings every connection to the file runs with (WAL, durability, caches). Exposed for
    // the benchmarks, which drive a connection of their own.
    static void configureConnection(Sql& sql);
    // The settings of a connection that only reads beside the writing one, with a page cache of
    // `cacheKb` KiB (readAside's, readIndex's, SnapshotReaders').
    static void configureReadingConnection(Sql& sql, int cacheKb);
    // The page cache of each connection, in KiB; the reading ones (readAside, readIndex) keep a
    // small one: their long reads pass each page once (the sale index's full read, a making's
    // range), and a scan raced there reads a few pages. The writing connection keeps at most
    // cacheSizeKb of pages it has read, but a write holds up to writeRoomKb of the pages it
    // changes before it must write any of them out ahead of its commit (a page of hundreds of
    // products with their indexes touches more than a read's cache; a page written out early is
    // written again at the commit). The pages past cacheSizeKb are let go as the commit ends.
    static constexpr int cacheSizeKb = 16384;
    static constexpr int writeRoomKb = 65536;
    static constexpr int readerCacheKb = 8192;
    // What the writing connection's cache keeps once a large write gives it back.
    static constexpr int cacheKeptAfterWriteKb = 8192;
    // Flags of sqlite3_open_v2 for such a connection. It is only ever used by the one thread that
    // owns it, so SQLite need not lock it around every call.
    static constexpr int openFlags = 0x00000002 /* READWRITE */ | 0x00000004 /* CREATE */ | 0x00008000 /* NOMUTEX */;
    // True when the error (through at most 8 wrapping DbExceptions) is SQLite's CORRUPT or NOTADB.
    [[nodiscard]] static bool describesUnusableDatabaseFile(const std::exception_ptr& error);
    // The documents folder (created when missing) joined with "marvo.sqlite".
    [[nodiscard]] static QString defaultDatabaseFile();

    // Does not touch the file; the first statement opens it.
    explicit MarvoSqliteDatabase(QString file, DatabaseOpenOptions options = {});
    ~MarvoSqliteDatabase();
    MarvoSqliteDatabase(const MarvoSqliteDatabase&) = delete;
    MarvoSqliteDatabase& operator=(const MarvoSqliteDatabase&) = delete;

    [[nodiscard]] const QString& path() const { return _path; }
    // True for a database in a file: it can read on connections beside the main one and keep files
    // beside it. One in memory would open another, empty database.
    [[nodiscard]] bool readsBeside() const {
        return !_path.isEmpty() && !_path.startsWith(u':') && !_path.startsWith(QLatin1String("file:"));
    }
    // True when this open created the schema (the file had none).
    [[nodiscard]] bool createdByThisOpen() const { return _createdByThisOpen->load(); }

    template <typename F>
    auto read(F fn) -> QCoro::Task<std::invoke_result_t<F&, Sql&>> {
        using R = std::invoke_result_t<F&, Sql&>;
        return run<R>(DbJobKind::read, {}, std::function<R(Sql&)>(std::move(fn)));
    }
    // A read on a second connection with a thread of its own, for long reads (the sale index's full
    // read of the products) that must not hold up the jobs above: WAL lets it read beside the
    // writer, and the till's scans and writes go on meanwhile. The body runs outside any
    // transaction (it opens its own); bodies here run one at a time in order, and see what was
    // committed before their transaction began. The connection only reads.
    template <typename F>
    auto readAside(F fn) -> QCoro::Task<std::invoke_result_t<F&, Sql&>> {
        using R = std::invoke_result_t<F&, Sql&>;
        return run<R>(DbJobKind::readAside, {}, std::function<R(Sql&)>(std::move(fn)));
    }
    // A read on a third connection with a thread of its own, kept for the sale index's full read
    // and catch-ups: the second connection's jobs (the catalogue's making steps, statistics) run
    // for seconds, and a catch-up queued behind them would leave the sale search to the statements
    // meanwhile. As readAside otherwise (outside a transaction, in order, only reads).
    template <typename F>
    auto readIndex(F fn) -> QCoro::Task<std::invoke_result_t<F&, Sql&>> {
        using R = std::invoke_result_t<F&, Sql&>;
        return run<R>(DbJobKind::readIndex, {}, std::function<R(Sql&)>(std::move(fn)));
    }
    template <typename F>
    auto write(TableNames tables, F fn) -> QCoro::Task<std::invoke_result_t<F&, Sql&>> {
        using R = std::invoke_result_t<F&, Sql&>;
        return run<R>(DbJobKind::write, std::move(tables.list), std::function<R(Sql&)>(std::move(fn)));
    }
    // A write whose commit does not wait for the disk: committed with synchronous NORMAL, the level
    // back at FULL before the job ends, in the same job, so nothing else runs at the lower level and
    // the worker sees the write's end as that of any other write. With the write-ahead log a power
    // cut can take back only such writes committed since the last synced commit (every ordinary
    // commit and checkpoint syncs the log, and with it every frame before), never a part of one:
    // only for rows that may be lost that way (a server page, written again by the sync whose
    // watermark a later ordinary write moves; an unpaid cart's edit). A crash of the program loses
    // nothing; a connection without the log syncs as usual. `when`, if given, runs in the same job
    // right before the write and decides: false leaves the write synced.
    template <typename F>
    auto writeUnsynced(TableNames tables, F fn, std::function<bool(Sql&)> when = {})
        -> QCoro::Task<std::invoke_result_t<F&, Sql&>> {
        using R = std::invoke_result_t<F&, Sql&>;
        // The worker runs this job's body outside a transaction: the level changes only there.
        std::function<R(Sql&)> body = [fn = std::move(fn), when = std::move(when)](Sql& sql) mutable -> R {
            if constexpr (std::is_void_v<R>) {
                detail::writeWithoutSync(sql, [&](Sql& s) { fn(s); }, when);
            } else {
                std::optional<R> out;
                detail::writeWithoutSync(sql, [&](Sql& s) { out.emplace(fn(s)); }, when);
                return std::move(*out);
            }
        };
        return run<R>(DbJobKind::writeUnsynced, std::move(tables.list), std::move(body));
    }

    // While a returned hold lives, a large write keeps the page cache it filled instead of giving
    // it back once nothing is queued: a run of large writes that follow one another with waits
    // between them (a sync's pages, each waiting for its download) meets the cache of the write
    // before. When the last hold is dropped the cache is given back, in a job queued behind the
    // writes posted before; a hold dropped after the database is gone does nothing.
    [[nodiscard]] std::shared_ptr<void> keepPageCache();

    // "VACUUM INTO ?": a consistent copy of the live database at `path` (which must not exist),
    // with the secrets blanked (blankSecretsInCopy).
    QCoro::Task<> exportSnapshot(QString path);
    // Blanks, in a copy of the database at `path`, the columns that hold secrets (the payment
    // types' tokens), overwriting their old bytes. The live database keeps them: the back office
    // sends them and other devices' copies may rely on them, but a copy handed out for diagnosis
    // must not carry them.
    static void blankSecretsInCopy(const QString& path);
    // Closes the connections (a read aside is cut short) and stops the workers. Later calls fail.
    QCoro::Task<> close();

    // The names of the tables each committed write declared, after the commit, on the event loop.
    [[nodiscard]] Stream<QSet<QString>> tableChanges() const { return _tableChanges; }

    // A stream that runs `query` when first listened to and again after every commit touching one
    // of `tables`. Changes arriving during a read are coalesced into one more read; reads never
    // overlap. A failing read is logged and the stream goes on. Each call starts its own run.
    template <typename T>
    Stream<T> watchReads(QStringList tables, std::function<T(Sql&)> query);
    // watchReads without consecutive equal values.
    template <typename T>
    Stream<T> watch(QStringList tables, std::function<T(Sql&)> query) {
        return watchReads<T>(std::move(tables), std::move(query)).distinct();
    }

    // The access object of type Dao over this database, made on first use (Dao(MarvoSqliteDatabase&)).
    template <typename Dao>
    Dao& dao() {
        auto& slot = _daos[std::type_index(typeid(Dao))];
        if (!slot) slot = std::make_shared<Dao>(*this);
        return *std::static_pointer_cast<Dao>(slot);
    }

    // Posts a job to the worker (readAside, readIndex, readSearch: to their connection's, started on first
    // use); `done` runs on the event loop with the job's error (or null). `tables`: those a
    // write declares (writesPosted(tables)); none counts as every table. Any thread may call it.
    void submit(DbJobKind kind, std::function<void(Sql&)> body, std::function<void(std::exception_ptr)> done,
                const QStringList& tables = {});

    // The writes (write, writeUnsynced) posted so far, as a mark: writesEnded(mark) is true once
    // every one of them has ended, committed or failed (the main connection runs them in order).
    // A read on another connection asked after a write sees that write only once this holds.
    // With `tables`, the mark of the last write posted that declared one of them or none at all:
    // a read of those tables need not wait for the writes of others. Any thread may call them.
    [[nodiscard]] quint64 writesPosted() const;
    [[nodiscard]] quint64 writesPosted(const QStringList& tables) const;
    [[nodiscard]] bool writesEnded(quint64 mark) const;

private:
    template <typename R>
    struct Call;
    template <typename R>
    QCoro::Task<R> run(DbJobKind kind, QStringList tables, std::function<R(Sql&)> fn);
    template <typename T>
    struct WatchRun;
    template <typename T>
    static QCoro::Task<> watchLoop(std::shared_ptr<WatchRun<T>> run);

    void announce(const QStringList& tables);

    QString _path;
    std::shared_ptr<std::atomic<bool>> _createdByThisOpen;
    // Completions of a destroyed database are dropped; declared before the worker that copies it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Writes posted to the main connection's worker, and those it ended (writesPosted()); under
    // _postMutex, the mark of the last write that declared each table, and of the last that
    // declared none.
    mutable std::mutex _postMutex;
    std::atomic<quint64> _writesPosted{0};
    QHash<QString, quint64> _lastWriteOf;
    quint64 _lastUndeclaredWrite = 0;
    std::shared_ptr<std::atomic<quint64>> _writesEnded = std::make_shared<std::atomic<quint64>>(0);
    std::unique_ptr<DatabaseWorker> _worker;
    // The reading connections beside the main one (readAside's, readIndex's, readSearch's), each
    // made by its first job.
    struct Side {
        std::unique_ptr<DatabaseWorker> worker;
        bool closed = false;
    };
    std::mutex _asideMutex;  // guards the sides
    Side _aside;
    Side _index;
    Side _search;
    Stream<QSet<QString>> _tableChanges;
    std::unordered_map<std::type_index, std::shared_ptr<void>> _daos;
};

// GCC 12 copies a named awaiter when it is co_awaited, so the awaiter holds the body by pointer:
// a copy of a body that captured a page of rows would copy every row on the event loop.
template <typename R>
struct MarvoSqliteDatabase::Call {
    MarvoSqliteDatabase* db;
    DbJobKind kind;
    QStringList tables;
    std::function<R(Sql&)>* fn;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        db->submit(
            kind,
            [this](Sql& sql) {
                if constexpr (std::is_void_v<R>) {
                    (*fn)(sql);
                } else {
                    result.emplace((*fn)(sql));
                }
            },
            [this, handle](std::exception_ptr e) {
                error = std::move(e);
                if (!error && (kind == DbJobKind::write || kind == DbJobKind::writeUnsynced))
                    db->announce(tables);  // error when db is gone
                handle.resume();
            },
            tables);
    }
    R await_resume() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }
};

template <typename R>
QCoro::Task<R> MarvoSqliteDatabase::run(DbJobKind kind, QStringList tables, std::function<R(Sql&)> fn) {
    // A named awaiter: GCC 12 destroys a temporary awaiter of class type twice.
    Call<R> call{this, kind, std::move(tables), &fn};
    if constexpr (std::is_void_v<R>) {
        co_await call;
    } else {
        auto value = co_await call;
        co_return value;
    }
}

namespace detail {
void logWatchFailure(const std::exception_ptr& error);
// Thrown instead of running a watched query whose watch ended while the read waited its turn.
struct WatchEnded {};
}

template <typename T>
struct MarvoSqliteDatabase::WatchRun {
    MarvoSqliteDatabase* db = nullptr;
    std::weak_ptr<bool> dbAlive;
    QSet<QString> tables;
    std::function<T(Sql&)> query;
    Stream<T> source;
    Subscription changes;
    bool owed = false;
    bool reading = false;
    // Set on the event loop's thread; also read by the database's thread as a queued read starts.
    std::atomic<bool> cancelled = true;
};

template <typename T>
QCoro::Task<> MarvoSqliteDatabase::watchLoop(std::shared_ptr<WatchRun<T>> run) {
    if (run->reading) co_return;
    run->reading = true;
    while (run->owed && !run->cancelled && !run->dbAlive.expired()) {
        run->owed = false;
        try {
            // The read waits behind other jobs: a watch ended meanwhile does not run its query, which
            // may refer to what the listener has let go since. (The coroutine keeps the run alive
            // until the read answers; the job holds no reference that could end it on the
            // database's thread.)
            auto reading = run->db->read([r = run.get()](Sql& sql) -> T {
                if (r->cancelled) throw detail::WatchEnded{};
                return r->query(sql);
            });
            T value = co_await std::move(reading);
            if (!run->cancelled) run->source.add(value);
        } catch (const detail::WatchEnded&) {
            // Nobody listens any more.
        } catch (...) {
            // Reported to the listeners; the watch goes on with the next change.
            if (!run->cancelled) {
                const auto error = std::current_exception();
                detail::logWatchFailure(error);
                run->source.addError(error);
            }
        }
    }
    run->reading = false;
}

template <typename T>
Stream<T> MarvoSqliteDatabase::watchReads(QStringList tables, std::function<T(Sql&)> query) {
    auto run = std::make_shared<WatchRun<T>>();
    run->db = this;
    run->dbAlive = _alive;
    run->tables = QSet<QString>(tables.begin(), tables.end());
    run->query = std::move(query);
    // The source's hooks hold the run weakly; the returned stream holds it strongly (through the
    // mapping), so dropping the returned stream ends everything without a reference cycle.
    std::weak_ptr<WatchRun<T>> weak = run;
    run->source.setOnFirstListen([weak] {
        auto r = weak.lock();
        if (!r || r->dbAlive.expired()) return;
        r->cancelled = false;
        r->owed = true;
        r->changes = r->db->tableChanges().listen([weak](const QSet<QString>& changed) {
            auto r2 = weak.lock();
            if (!r2 || r2->cancelled || !changed.intersects(r2->tables)) return;
            r2->owed = true;
            startDetached(watchLoop<T>(r2), QStringLiteral("MarvoSqliteDatabase: watched query"));
        });
        startDetached(watchLoop<T>(r), QStringLiteral("MarvoSqliteDatabase: watched query"));
    });
    run->source.setOnLastCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancelled = true;
            r->changes.cancel();
        }
    });
    return run->source.map([run](const T& value) { return value; });
}

}  // namespace marvo
