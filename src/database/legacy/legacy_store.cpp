/*
 * Keeps encoded records in one SQLite file and fixes where each property sits inside them. open()
 * runs first: it checks the container version, creates the tables and lets loadLayouts() merge the
 * stored slot offsets with the declared types. The templates in the header then encode objects
 * into a batch for store(), or decode what scan() and fetchKeys() hand to their callback, using
 * those layouts. The calls share one connection under a recursive mutex, so a method that already
 * holds the lock can enter write(), which locks again.
 */
#include "database/legacy/legacy_store.h"

#include <QDir>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

namespace {

[[noreturn]] void ioError(const QString& what) { throw LegacyStoreError(LegacyStoreError::Kind::io, what); }

// Runs f and turns a failure of SQLite into the store's own error.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
    // Only DbException is translated; a LegacyStoreError thrown by f, such as the version error in
    // open(), passes through with its kind intact.
    try {
        return f();
    } catch (const DbException& e) {
        ioError(QStringLiteral("legacy store: %1").arg(e.message()));
    }
}

// Runs again on later opens, hence IF NOT EXISTS. WITHOUT ROWID keeps legacy_records in primary
// key order, so the records of one schema lie together by ascending key and scan() can read them
// in order without a sort.
const char* const schemaSql =
    "CREATE TABLE IF NOT EXISTS legacy_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS legacy_layout (type TEXT NOT NULL, property TEXT NOT NULL, store_type TEXT NOT NULL,"
    " slot_offset INTEGER NOT NULL, static_size INTEGER NOT NULL, PRIMARY KEY (type, property)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS legacy_records (schema_id INTEGER NOT NULL, key INTEGER NOT NULL, bytes BLOB NOT NULL,"
    " PRIMARY KEY (schema_id, key)) WITHOUT ROWID;";

const quint8* dataOf(const QByteArray& b) { return reinterpret_cast<const quint8*>(b.constData()); }

QByteArray blobOf(const SqlValue& v) {
    if (const auto* b = std::get_if<QByteArray>(&v)) return *b;
    return {};
}

}  // namespace

LegacyStore::LegacyStore(QString path, sqlite3* db) : _path(std::move(path)), _db(db), _sql(std::make_unique<Sql>(db)) {}

LegacyStore::~LegacyStore() {
    // _sql works on _db, so it goes first, while the handle is still open.
    _sql.reset();
    sqlite3_close_v2(_db);
}

// The store keeps pointers to the type infos, so they must outlive it.
std::unique_ptr<LegacyStore> LegacyStore::open(const QString& directory, const std::vector<const LegacyTypeInfo*>& collections) {
    if (!QDir().mkpath(directory)) ioError(QStringLiteral("legacy store: cannot create the folder %1").arg(directory));
    const QString path = QDir(directory).filePath(QString::fromLatin1(fileName));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    // A failed open usually still returns a handle, which holds the message and has to be closed.
    // It is null only when SQLite could not allocate it, and closing null does nothing.
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        ioError(QStringLiteral("legacy store: cannot open %1: %2").arg(path, message));
    }
    // From here the store owns the handle, so an exception in a later step closes it through the
    // destructor.
    std::unique_ptr<LegacyStore> store(new LegacyStore(path, db));
    guarded([&] {
        // The version is read before anything is written: a newer file stays exactly as it is.
        const auto version = store->_sql->scalar(QStringLiteral("PRAGMA user_version"));
        // A new file reports 0, passes the check and is raised to containerVersion below.
        const qint64 v = version ? std::get<qint64>(*version) : 0;
        if (v > containerVersion) {
            throw LegacyStoreError(LegacyStoreError::Kind::version,
                                   QStringLiteral("legacy store %1 has container version %2; this build reads up to %3")
                                       .arg(path)
                                       .arg(v)
                                       .arg(containerVersion));
        }
        // Pages of records are read through a memory map rather than copied in by read calls.
        store->_sql->execScript(
            QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; PRAGMA mmap_size = 268435456;"));
        store->_sql->transaction([&] {
            store->_sql->execScript(QString::fromLatin1(schemaSql));
            if (v < containerVersion) store->_sql->execScript(QStringLiteral("PRAGMA user_version = %1").arg(containerVersion));
        });
    });

    std::vector<const LegacyTypeInfo*> types;
    std::unordered_set<const LegacyTypeInfo*> seen;
    for (const LegacyTypeInfo* c : collections) {
        // A type can be listed as a collection and also be reached from another; insert().second
        // is true only the first time, so its layout is loaded once.
        if (seen.insert(c).second) types.push_back(c);
        for (const LegacyTypeInfo* t : c->reachableTypes())
            if (seen.insert(t).second) types.push_back(t);
    }
    // loadLayouts() compares _description with the stored text, so it is set before the call.
    store->_description = legacyDescription(collections);
    store->loadLayouts(types);
    store->_types = std::move(types);
    return store;
}

