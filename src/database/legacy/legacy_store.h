#pragma once

// The legacy object store file: one SQLite database ("marvo_db.isar" in the documents folder) in
// rollback-journal mode, user_version 1, with three tables:
//   legacy_meta     the JSON description of the schemas the store was last opened with
//   legacy_layout   per type and property: store type, slot offset and the type's static size
//   legacy_records  schema id, key, record bytes; keys in ascending signed order
// A type's layout is frozen once the file holds it: a later schema keeps the stored offsets and
// appends slots for new properties after the old static size, so older records read them as null.
//
// The API is synchronous and has no event-loop affinity: the database worker calls it inside its
// own write bodies. Each call is atomic on its own; write() groups calls into one transaction.
// Bulk and by-key reads report an undecodable record as (key, error) and go on.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"
#include "database/legacy/legacy_filter.h"
#include "database/legacy/legacy_type.h"

struct sqlite3;

namespace marvo {

struct LegacyReadError {
    qint64 key = 0;
    QString message;
    bool operator==(const LegacyReadError&) const = default;
};

template <class T>
struct LegacyPage {
    std::vector<std::pair<qint64, T>> objects;  // in key order
    std::vector<LegacyReadError> errors;
};

template <class T>
struct LegacyFetch {
    std::vector<std::optional<T>> objects;  // one per key asked, nothing where no record is stored
    std::vector<LegacyReadError> errors;
};

class LegacyStore {
public:
    static constexpr int containerVersion = 1;
    static constexpr const char* fileName = "marvo_db.isar";

    // Opens the store file in `directory` (creating both when missing) for the given collections
    // and the types they reach. A file of a newer container version is refused and left untouched.
    static std::unique_ptr<LegacyStore> open(const QString& directory, const std::vector<const LegacyTypeInfo*>& collections);
    ~LegacyStore();
    LegacyStore(const LegacyStore&) = delete;
    LegacyStore& operator=(const LegacyStore&) = delete;

    [[nodiscard]] QString path() const { return _path; }
    [[nodiscard]] const LegacyLayouts& layouts() const { return _layouts; }
    [[nodiscard]] QByteArray description() const { return _description; }

    // Runs `body` in one write transaction (a nested call joins the outer one). Any exception
    // rolls the whole transaction back and propagates.
    template <class F>
    auto write(F&& body) -> decltype(body()) {
        std::lock_guard lock(_mutex);
        try {
            return _sql->transaction(std::forward<F>(body));
        } catch (const DbException& e) {
            throw LegacyStoreError(LegacyStoreError::Kind::io, QStringLiteral("legacy store: %1").arg(e.message()));
        }
    }

    template <LegacyCollectionType T>
    std::size_t count() {
        return countOf(checked(legacyType<T>()));
    }

    template <LegacyCollectionType T>
    LegacyPage<T> findAll(const std::optional<LegacyFilter>& filter = std::nullopt, std::size_t offset = 0,
                          std::optional<std::size_t> limit = std::nullopt) {
        const LegacyTypeInfo& type = checked(legacyType<T>());
        LegacyPage<T> page;
        if (limit) page.objects.reserve(std::min<std::size_t>(*limit, 4096));
        scan(
            type, filter, offset, limit,
            [&](qint64 key, const RecordReader& r) {
                auto& entry = page.objects.emplace_back(key, T{});
                try {
                    deserializeInto(r, _layouts, entry.second);
                } catch (...) {
                    page.objects.pop_back();
                    throw;
                }
            },
            page.errors);
        return page;
    }

    template <LegacyCollectionType T>
    LegacyFetch<T> getAll(const std::vector<qint64>& keys) {
        const LegacyTypeInfo& type = checked(legacyType<T>());
        LegacyFetch<T> fetch;
        fetch.objects.resize(keys.size());
        fetchKeys(type, keys, [&](std::size_t i, const RecordReader& r) { fetch.objects[i] = deserialize<T>(r, _layouts); },
                  fetch.errors);
        return fetch;
    }

