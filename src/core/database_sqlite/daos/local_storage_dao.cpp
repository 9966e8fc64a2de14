/*
 * Keeps a key-value table and an in-memory copy of it in step. The initial load fills the copy,
 * after which reads and key listings are answered from memory without touching the database.
 * Writes and removals go to the table first and reach the copy only on success. Two flags guard
 * the start: one for synchronous calls on the object, one shared with the jobs on the database
 * worker.
 */
#include "core/database_sqlite/daos/local_storage_dao.h"

#include <stdexcept>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/local_storage_table.h"

namespace marvo {

namespace {
const char* notReady = "LocalStorageDao must be initialized before use";
}

LocalStorageDao::LocalStorageDao(MarvoSqliteDatabase& db) : _db(db) {}

void LocalStorageDao::checkReady() const {
    if (!_ready) throw std::logic_error(notReady);
}

QCoro::Task<> LocalStorageDao::initialize() {
    // The job captures the shared flag rather than the object, so it does not touch the cache from
    // the worker.
    auto load = _db.read([ready = _readyForWrites](Sql& sql) {
        auto rows = selectRows<LocalStorageTableData>(sql);
        // Set only after the select succeeded; if that throws, queued writes are still refused.
        ready->store(true);
        return rows;
    });
    const auto rows = co_await load;
    // Clearing first means a repeated load also drops keys that have left the table.
    _cache.clear();
    for (const auto& row : rows) _cache.insert(row.key, row.value);
    _ready = true;
}

std::optional<QString> LocalStorageDao::read(const QString& key) const {
    checkReady();
    const auto it = _cache.constFind(key);
    if (it == _cache.constEnd()) return std::nullopt;
    return *it;
}

QSet<QString> LocalStorageDao::keys() const {
    checkReady();
    return QSet<QString>(_cache.keyBegin(), _cache.keyEnd());
}

QCoro::Task<> LocalStorageDao::write(QString key, QString value) {
    auto store = _db.write(tablesOf<LocalStorageTableData>(), [ready = _readyForWrites, key, value](Sql& sql) {
        // Checked when the job starts, not when write is called: a write queued right behind
        // initialize passes, because the load ahead of it has already set the flag.
        if (!ready->load()) throw std::logic_error(notReady);
        upsert(sql, LocalStorageTableData{key, value});
    });
    co_await store;
    // Only after the row is stored; completions arrive in queue order, so the copy follows the table.
    _cache.insert(key, value);
}

QCoro::Task<> LocalStorageDao::remove(QString key) {
    auto erase = _db.write(tablesOf<LocalStorageTableData>(), [ready = _readyForWrites, key](Sql& sql) {
        if (!ready->load()) throw std::logic_error(notReady);
        sql.exec(QStringLiteral("DELETE FROM local_storage WHERE key = ?"), {key});
    });
    // A failed delete rethrows here, so the cached value stays along with the row.
    co_await erase;
    _cache.remove(key);
}

Stream<std::optional<QString>> LocalStorageDao::watch(const QString& key) {
    // Reads the table rather than the cache, so it needs no completed initialize.
    return _db.watch<std::optional<QString>>(tablesOf<LocalStorageTableData>(), [key](Sql& sql) -> std::optional<QString> {
        const auto v = sql.scalar(QStringLiteral("SELECT value FROM local_storage WHERE key = ?"), {key});
        if (!v) return std::nullopt;
        return sqlValueText(*v);
    });
}

void LocalStorageDao::replaceAll(Sql& sql, const QMap<QString, QString>& entries) const {
    // Both flags matter: between the load on the worker and the resumption of initialize, only the
    // shared one is set. Replacing rows then would leave the cache with old entries.
    if (_ready || _readyForWrites->load()) throw std::logic_error("LocalStorageDao.replaceAll runs before initialize");
    deleteAll<LocalStorageTableData>(sql);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        insert(sql, LocalStorageTableData{it.key(), it.value()}, OnConflict::replace);
}

}  // namespace marvo