// Gives each type its layout and records new slots in the file. All types share one transaction,
// so a mismatch in one also undoes the rows written for those before it.
void LegacyStore::loadLayouts(const std::vector<const LegacyTypeInfo*>& types) {
    write([&] {
        for (const LegacyTypeInfo* type : types) {
            struct Stored {
                QString storeType;
                quint32 offset;
            };
            QHash<QString, Stored> stored;
            quint32 oldStatic = 0;
            auto q = _sql->query(QStringLiteral("SELECT property, store_type, slot_offset, static_size FROM legacy_layout WHERE type = ?"),
                                 {QString::fromLatin1(type->name)});
            while (q.next()) {
                stored.insert(std::get<QString>(q.value(0)),
                              {std::get<QString>(q.value(1)), static_cast<quint32>(std::get<qint64>(q.value(2)))});
                oldStatic = std::max(oldStatic, static_cast<quint32>(std::get<qint64>(q.value(3))));
            }
            LegacyLayout layout;
            std::vector<int> added;
            if (stored.isEmpty()) {
                layout = defaultLayout(*type);
                for (const auto& p : type->properties) added.push_back(p.id);
            } else {
                // New slots start after the old static size: with an old size of 20 and new slots
                // 8 and 1 wide, they get offsets 20 and 28 and the size becomes 29. Rows of
                // properties no longer declared stay, so their space is not given out again and a
                // property that returns finds its old offset.
                quint32 end = oldStatic;
                // Offsets are appended in declaration order but looked up as offsets[p.id], so an
                // id must equal the property's position in the list.
                for (const auto& p : type->properties) {
                    const auto it = stored.constFind(QString::fromLatin1(p.name));
                    if (it == stored.constEnd()) {
                        layout.offsets.push_back(end);
                        end += legacySlotWidth(p.type);
                        added.push_back(p.id);
                    } else if (it->storeType != QLatin1String(legacyStoreTypeName(p.type))) {
                        // Old records would be misread under another store type, so a changed type
                        // stops the open.
                        throw LegacyStoreError(LegacyStoreError::Kind::format,
                                               QStringLiteral("%1.%2 is stored as %3, declared as %4")
                                                   .arg(QLatin1String(type->name), QLatin1String(p.name), it->storeType,
                                                        QLatin1String(legacyStoreTypeName(p.type))));
                    } else {
                        layout.offsets.push_back(it->offset);
                    }
                }
                layout.staticSize = end;
            }
            // 65535 still passes and 65536 throws, before a row of this type is written.
            if (layout.staticSize > 0xFFFF) {
                throw LegacyStoreError(LegacyStoreError::Kind::range,
                                       QStringLiteral("%1 needs a static size of %2").arg(QLatin1String(type->name)).arg(layout.staticSize));
            }
            // Existing rows get the grown size and new rows are inserted with it, so all rows of
            // the type agree at the next open.
            if (!added.empty()) {
                _sql->exec(QStringLiteral("UPDATE legacy_layout SET static_size = ? WHERE type = ?"),
                           {qint64(layout.staticSize), QString::fromLatin1(type->name)});
                for (const int id : added) {
                    const auto& p = type->properties[std::size_t(id)];
                    _sql->exec(QStringLiteral("INSERT INTO legacy_layout (type, property, store_type, slot_offset, static_size) "
                                              "VALUES (?, ?, ?, ?, ?)"),
                               {QString::fromLatin1(type->name), QString::fromLatin1(p.name),
                                QString::fromLatin1(legacyStoreTypeName(p.type)), qint64(layout.offsets[std::size_t(id)]),
                                qint64(layout.staticSize)});
                }
            }
            _layouts.set(*type, std::move(layout));
        }
        const auto current = _sql->scalar(QStringLiteral("SELECT value FROM legacy_meta WHERE key = 'description'"));
        const QString description = QString::fromUtf8(_description);
        if (!current || std::get<QString>(*current) != description) {
            _sql->exec(QStringLiteral("INSERT OR REPLACE INTO legacy_meta (key, value) VALUES ('description', ?)"), {description});
        }
    });
}

