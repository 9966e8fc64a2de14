#pragma once

// The settings store's side of the legacy store: the one-time import of the favourites and the
// settings pairs into SQLite before the settings table is first loaded, and the mirror that
// repeats every later settings write in the legacy key-value collection.

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/services/key_value_store/key_value_store.h"

namespace marvo {

class LegacyStore;
class MarvoSqliteDatabase;
class SecureStore;

// Copies the legacy reference books, favourites and settings pairs into SQLite in one
// transaction. The favourites and pairs come once per database (the guard
// "legacy_references_copied"); each book has a guard of its own ("legacy_reference_books_copied")
// and goes only into empty tables, so rows a synchronisation wrote are never replaced. A book
// whose read fails is logged and reported, keeps its guard unset and is read again at the next
// start. The two session tokens go to the secure store before that transaction commits and never
// into the key-value table; after the commit their legacy records are deleted. Undecodable
// records are skipped and logged. Must run before LocalStorageDao::initialize.
class LegacyReferenceImport {
public:
    LegacyReferenceImport(std::shared_ptr<LegacyStore> legacy, MarvoSqliteDatabase& db, SecureStore& secure)
        : _legacy(std::move(legacy)), _db(db), _secure(secure) {}
    QCoro::Task<> run();

    // Called at "import before commit" (on the database worker, inside the transaction) and
    // "import after commit"; tests stop the process there.
    std::function<void(const QString& point)> checkpoint;

private:
    QCoro::Task<> copyOnce(bool settingsToo, QSet<QString> booksDone);
    QCoro::Task<> keepToken(QString key, QString value);
    QCoro::Task<> moveTokensOut();

    std::shared_ptr<LegacyStore> _legacy;
    MarvoSqliteDatabase& _db;
    SecureStore& _secure;
};

// Repeats settings writes in the legacy key-value collection, in call order (they run as jobs of
// the database worker, which takes them first in, first out). A failed legacy write is logged and
// never reaches the caller.
class IsarStorageMirror final : public KeyValueMirror {
public:
    IsarStorageMirror(std::shared_ptr<LegacyStore> legacy, MarvoSqliteDatabase& db) : _legacy(std::move(legacy)), _db(db) {}
    QCoro::Task<> put(QString key, QString value) override;
    // Deletes the record of the key only when it is that key's (a record of another key with the
    // same hash stays).
    QCoro::Task<> remove(QString key) override;

private:
    std::shared_ptr<LegacyStore> _legacy;
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
