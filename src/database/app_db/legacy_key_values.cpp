/*
 * Brings settings, favourites and reference books from the legacy store into SQLite once, moves
 * the session tokens into the secure store, and mirrors later setting changes back to the legacy
 * store. The import first reads guards kept in SQLite, then collects the legacy data still due,
 * saves tokens, and finally writes rows and guards in a single transaction, so a guard is not set
 * without its rows. Tokens are deleted from the legacy store only after they were offered to the
 * secure store. The mirror is best effort: its failures are logged and do not reach the caller as
 * standard exceptions.
 */
#include "database/app_db/legacy_key_values.h"

#include <QDateTime>
#include <QTimeZone>
#include <QMap>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/bookmark_op.h"
#include "core/database_sqlite/models/bookmark_sync.h"
#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/local_storage_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"
#include "core/local_source/local_storage.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/secure_store/secure_store.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/app_db/legacy_reference_books.h"

namespace marvo {

using namespace legacy;

namespace {

QString label() { return QLatin1String(legacyStoreLabel); }

// These two keys are kept out of the SQLite settings table and go to the secure store instead.
bool isTokenKey(const QString& key) {
    return key == QLatin1String(LocalStorage::accessTokenKey) || key == QLatin1String(LocalStorage::refreshTokenKey);
}

// Nothing when a stored millisecond count lies outside the range of a date-time.
std::optional<CompanyBookmarkSnapshot> bookmarkFromIsar(const IsarCompanyBookmark& b) {
    // Both times are read as UTC. A count of 0 is a valid time (1970-01-01) and passes; only
    // counts QDateTime cannot represent reject the bookmark.
    const QDateTime updated = QDateTime::fromMSecsSinceEpoch(b.updatedAtMs, QTimeZone::utc());
    const QDateTime serverUpdated = QDateTime::fromMSecsSinceEpoch(b.serverUpdatedAtMs, QTimeZone::utc());
    if (!updated.isValid() || !serverUpdated.isValid()) return std::nullopt;
    CompanyBookmarkSnapshot s;
    s.localId = b.localId;
    s.companyId = b.companyId;
    s.entityType = b.entityType;
    s.entityId = b.entityId;
    s.position = b.position;
    s.serverId = b.serverId;
    s.entityName = b.entityName;
    s.entityImage = b.entityImage;
    s.syncStatus = bookmarkSyncFromValue(b.syncStatus);
    s.pendingOp = bookmarkOpFromValue(b.pendingOp);
    s.updatedAt = updated;
    s.serverUpdatedAt = serverUpdated;
    return s;
}

// Everything taken from the legacy store in one job, handed on to the later write. `bookmarks` and
// `pairs` stay empty when the settings were copied before, and a book stands in either `books` or
// `unreadable`, not in both.
struct LegacySide {
    std::vector<IsarCompanyBookmark> bookmarks;
    std::vector<IsarStorage> pairs;
    // The books read, each with its write, in the order of the table.
    std::vector<std::pair<QString, std::function<void(Sql&)>>> books;
    std::vector<std::pair<QString, std::exception_ptr>> unreadable;
};

// What the transaction did with the books.
struct BooksWritten {
    QStringList copied;
    QStringList alreadyHeld;
};

}  // namespace

// Settings with favourites have one guard, and each reference book has its own. If the settings
// are done and two of three books are marked, only the third is read and written.
QCoro::Task<> LegacyReferenceImport::run() {
    auto guard = _db.read([](Sql& sql) {
        const auto state = SyncMetadataDao::readGlobalState(sql);
        // A database without a global state row counts as not copied yet.
        return std::make_pair(state && state->legacyReferencesCopied, SyncMetadataDao::readLegacyReferenceBooksCopied(sql));
    });
    const auto [copied, booksDone] = co_await std::move(guard);
    bool booksLeft = false;
    for (const auto& book : legacyReferenceBooks()) booksLeft = booksLeft || !booksDone.contains(book.label);
    if (!copied || booksLeft) {
        auto copy = copyOnce(!copied, booksDone);
        co_await std::move(copy);
        if (checkpoint) checkpoint(QStringLiteral("import after commit"));
    }
    // The token records leave the legacy store once the secure store holds them; a start cut short
    // between the commit and this deletion finishes it now.
    auto tokens = moveTokensOut();
    co_await std::move(tokens);
}

QCoro::Task<> LegacyReferenceImport::copyOnce(bool settingsToo, QSet<QString> booksDone) {
    auto legacy = _legacy;
    // The legacy store is read within a database job although the SQLite handle is not used. No
    // SQLite transaction for writing is open while this possibly long read runs.
    auto read = _db.read([legacy, settingsToo, booksDone](Sql&) {
        LegacySide side;
        for (const auto& book : legacyReferenceBooks()) {
            if (booksDone.contains(book.label)) continue;
            try {
                // Reading happens now; the result is a function that performs the SQLite write
                // later. If the read throws, nothing is added to `books`, and one damaged book
                // does not hold up the others.
                side.books.emplace_back(book.label, book.read(*legacy));
            } catch (...) {
                side.unreadable.emplace_back(book.label, std::current_exception());
            }
        }
        if (settingsToo) {
            // These reads are not caught individually: an exception here ends the whole import
            // before any token, book or setting is written, and the guards stay as they were.
            side.bookmarks = readLegacyCollection<IsarCompanyBookmark>(*legacy);
            side.pairs = readLegacyCollection<IsarStorage>(*legacy);
        }
        return side;
    });
    const LegacySide side = co_await std::move(read);
    for (const auto& [book, error] : side.unreadable) {
        // Its guard stays unset: the next start reads it again.
        Log::e(QStringLiteral("LegacyReferenceImport: the legacy %1 could not be read and are not copied").arg(book), LogError(error));
        CrashReporter::captureException(error, QStringLiteral("LegacyReferenceImport: reading the legacy ") + book);
    }
    // A legacy store without settings and favourites was never used by an earlier release (a new
    // installation, or a database from a build before this import): there is nothing to bring
    // over, and replacing the tables with nothing would only erase the settings SQLite holds.
    const bool nothingToCopy = side.pairs.empty() && side.bookmarks.empty();

    // Keyed by setting name, so if a name occurred twice the record read last would win.
    QMap<QString, QString> pairs;
    for (const auto& p : side.pairs) {
        if (isTokenKey(p.id)) {
            // Into the secure store before the import commits, so a crash in between loses nothing.
            auto keep = keepToken(p.id, p.data);
            co_await std::move(keep);
        } else {
            pairs.insert(p.id, p.data);
        }
    }

    std::vector<CompanyBookmarkSnapshot> bookmarks;
    for (const auto& b : side.bookmarks) {
        if (auto s = bookmarkFromIsar(b)) {
            bookmarks.push_back(std::move(*s));
        } else {
            Log::w(QStringLiteral("LegacyReferenceImport: the bookmark %1 of %2 has a time out of range and is skipped").arg(b.localId, label()));
        }
    }

    // Lists the tables the write below may touch, which can be more than it does: the favourites
    // and settings tables are named even when only books are due. A write added to the transaction
    // needs its table here as well.
    QStringList tables = tablesOf<CompanyBookmarkTableData, LocalStorageTableData, SyncGlobalStateTableData>();
    for (const auto& book : legacyReferenceBooks())
        if (!booksDone.contains(book.label)) tables += book.tables;
    tables.removeDuplicates();

    LocalStorageDao* table = &_db.dao<LocalStorageDao>();
    // The data is captured by value, so the job owns what it writes. The DAO is captured as a
    // pointer because its `replaceAll` is called on an instance; it belongs to `_db`.
    auto copy = _db.write(tables, [table, bookmarks, pairs, nothingToCopy, settingsToo, books = side.books, hook = checkpoint](Sql& sql) {
        return sql.transaction([&] {
            BooksWritten written;
            // The guards are read again inside the transaction, since the values from run() may
            // have been overtaken by another write while the legacy store was being read.
            const auto state = SyncMetadataDao::readGlobalState(sql);
            const bool settingsCopied = state && state->legacyReferencesCopied;
            QSet<QString> done = SyncMetadataDao::readLegacyReferenceBooksCopied(sql);
            // A book goes only into empty tables: rows there came from a synchronisation (or an
            // earlier copy) and are newer than anything the legacy store holds.
            for (const auto& [label, write] : books) {
                if (done.contains(label)) continue;
                // The search result is used without comparing it to the end: each label in `books`
                // was taken from this same table, so a match exists.
                const auto& book = *std::find_if(legacyReferenceBooks().begin(), legacyReferenceBooks().end(),
                                                 [&l = label](const LegacyReferenceBook& b) { return b.label == l; });
                if (!write) {
                    // The earlier release held none of this book: nothing to bring over.
                } else if (holdsRows(sql, book)) {
                    written.alreadyHeld << label;
                } else {
                    write(sql);
                    written.copied << label;
                }
                // All three outcomes mark the book as done, including an empty one and one SQLite
                // already had. Otherwise a table emptied later would be filled again with old
                // legacy rows. Unreadable books are not in this loop and so remain unmarked.
                done.insert(label);
            }
            SyncMetadataDao::writeLegacyReferenceBooksCopied(sql, done);
            if (settingsToo && !settingsCopied) {
                // With nothing to copy the tables are left alone, but the guard below is still
                // set, so the next start does not look again. If there are 12 settings and no
                // favourites, both tables are replaced and the favourites end up empty.
                if (!nothingToCopy) {
                    CompanyBookmarkDao::replaceAll(sql, bookmarks);
                    table->replaceAll(sql, pairs);
                }
                SyncMetadataDao::writeLegacyReferencesCopied(sql, true);
            }
            // Still inside the transaction: an exception from the hook leaves it before the
            // commit, so neither rows nor guards are kept.
            if (hook) hook(QStringLiteral("import before commit"));
            return written;
        });
    });
    const BooksWritten written = co_await std::move(copy);
    if (!written.copied.isEmpty())
        Log::i(QStringLiteral("LegacyReferenceImport: copied the legacy %1 from %2").arg(written.copied.join(QStringLiteral(", ")), label()));
    if (!written.alreadyHeld.isEmpty())
        Log::i(QStringLiteral("LegacyReferenceImport: SQLite already holds the %1; the legacy ones are not copied")
                   .arg(written.alreadyHeld.join(QStringLiteral(", "))));
}

// Called both during the import and when the tokens are moved out. The check for an existing entry
// makes the second call harmless, and an empty value is never stored.
QCoro::Task<> LegacyReferenceImport::keepToken(QString key, QString value) {
    if (value.isEmpty()) co_return;
    // An entry the secure store already holds (a later login) is newer: it stays.
    auto kept = _secure.read(key);
    if (co_await std::move(kept)) co_return;
    auto write = _secure.write(key, value);
    co_await std::move(write);
}

QCoro::Task<> LegacyReferenceImport::moveTokensOut() {
    auto legacy = _legacy;
    auto read = _db.read([legacy](Sql&) {
        // Looks the two records up by the hash of their names instead of scanning all settings,
        // which keeps this cheap enough to run at every start.
        const std::vector<qint64> keys{fastHash(QString::fromLatin1(LocalStorage::accessTokenKey)),
                                       fastHash(QString::fromLatin1(LocalStorage::refreshTokenKey))};
        auto fetch = legacy->getAll<IsarStorage>(keys);
        std::vector<IsarStorage> tokens;
        // The stored name is compared as well, because a different setting could share the hash.
        for (auto& o : fetch.objects)
            if (o && isTokenKey(o->id)) tokens.push_back(std::move(*o));
        // The flag is also true when a record under these keys could not be decoded. Such a record
        // has no value to save, but it is still removed below and does not linger.
        return std::make_pair(tokens, !fetch.errors.empty() || !tokens.empty());
    });
    const auto found = co_await std::move(read);
    if (!found.second) co_return;
    for (const auto& t : found.first) {
        // Has to complete before the deletion. An exception from the secure store leaves the
        // method here, so the legacy records remain for the next start.
        auto keep = keepToken(t.id, t.data);
        co_await std::move(keep);
    }
    auto forget = _db.read([legacy](Sql&) {
        try {
            // A failure is only logged: the next start finds the records again, sees the secure
            // store already has the values, and retries the deletion.
            legacy->deleteAll<IsarStorage>({fastHash(QString::fromLatin1(LocalStorage::accessTokenKey)),
                                            fastHash(QString::fromLatin1(LocalStorage::refreshTokenKey))});
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("LegacyReferenceImport: the session tokens could not be removed from %1").arg(label()), LogError(e));
        }
    });
    co_await std::move(forget);
}