const LegacyTypeInfo& LegacyStore::checked(const LegacyTypeInfo& type) const {
    // Embedded types have a layout here too, so has() alone would let them through.
    if (type.embedded || !_layouts.has(type)) {
        throw LegacyStoreError(LegacyStoreError::Kind::notRegistered,
                               QStringLiteral("the store was not opened with the collection %1").arg(QLatin1String(type.name)));
    }
    return type;
}

std::size_t LegacyStore::countOf(const LegacyTypeInfo& type) {
    std::lock_guard lock(_mutex);
    return guarded([&] {
        const auto n = _sql->scalar(QStringLiteral("SELECT COUNT(*) FROM legacy_records WHERE schema_id = ?"), {type.schemaId});
        return n ? std::size_t(std::get<qint64>(*n)) : 0;
    });
}

// Hands the records of a type to `take` in key order. The reader points into SQLite's buffer,
// valid only until the next step, so `take` must decode or copy what it needs before returning. If
// it throws a format error it must first undo its partial result, as findAll() does by popping the
// entry.
void LegacyStore::scan(const LegacyTypeInfo& type, const std::optional<LegacyFilter>& filter, std::size_t offset,
                       std::optional<std::size_t> limit, const std::function<void(qint64, const RecordReader&)>& take,
                       std::vector<LegacyReadError>& errors) {
    std::lock_guard lock(_mutex);
    const LegacyLayout& layout = _layouts.of(type);
    guarded([&] {
        _sql->readTransaction([&] {
            // Records are read in place from SQLite's own buffer: no copy, and no large allocation
            // per record among the many small ones of the decoded objects.
            const char* sql = filter ? "SELECT key, bytes FROM legacy_records WHERE schema_id = ? ORDER BY key"
                                     : "SELECT key, bytes FROM legacy_records WHERE schema_id = ? ORDER BY key LIMIT ? OFFSET ?";
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
                sqlite3_finalize(stmt);
                ioError(QStringLiteral("legacy store: %1").arg(QString::fromUtf8(sqlite3_errmsg(_db))));
            }
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, &sqlite3_finalize);
            sqlite3_bind_int64(stmt, 1, type.schemaId);
            // Without a filter SQLite applies limit and offset to the stored rows, and -1 means no
            // limit. With a filter only matches may count, so the loop does it: offset 2 and limit
            // 3 pass over two matches and hand on the next three.
            if (!filter) {
                sqlite3_bind_int64(stmt, 2, limit ? sqlite3_int64(*limit) : -1);
                sqlite3_bind_int64(stmt, 3, sqlite3_int64(offset));
            }
            std::size_t skipped = 0;
            std::size_t taken = 0;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                // Leaves rc at SQLITE_ROW, which is why the check after the loop accepts that
                // value as well as SQLITE_DONE.
                if (limit && taken >= *limit) break;
                const qint64 key = sqlite3_column_int64(stmt, 0);
                const auto* data = static_cast<const quint8*>(sqlite3_column_blob(stmt, 1));
                const auto size = std::size_t(sqlite3_column_bytes(stmt, 1));
                // SQLite returns a null pointer for an empty blob; the reader then gets a real
                // address with size 0.
                static const quint8 none[1] = {0};
                try {
                    RecordTextBuffer texts(size);
                    RecordReader reader(data ? data : none, size, 0, &texts);
                    if (filter) {
                        if (!filter->matches(type, layout, reader)) continue;
                        if (skipped < offset) {
                            ++skipped;
                            continue;
                        }
                    }
                    take(key, reader);
                    ++taken;
                } catch (const LegacyStoreError& e) {
                    // A format error concerns one record, so the scan goes on. Other kinds, such
                    // as a filter naming an unknown property, end the call.
                    if (e.kind() != LegacyStoreError::Kind::format) throw;
                    errors.push_back({key, e.message()});
                }
            }
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                ioError(QStringLiteral("legacy store: %1").arg(QString::fromUtf8(sqlite3_errmsg(_db))));
            }
        });
    });
}