    // One object by key; an undecodable record throws its format error.
    template <LegacyCollectionType T>
    std::optional<T> get(qint64 key) {
        auto fetch = getAll<T>({key});
        if (!fetch.errors.empty()) throw LegacyStoreError(LegacyStoreError::Kind::format, fetch.errors.front().message);
        return std::move(fetch.objects.front());
    }

    // Writes the objects under their keys, replacing what is stored there. Every record is encoded
    // before anything is written: an object that cannot be encoded stores nothing of the batch.
    template <LegacyCollectionType T>
    std::vector<qint64> putAll(const std::vector<T>& objects) {
        const LegacyTypeInfo& type = checked(legacyType<T>());
        std::size_t total = 0;
        for (const auto& o : objects) total += estimateSize(o, _layouts);
        Encoded batch;
        batch.buffer.resize(total);
        std::size_t at = 0;
        const quint32 staticSize = _layouts.of(type).staticSize;
        for (const auto& o : objects) {
            RecordWriter writer(batch.buffer.data() + at, total - at, staticSize);
            serialize(o, writer, _layouts);
            batch.records.push_back({legacyKey(o), at, writer.length()});
            at += writer.length();
        }
        return store(type, batch);
    }
    template <LegacyCollectionType T>
    qint64 put(const T& object) {
        return putAll(std::vector<T>{object}).front();
    }

    template <LegacyCollectionType T>
    std::size_t deleteAll(const std::vector<qint64>& keys) {
        return deleteKeys(checked(legacyType<T>()), keys);
    }
    template <LegacyCollectionType T>
    bool remove(qint64 key) {
        return deleteKeys(checked(legacyType<T>()), {key}) > 0;
    }
    template <LegacyCollectionType T>
    void clear() {
        clearType(checked(legacyType<T>()));
    }

    // The stored bytes of one record, and a put of bytes as they stand (no check of their content).
    [[nodiscard]] std::optional<QByteArray> getRaw(const LegacyTypeInfo& type, qint64 key);
    void putRaw(const LegacyTypeInfo& type, qint64 key, const QByteArray& bytes);

    // A consistent copy of the whole file at `path` (which must not exist): "VACUUM INTO".
    void copyTo(const QString& path);
    // Rewrites the file without free pages, so deleted records leave no bytes behind.
    void compact();

private:
    struct Encoded {
        struct Record {
            qint64 key;
            std::size_t at;
            std::size_t length;
        };
        std::vector<quint8> buffer;
        std::vector<Record> records;
    };

    LegacyStore(QString path, sqlite3* db);
    const LegacyTypeInfo& checked(const LegacyTypeInfo& type) const;
    void loadLayouts(const std::vector<const LegacyTypeInfo*>& types);
    std::size_t countOf(const LegacyTypeInfo& type);
    void scan(const LegacyTypeInfo& type, const std::optional<LegacyFilter>& filter, std::size_t offset,
              std::optional<std::size_t> limit, const std::function<void(qint64, const RecordReader&)>& take,
              std::vector<LegacyReadError>& errors);
    void fetchKeys(const LegacyTypeInfo& type, const std::vector<qint64>& keys,
                   const std::function<void(std::size_t, const RecordReader&)>& take, std::vector<LegacyReadError>& errors);
    std::vector<qint64> store(const LegacyTypeInfo& type, const Encoded& batch);
    std::size_t deleteKeys(const LegacyTypeInfo& type, const std::vector<qint64>& keys);
    void clearType(const LegacyTypeInfo& type);

    QString _path;
    sqlite3* _db = nullptr;
    std::unique_ptr<Sql> _sql;
    std::recursive_mutex _mutex;
    LegacyLayouts _layouts;
    std::vector<const LegacyTypeInfo*> _types;  // collections and embedded types of this store
    QByteArray _description;
};

}  // namespace marvo