// Two handlers guard against different failures: the inner one covers the legacy write, the outer
// one a job that could not be run at all. Either way the caller continues, and only the legacy
// copy is behind.
QCoro::Task<> IsarStorageMirror::put(QString key, QString value) {
    auto legacy = _legacy;
    auto job = _db.read([legacy, key, value](Sql&) {
        try {
            legacy->put(IsarStorage{key, value});
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("IsarStorageMirror: put %1 did not reach %2").arg(key, label()), LogError(e));
        }
    });
    try {
        co_await std::move(job);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("IsarStorageMirror: put %1 did not reach %2").arg(key, label()), LogError(e));
    }
}

QCoro::Task<> IsarStorageMirror::remove(QString key) {
    auto legacy = _legacy;
    auto job = _db.read([legacy, key](Sql&) {
        try {
            // Lookup and removal share one legacy write, so the record cannot change between the
            // comparison and the deletion.
            legacy->write([&] {
                const qint64 id = fastHash(key);
                const auto stored = legacy->get<IsarStorage>(id);
                // The key is only a hash, so the stored name must match; otherwise removing one
                // setting could delete another that hashes to the same number. An absent record is
                // not an error.
                if (stored && stored->id == key) legacy->remove<IsarStorage>(id);
            });
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("IsarStorageMirror: remove %1 did not reach %2").arg(key, label()), LogError(e));
        }
    });
    try {
        co_await std::move(job);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("IsarStorageMirror: remove %1 did not reach %2").arg(key, label()), LogError(e));
    }
}

}  // namespace marvo