// Results go by index, not by key: a key without a record leaves its slot in getAll() empty, and a
// key listed twice fills both slots. One read transaction covers the loop, so all keys see the
// same state of the file.
void LegacyStore::fetchKeys(const LegacyTypeInfo& type, const std::vector<qint64>& keys,
                            const std::function<void(std::size_t, const RecordReader&)>& take, std::vector<LegacyReadError>& errors) {
    std::lock_guard lock(_mutex);
    guarded([&] {
        _sql->readTransaction([&] {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                auto q = _sql->query(QStringLiteral("SELECT bytes FROM legacy_records WHERE schema_id = ? AND key = ?"),
                                     {type.schemaId, keys[i]});
                if (!q.next()) continue;
                const QByteArray bytes = blobOf(q.value(0));
                try {
                    RecordTextBuffer texts(std::size_t(bytes.size()));
                    take(i, RecordReader(dataOf(bytes), std::size_t(bytes.size()), 0, &texts));
                } catch (const LegacyStoreError& e) {
                    if (e.kind() != LegacyStoreError::Kind::format) throw;
                    errors.push_back({keys[i], e.message()});
                }
            }
        });
    });
}

// Encoding is finished by now; each row gets just the r.length bytes at r.at. When two objects
// share a key the last one stays, yet the key is returned once per object, so put() can take the
// front.
std::vector<qint64> LegacyStore::store(const LegacyTypeInfo& type, const Encoded& batch) {
    std::lock_guard lock(_mutex);
    std::vector<qint64> keys;
    write([&] {
        for (const auto& r : batch.records) {
            const QByteArray bytes(reinterpret_cast<const char*>(batch.buffer.data() + r.at), qsizetype(r.length));
            _sql->exec(QStringLiteral("INSERT OR REPLACE INTO legacy_records (schema_id, key, bytes) VALUES (?, ?, ?)"),
                       {type.schemaId, r.key, bytes});
            keys.push_back(r.key);
        }
    });
    return keys;
}

std::size_t LegacyStore::deleteKeys(const LegacyTypeInfo& type, const std::vector<qint64>& keys) {
    std::lock_guard lock(_mutex);
    std::size_t n = 0;
    write([&] {
        for (const qint64 key : keys) {
            // remove() reads a sum above 0 as the record having existed.
            n += std::size_t(_sql->exec(QStringLiteral("DELETE FROM legacy_records WHERE schema_id = ? AND key = ?"), {type.schemaId, key}));
        }
    });
    return n;
}

// Layout rows stay, so records written later keep the same offsets.
void LegacyStore::clearType(const LegacyTypeInfo& type) {
    std::lock_guard lock(_mutex);
    write([&] { _sql->exec(QStringLiteral("DELETE FROM legacy_records WHERE schema_id = ?"), {type.schemaId}); });
}

std::optional<QByteArray> LegacyStore::getRaw(const LegacyTypeInfo& type, qint64 key) {
    std::lock_guard lock(_mutex);
    // The type comes straight from the caller here, not through a template that has already
    // checked it.
    checked(type);
    return guarded([&]() -> std::optional<QByteArray> {
        const auto v = _sql->scalar(QStringLiteral("SELECT bytes FROM legacy_records WHERE schema_id = ? AND key = ?"), {type.schemaId, key});
        if (!v) return std::nullopt;
        return blobOf(*v);
    });
}

void LegacyStore::putRaw(const LegacyTypeInfo& type, qint64 key, const QByteArray& bytes) {
    std::lock_guard lock(_mutex);
    checked(type);
    write([&] {
        _sql->exec(QStringLiteral("INSERT OR REPLACE INTO legacy_records (schema_id, key, bytes) VALUES (?, ?, ?)"),
                   {type.schemaId, key, bytes});
    });
}

void LegacyStore::copyTo(const QString& path) {
    std::lock_guard lock(_mutex);
    // SQLite refuses VACUUM inside a transaction, so this uses guarded() and fails when called
    // from a write() body.
    guarded([&] { _sql->exec(QStringLiteral("VACUUM INTO ?"), {path}); });
}

void LegacyStore::compact() {
    std::lock_guard lock(_mutex);
    // Bound by the same rule as copyTo(). secure_delete stays on for this connection, so later
    // deletes also overwrite the freed content with zeros.
    guarded([&] { _sql->execScript(QStringLiteral("PRAGMA secure_delete = ON; VACUUM;")); });
}

}  // namespace marvo
