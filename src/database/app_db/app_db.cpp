/*
 * Moves records out of the legacy store into SQLite, step by step under a version number kept in
 * the settings, then moves the unsent operations. `getInstance` opens the legacy store and
 * `performMigrationDB` drives the rest: `climbLadder` runs one rung per version through `runRung`,
 * and `moveLegacyQueue` follows once the climb has ended. A rung stores its new version last, so
 * one that fails is run again from the same version. After the migration, a few methods write
 * bookmarks and client debts back to the legacy store, and `copyLegacyStore` writes a diagnostic
 * copy with passwords and tokens removed.
 */
#include "database/app_db/app_db.h"

#include "database/app_db/legacy_backlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <stdexcept>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/store_state_error.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/bookmark_op.h"
#include "core/database_sqlite/models/bookmark_sync.h"
#include "core/local_source/local_storage.h"
#include "database/app_db/legacy_app_types.h"
#include "database/app_db/legacy_business_copy.h"
#include "database/app_db/legacy_outbound_mapper.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/legacy_collections.h"
#include "database/legacy/types/legacy_query_filters.h"
#include "database/legacy/types/order_types.h"

namespace marvo {

using namespace legacy;

namespace {

QString label() { return QLatin1String(legacyStoreLabel); }

// Null and empty text both count as absent, so an id that passes this test can be dereferenced and
// used as a key.
bool presentText(const std::optional<QString>& v) { return v && !v->isEmpty(); }

// Runs `f` and logs its failure under `text` before passing it on.
template <class F>
QCoro::Task<> loggedStep(const char* text, F f) {
    // The exception is carried out of the handler as a pointer, then logged and rethrown below, so
    // the caller still receives the original type. `f` is called inside the try block, so a throw
    // while the task is being created is logged as well.
    std::exception_ptr failure;
    try {
        auto task = f();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(QString::fromLatin1(text), LogError(failure));
        std::rethrow_exception(failure);
    }
}

// Rewrites in `copy` every record of T that `clean` changes (it answers whether it did), under
// the key it was found at. A record that cannot be read may still hold what `clean` removes: it
// is left out.
template <class T, class F>
void rewriteCleaned(LegacyStore& copy, F clean) {
    // Belongs inside the caller's write on `copy`, since it deletes and puts without opening one.
    // `findAll` splits its result into readable objects and errors, and the two groups are handled
    // separately below.
    auto all = copy.findAll<T>();
    std::vector<T> cleaned;
    std::vector<qint64> keys;
    for (auto& [key, object] : all.objects) {
        // `clean` edits the object in place. Records it leaves alone are neither deleted nor
        // written again.
        if (!clean(object)) continue;
        keys.push_back(key);
        cleaned.push_back(std::move(object));
    }
    // Removed under the keys they were found at, whatever key they are put back under.
    if (!keys.empty()) copy.deleteAll<T>(keys);
    // Must follow the deletion: a record put back under the key it was found at would otherwise be
    // deleted again.
    if (!cleaned.empty()) copy.putAll(cleaned);
    std::vector<qint64> unreadable;
    for (const auto& e : all.errors) unreadable.push_back(e.key);
    if (!unreadable.empty()) copy.deleteAll<T>(unreadable);
}

// Answers true whenever a value was set, even an empty one, because the record then differs from
// what is stored and has to be rewritten.
bool forgetSecret(std::optional<QString>& token) {
    if (!token) return false;
    token.reset();
    return true;
}

}  // namespace

std::vector<const LegacyTypeInfo*> AppDB::collections() {
    // The schema collections in their order, with the settings records before the applications
    // (where the store has always kept them) and the unsent queue last.
    std::vector<const LegacyTypeInfo*> all = legacyCollections();
    // Inserting before the last element relies on the schema list being non-empty and ending with
    // the applications. A list A, B, C becomes A, B, settings, C, and the queue is then appended
    // after C.
    all.insert(all.end() - 1, &legacyType<IsarStorage>());
    all.push_back(&legacyType<IsarOutboundOperation>());
    return all;
}

std::shared_ptr<LegacyStore> AppDB::getInstance(const QString& directory,
                                                const std::function<void(std::exception_ptr)>& reportUnusable) {
    // `mkpath` also succeeds when the folder already exists, so only a real failure to create it
    // throws.
    if (!QDir().mkpath(directory)) {
        throw LegacyStoreError(LegacyStoreError::Kind::io, QStringLiteral("cannot create the folder %1").arg(directory));
    }
    const QString path = QDir(directory).filePath(QString::fromLatin1(LegacyStore::fileName));
    std::shared_ptr<LegacyStore> store;
    try {
        store = LegacyStore::open(directory, collections());
    } catch (const LegacyStoreError& e) {
        // With no file on disk there is nothing to move aside and a second attempt would meet the
        // same conditions, so the error goes straight to the caller.
        if (!QFile::exists(path)) throw;
        const std::exception_ptr failure = std::current_exception();
        // Kept under a new name: a later build, or support, may still read it.
        const QString target = path + QStringLiteral(".unusable.") + QString::number(QDateTime::currentMSecsSinceEpoch());
        Log::e(QStringLiteral("AppDB: the file of %1 cannot be used and is moved aside to %2").arg(label(), target), LogError(e));
        // Called before the rename, so the caller hears of the failure even when the file cannot
        // be moved and this method throws.
        if (reportUnusable) reportUnusable(failure);
        // A bare `throw` inside the handler passes on the error from opening the store, not one
        // about the rename.
        if (!QFile::rename(path, target)) throw;
        // The journal takes the same suffix as its file, which keeps the pair together and stops
        // the new store from starting beside a journal that belongs to the old one. A failed
        // rename of the journal is not reported.
        const QString journal = path + QStringLiteral("-journal");
        if (QFile::exists(journal)) QFile::rename(journal, target + QStringLiteral("-journal"));
        // Opens a store without the old records, since the old file has left this path. A failure
        // of this second attempt is not caught here.
        store = LegacyStore::open(directory, collections());
    }
    Log::d(QStringLiteral("AppDB: opened %1 in %2").arg(label(), directory));
    return store;
}

// Shares ownership of the legacy store but holds only references to the database and the settings,
// so both must outlive this object and any task it has started.
AppDB::AppDB(std::shared_ptr<LegacyStore> legacy, MarvoSqliteDatabase& db, LocalStorage& settings)
    : _legacy(std::move(legacy)), _db(db), _settings(settings) {}

// ---- the ladder ----

QCoro::Task<> AppDB::performMigrationDB(CancellationToken stop) {
    // Raised before the first await and lowered on the last line. An exception or a cancellation
    // on the way leaves it raised.
    _migrationUnfinished = true;
    qint64 v = _settings.dbVersion();
    // A database file that has just been created holds none of the rows that earlier rungs copied,
    // so a stored version such as 5 would skip those copies for good. At version 1 or below there
    // is nothing to wind back.
    if (_db.createdByThisOpen() && v > 1) {
        Log::w(QStringLiteral("performMigrationDB: marvo.sqlite was created by this open while the ladder stood at %1"
                              " — replaying it from the bottom")
                   .arg(v));
        try {
            auto reset = _settings.setDbVersion(1);
            co_await std::move(reset);
        } catch (...) {
            // Checked below through the value read back.
        }
        if (_settings.dbVersion() != 1) {
            Log::e(QStringLiteral("performMigrationDB: the ladder reset was not persisted — replaying from the bottom on this start anyway"));
        }
        // Set whether or not the reset was stored, so this climb begins with the first rung.
        v = 1;
    }
    auto climb = climbLadder(v, stop);
    co_await std::move(climb);
    // `climbLadder` checks for cancellation before each rung, so a request that arrives during the
    // last rung is first noticed here, before the queue is touched.
    stop.throwIfCancelled();

    auto& sync = _db.dao<SyncMetadataDao>();
    auto readFlag = sync.readLegacyRowAdoptionPending();
    if (co_await std::move(readFlag)) {
        // A new or upgraded database: the legacy rows the queue names come over with the queue,
        // in its transaction. A failure keeps the flag, so the next start tries again.
        auto legacy = _legacy;
        // The store and the hook are copied into the callback, which runs as part of the database
        // write and needs nothing from this object.
        auto hook = checkpoint;
        auto move = moveLegacyQueue([legacy, hook](Sql& sql, const std::vector<OutboundOperationRecord>& fresh) {
            LegacyBusinessCopy::adoptRowsTheQueueNames(sql, *legacy, fresh, hook);
        });
        co_await std::move(move);
        // Reached only after the queue move has returned. If just the removal from the legacy
        // store failed, `moveLegacyQueue` logs it and returns normally, and the flag is still
        // cleared because the SQLite transaction has already gone through.
        auto clearFlag = sync.writeLegacyRowAdoptionPending(false);
        co_await std::move(clearFlag);
    } else {
        // Without the flag only the operations move; the business rows they name are not copied.
        auto move = moveLegacyQueue();
        co_await std::move(move);
    }
    _migrationUnfinished = false;
}

namespace {

// Tells for which kinds the operation's entity id is treated as an order id. `customerCreate` is
// handled apart, and other kinds mark neither an order nor a customer.
bool aboutOrder(const QString& kind) {
    return kind == QLatin1String("orderCreate") || kind == QLatin1String("orderEdit") || kind == QLatin1String("orderDelete") ||
           kind == QLatin1String("eposLogUpload");
}

// In the caller's legacy write: the orders and customers whose work the SQLite queue now holds.
void markQueued(LegacyStore& legacy, const QSet<QString>& orderIds, const QSet<QString>& customerIds) {
    markLegacyOrdersQueuedIn(legacy, orderIds);
    markLegacyCustomersQueuedIn(legacy, customerIds);
}

}  // namespace

QCoro::Task<> AppDB::moveLegacyQueue(QueueCompanion alongside) {
    // Works in two phases: a SQLite transaction stores the operations, then a separate legacy
    // write removes them. A stop between the two leaves the operations in both stores. The next
    // start finds them by deduplication key, adds no second copy and carries out the removal.
    auto legacy = _legacy;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The write is told which tables it may change. A companion writes business rows too, so its
    // tables have to be in the list.
    QStringList tables = OutboundOperationDao::queueTables();
    if (alongside) tables << LegacyBusinessCopy::adoptionTables();
    auto move = _db.write(tables, [legacy, now, alongside](Sql& sql) {
        std::vector<IsarOutboundOperation> moved;
        for (auto& op : readLegacyCollection<IsarOutboundOperation>(*legacy)) {
            // Operations the mapper cannot convert are logged and stay in the legacy queue. They
            // are not added to `moved`, so the removal below does not reach them either.
            if (!LegacyOutboundOperationRecordMapper::knownKind(op)) {
                Log::w(QStringLiteral("performMigrationDB: outbound operation %1 has the unknown kind \"%2\", left in %3")
                           .arg(op.deduplicationKey, op.kind, label()));
            } else if (!LegacyOutboundOperationRecordMapper::typedDependencies(op)) {
                Log::w(QStringLiteral("performMigrationDB: outbound operation %1 has an edge it cannot type, left in %2")
                           .arg(op.deduplicationKey, label()));
            } else {
                moved.push_back(std::move(op));
            }
        }
        // An empty queue ends the work here unless a companion was passed; then the transaction
        // still runs and the companion gets an empty list.
        if (moved.empty() && !alongside) return moved;
        QStringList keys;
        for (const auto& op : moved)
            if (!op.deduplicationKey.isEmpty()) keys << op.deduplicationKey;
        // The lookup, the companion's rows and the saved operations share one transaction, so an
        // operation is not stored without the rows adopted for it.
        sql.transaction([&] {
            QHash<QString, OutboundOperationRecord> held;
            for (auto& r : OutboundOperationDao::getByDeduplicationKeys(sql, keys)) held.insert(r.deduplicationKey, std::move(r));
            if (alongside) {
                // Only operations SQLite does not hold yet count as fresh. One left over from an
                // interrupted move is skipped, since its rows were adopted when it was first
                // stored.
                std::vector<OutboundOperationRecord> fresh;
                for (const auto& op : moved) {
                    if (op.deduplicationKey.isEmpty() || held.contains(op.deduplicationKey)) continue;
                    // Dereferenced without a check because the two mapper tests above let only
                    // known kinds with typeable dependencies through.
                    fresh.push_back(*LegacyOutboundOperationRecordMapper::toSqliteRecord(op));
                }
                alongside(sql, fresh);
            }
            OutboundOperationDao::Records batch;
            for (const auto& op : moved) {
                if (op.deduplicationKey.isEmpty()) continue;
                const auto it = held.constFind(op.deduplicationKey);
                if (it == held.constEnd()) {
                    OutboundOperationRecord r = *LegacyOutboundOperationRecordMapper::toSqliteRecord(op);
                    // A claim that died with the earlier release counts as an attempt.
                    if (r.status == OutboundOperationStatus::running) r = r.releaseLease(now);
                    // The operation is not in SQLite yet, so the whole converted record is added.
                    batch.push_back(std::move(r));
                } else if (it->attemptCount < op.attemptCount) {
                    // SQLite already has this operation and its row wins; only the attempt count
                    // may rise. With 2 attempts held and 5 in the legacy queue the row is saved
                    // with 5; with 5 held and 2 in the legacy queue nothing is written.
                    OutboundOperationRecord h = *it;
                    h.attemptCount = op.attemptCount;
                    batch.push_back(std::move(h));
                }
            }
            OutboundOperationDao::saveAll(sql, batch);
        });
        return moved;
    });
    const std::vector<IsarOutboundOperation> moved = co_await std::move(move);
    // Nothing was moved, so there is nothing to remove or mark, even if a companion has run.
    if (moved.empty()) co_return;
    Log::i(QStringLiteral("performMigrationDB: moved %1 outbound operation(s) out of %2").arg(moved.size()).arg(label()));
    // An optional hook called at named points. Here SQLite holds the operations and the legacy
    // queue still has them too, so a hook that throws leaves exactly the state the next start has
    // to recover from.
    if (checkpoint) checkpoint(QStringLiteral("queue moved"));

    std::vector<qint64> keys;
    QSet<QString> orderIds;
    QSet<QString> customerIds;
    for (const auto& op : moved) {
        // Legacy records are stored under a hash of their text id, so the key is computed again
        // from the deduplication key.
        keys.push_back(fastHash(op.deduplicationKey));
        // An operation without an entity is still removed from the old queue but has no order or
        // customer to mark.
        if (op.entityId.isEmpty()) continue;
        if (op.kind == QLatin1String("customerCreate")) customerIds.insert(op.entityId);
        if (aboutOrder(op.kind)) orderIds.insert(op.entityId);
    }
    // The `Sql` argument is unused: the database's read call serves to run work on the legacy
    // store. The lists are copied into the callback, so it does not depend on the locals of this
    // method.
    auto forget = _db.read([legacy, keys, orderIds, customerIds, hook = checkpoint](Sql&) -> QString {
        try {
            // Deletion and marking belong to one legacy write, so the orders and customers are
            // marked together with the removal of their operations.
            legacy->write([&] {
                legacy->deleteAll<IsarOutboundOperation>(keys);
                markQueued(*legacy, orderIds, customerIds);
                if (hook) hook(QStringLiteral("inside the legacy deletion"));
            });
            return {};
        } catch (const std::exception& e) {
            // The failure comes back as text and is logged instead of thrown. SQLite already holds
            // the operations, so the migration may finish, and a later start repeats the removal
            // without duplicating them.
            return QString::fromUtf8(e.what());
        }
    });
    const QString failed = co_await std::move(forget);
    if (!failed.isEmpty()) {
        Log::e(QStringLiteral("performMigrationDB: the moved outbound operations could not be removed from %1 — moved again on the next start")
                   .arg(label()),
               LogError(failed));
    }
}

QCoro::Task<> AppDB::climbLadder(qint64 v, CancellationToken stop) {
    // Starting at 3, rung 3 stores version 4, the loop reads 4 back and goes on until rung 7
    // stores 8, which ends it. A version of 8 or more never enters the loop.
    while (v <= 7) {
        if (v <= 0) break;
        // Checked between rungs only. A rung that has started is not handed the token and runs to
        // its end.
        stop.throwIfCancelled();
        auto rung = runRung(v);
        const bool goOn = co_await std::move(rung);
        if (!goOn) co_return;
        // The version is read back from the settings instead of being assumed to be `v + 1`, so
        // progress depends on what the rung really stored.
        const qint64 w = _settings.dbVersion();
        if (w <= v) {
            throw std::logic_error(QStringLiteral("performMigrationDB is stuck at database version %1: the step for it returned"
                                                  " without advancing the version (now %2). Refusing to run it again in a loop.")
                                       .arg(v)
                                       .arg(w)
                                       .toStdString());
        }
        v = w;
    }
    // Tells the two ways out of the loop apart: above 7 the climb is complete, while 0 or less has
    // no rung.
    if (v > 7) co_return;
    Log::w(QStringLiteral("performMigrationDB: no migration step for version %1").arg(v));
    // Only a version of 0 or less gets here. No rung runs for it and the settings go straight to
    // the top version, so later starts pass the ladder by.
    auto top = _settings.setDbVersion(topVersion);
    co_await std::move(top);
}

QCoro::Task<bool> AppDB::runRung(qint64 from) {
    // Answers true once the rung for `from` has finished, and false when there is none, which
    // makes the climb stop without touching the version. A rung that fails throws instead; rungs 2
    // to 7 log the error first.
    switch (from) {
    case 1: {
        auto step = migrateV1ToV2();
        co_await std::move(step);
        co_return true;
    }
    case 2: {
        auto step = loggedStep("application migration error", [this] { return migrateV2ToV3(); });
        co_await std::move(step);
        co_return true;
    }
    case 3: {
        auto step = loggedStep("company migration error", [this] { return migrateV3ToV4(); });
        co_await std::move(step);
        co_return true;
    }
    case 4: {
        auto step = loggedStep("shop migration error", [this] { return migrateV4ToV5(); });
        co_await std::move(step);
        co_return true;
    }
    case 5: {
        auto step = loggedStep("cashbox migration error", [this] { return migrateV5ToV6(); });
        co_await std::move(step);
        co_return true;
    }
    case 6: {
        auto step = loggedStep("product, order and customer migration error", [this] { return migrateV6ToV7(); });
        co_await std::move(step);
        co_return true;
    }
    case 7: {
        auto step = loggedStep("client debt migration error", [this] { return migrateV7ToV8(); });
        co_await std::move(step);
        co_return true;
    }
    default:
        co_return false;
    }
}

QCoro::Task<> AppDB::migrateV1ToV2() {
    // The one rung that copies no rows: it only clears the stored date of the last product update.
    auto reset = _settings.resetLastUpdateDateProduct();
    co_await std::move(reset);
    // The hook runs before the version is stored, as in the other rungs. If it throws, the version
    // stays where it was and the rung is repeated.
    if (checkpoint) checkpoint(QStringLiteral("rung 1 done"));
    auto store = _settings.setDbVersion(2);
    co_await std::move(store);
}

QCoro::Task<> AppDB::migrateV2ToV3() {
    // Copies only into an empty table. If the rows were saved but the version was not, the
    // repeated rung finds them and goes straight to storing the version, so newer SQLite data is
    // not replaced by legacy data.
    auto held = _db.dao<ApplicationDao>().getAll();
    const auto rows = co_await std::move(held);
    if (rows.empty()) {
        auto legacy = _legacy;
        auto read = _db.read([legacy](Sql&) { return readLegacyCollection<IsarApplication>(*legacy); });
        const auto apps = co_await std::move(read);
        std::vector<ApplicationTableData> mapped;
        // Applications without an id yield no row and are dropped silently.
        for (const auto& a : apps)
            if (auto row = applicationFromIsar(a)) mapped.push_back(std::move(*row));
        if (!mapped.empty()) {
            auto write = _db.dao<ApplicationDao>().replaceAll(std::move(mapped));
            const bool ok = co_await std::move(write);
            // `replaceAll` reports failure through its result, so it is turned into an exception
            // here. Otherwise version 3 would be stored with no applications copied, and the rung
            // would not run again.
            if (!ok) throw StoreStateError("failed to migrate applications into SQLite");
        }
    }
    if (checkpoint) checkpoint(QStringLiteral("rung 2 done"));
    auto store = _settings.setDbVersion(3);
    co_await std::move(store);
}

QCoro::Task<> AppDB::migrateV3ToV4() {
    // Follows the same pattern as the applications, but keeps a single company out of however many
    // the legacy store holds.
    auto held = _db.dao<CompanyDao>().getAll();
    const auto rows = co_await std::move(held);
    if (rows.empty()) {
        auto legacy = _legacy;
        auto read = _db.read([legacy](Sql&) { return readLegacyCollection<IsarCompany>(*legacy); });
        const auto companies = co_await std::move(read);
        std::vector<CompanyTableData> mapped;
        for (const auto& c : companies)
            if (auto row = companyFromIsar(c)) mapped.push_back(std::move(*row));
        if (!mapped.empty()) {
            const QString current = _settings.companyId();
            // The first company is the fallback when none matches the settings. Mapped rows never
            // have an empty id, so an empty current id matches none of them and the first is
            // taken. The pointer refers into `mapped`, which must not change before the replace
            // below.
            const CompanyTableData* chosen = &mapped.front();
            for (const auto& row : mapped) {
                if (row.id == current) {
                    chosen = &row;
                    break;
                }
            }
            auto write = _db.dao<CompanyDao>().replace(*chosen);
            co_await std::move(write);
        }
    }
    if (checkpoint) checkpoint(QStringLiteral("rung 3 done"));
    auto store = _settings.setDbVersion(4);
    co_await std::move(store);
}

QCoro::Task<> AppDB::migrateV4ToV5() {
    auto held = _db.dao<ShopDao>().getAll();
    const auto rows = co_await std::move(held);
    if (rows.empty()) {
        auto legacy = _legacy;
        auto read = _db.read([legacy](Sql&) { return readLegacyCollection<IsarShop>(*legacy); });
        const auto shops = co_await std::move(read);
        // Stands in for a shop whose record names no company of its own.
        const QString fallback = _settings.companyId();
        std::vector<ShopSnapshot> mapped;
        for (const auto& s : shops) {
            // Skipped before the mapper is called, because the log line in the handler
            // dereferences the id.
            if (!presentText(s.id)) continue;
            try {
                mapped.push_back(shopFromIsar(s, fallback));
            } catch (const StoreStateError& e) {
                // One shop without a company must not stop every start: it is left behind.
                Log::w(QStringLiteral("performMigrationDB: the shop %1 of %2 is not copied").arg(*s.id, label()), LogError(e));
            }
        }
        if (!mapped.empty()) {
            auto write = _db.dao<ShopDao>().replaceAll(std::move(mapped));
            co_await std::move(write);
        }
    }
    if (checkpoint) checkpoint(QStringLiteral("rung 4 done"));
    auto store = _settings.setDbVersion(5);
    co_await std::move(store);
}

QCoro::Task<> AppDB::migrateV5ToV6() {
    auto held = _db.dao<CashboxDao>().getAll();
    const auto rows = co_await std::move(held);
    if (rows.empty()) {
        auto legacy = _legacy;
        auto read = _db.read([legacy](Sql&) { return readLegacyCollection<IsarCashbox>(*legacy); });
        const auto cashboxes = co_await std::move(read);
        const QString fallback = _settings.companyId();
        std::vector<CashboxSnapshot> mapped;
        for (const auto& c : cashboxes) {
            // A cashbox without an id is dropped silently; one that lacks a shop or a company
            // makes the mapper throw and is logged. Either way the other cashboxes are still
            // copied.
            if (!presentText(c.id)) continue;
            try {
                mapped.push_back(cashboxFromIsar(c, fallback));
            } catch (const StoreStateError& e) {
                Log::w(QStringLiteral("performMigrationDB: the cashbox %1 of %2 is not copied").arg(*c.id, label()), LogError(e));
            }
        }
        if (!mapped.empty()) {
            auto write = _db.dao<CashboxDao>().replaceAll(std::move(mapped));
            co_await std::move(write);
        }
    }
    if (checkpoint) checkpoint(QStringLiteral("rung 5 done"));
    auto store = _settings.setDbVersion(6);
    co_await std::move(store);
}

QCoro::Task<> AppDB::migrateV6ToV7() {
    LegacyBusinessCopy copy(_legacy, _db, checkpoint);
    // Asked before anything is copied, since the copies below would make the answer true. Cursors
    // are therefore seeded on the first run, and a repeat that finds rows leaves them as they are.
    auto holds = copy.holdsBusinessRows();
    if (!co_await std::move(holds)) {
        auto seed = copy.seedOwnInboundCursors(SyncMetadataDao::sqliteOwnedResources());
        co_await std::move(seed);
    }
    // Unlike the earlier rungs, these copies are started whether or not SQLite already has rows.
    // The version is stored only after all three have finished.
    auto products = copy.copyLegacyProducts();
    co_await std::move(products);
    auto orders = copy.copyLegacyOrders();
    co_await std::move(orders);
    auto customers = copy.copyLegacyCustomers();
    co_await std::move(customers);
    if (checkpoint) checkpoint(QStringLiteral("rung 6 done"));
    auto store = _settings.setDbVersion(7);
    co_await std::move(store);
}

QCoro::Task<> AppDB::migrateV7ToV8() {
    // Read once, so the count and the copy refer to the same company even if the setting changes
    // while this method waits.
    const QString companyId = _settings.companyId();
    LegacyBusinessCopy copy(_legacy, _db, checkpoint);
    auto held = _db.dao<ClientDebtDao>().count(companyId);
    // Zero debts for this company means that the copy has not brought any yet, so the cursor is
    // seeded first. Debts of other companies do not affect the test.
    if (co_await std::move(held) == 0) {
        auto seed = copy.seedOwnInboundCursors({QStringLiteral("clientDebts")});
        co_await std::move(seed);
    }
    auto debts = copy.copyLegacyClientDebts(companyId);
    co_await std::move(debts);
    if (checkpoint) checkpoint(QStringLiteral("rung 7 done"));
    auto store = _settings.setDbVersion(8);
    co_await std::move(store);
}

// ---- mappers ----

std::optional<ApplicationTableData> AppDB::applicationFromIsar(const IsarApplication& a) {
    // The id identifies the row, so a record without one gives no result and the caller leaves it
    // out.
    if (!presentText(a.id)) return std::nullopt;
    ApplicationTableData row;
    row.id = *a.id;
    row.sessionId = a.sessionId;
    row.language = a.language;
    row.name = a.name;
    // A missing list stays unset, while an empty one becomes an empty list, so the two remain
    // distinguishable.
    if (a.phoneNumbers) row.phoneNumbersJson = PhoneNumberList{QStringList(a.phoneNumbers->begin(), a.phoneNumbers->end())};
    row.email = a.email;
    row.site = a.site;
    row.shortDescription = a.shortDescription;
    row.fullDescription = a.fullDescription;
    row.image = a.image;
    row.price = a.price;
    row.priceInfo = a.priceInfo;
    row.priceCurrency = a.priceCurrency;
    row.trialDaysLimit = a.trialDaysLimit;
    row.createdBy = a.createdBy;
    row.category = a.category;
    row.footerInstallInfo = a.footerInstallInfo;
    row.eventActivate = a.eventActivate;
    row.eventEdit = a.eventEdit;
    row.eventDeactivate = a.eventDeactivate;
    row.status = a.status;
    row.createdAt = a.createdAt;
    row.deletedAt = a.deletedAt;
    row.appCompanyStatus = a.appCompanyStatus;
    row.appActivateDate = a.appActivateDate;
    return row;
}

std::optional<CompanyTableData> AppDB::companyFromIsar(const IsarCompany& c) {
    // Same rule as for applications: no id, no row. The other fields are copied as they are,
    // including unset ones.
    if (!presentText(c.id)) return std::nullopt;
    CompanyTableData row;
    row.id = *c.id;
    row.countryId = c.countryId;
    row.timeZoneId = c.timeZoneId;
    row.name = c.name;
    row.email = c.email;
    row.legalName = c.legalName;
    row.address = c.address;
    row.legalCountryId = c.legalCountryId;
    row.postcode = c.postcode;
    row.inn = c.inn;
    row.mfo = c.mfo;
    row.subdomen = c.subdomen;
    row.isActive = c.isActive;
    row.createdAt = c.createdAt;
    row.shopsCount = c.shopsCount;
    row.lastPurchaseDate = c.lastPurchaseDate;
    row.segmentId = c.segmentId;
    row.segmentName = c.segmentName;
    row.isBlocked = c.isBlocked;
    row.timeZoneName = c.timeZoneName;
    row.timeZoneGmt = c.timeZoneGmt;
    row.isPaid = c.isPaid;
    row.isTest = c.isTest;
    row.loginFromWeb = c.loginFromWeb;
    row.financesEnabled = c.financesEnabled;
    row.salesManager = c.salesManager;
    row.serviceManager = c.serviceManager;
    row.linkToAmocrm = c.linkToAmocrm;
    row.chargebeeClientId = c.chargebeeClientId;
    return row;
}

ShopSnapshot AppDB::shopFromIsar(const IsarShop& s, const QString& fallbackCompanyId) {
    // The shop's own company comes first. With an empty company id in the record and "c1" as the
    // fallback, the shop goes to "c1"; with both empty, the next line throws.
    const QString companyId = presentText(s.companyId) ? *s.companyId : fallbackCompanyId;
    if (!presentText(s.id) || companyId.isEmpty()) throw StoreStateError("shop snapshot has no shop or company id");
    const QString id = *s.id;
    ShopSnapshot out;
    ShopTableData& row = out.shop;
    row.id = id;
    row.companyId = companyId;
    row.name = s.name;
    row.chequeId = s.chequeId;
    row.quadrature = s.quadrature;
    row.facebook = s.facebook;
    row.instagram = s.instagram;
    row.telegram = s.telegram;
    row.website = s.website;
    row.hasUniqueDetails = s.hasUniqueDetails;
    row.legalName = s.legalName;
    row.address = s.address;
    row.legalCountryId = s.legalCountryId;
    row.postcode = s.postcode;
    row.cashBoxesCount = s.cashBoxesCount;
    row.color = s.color;
    row.nds = s.nds;
    row.inn = s.inn;
    row.companyInn = s.companyInn;
    if (s.phoneNumbers) {
        // Repeated numbers are dropped and the first occurrence keeps its place: A, B, A becomes
        // A, B.
        QSet<QString> seen;
        for (const auto& phone : *s.phoneNumbers) {
            if (seen.contains(phone)) continue;
            seen.insert(phone);
            out.phoneNumbers.push_back({id, phone});
        }
    }
    if (s.workingHours) {
        // Each child row carries the shop's id, which ties it to its shop once it is stored in a
        // table of its own.
        for (const auto& h : *s.workingHours) out.workingHours.push_back({id, h.id, h.weekDay, h.startTime, h.endTime, h.isActive});
    }
    if (s.cashBoxes) {
        for (const auto& b : *s.cashBoxes) out.cashBoxes.push_back({id, b.id, b.name, b.isActive, b.ePos, b.webKassa});
    }
    return out;
}

CashboxSnapshot AppDB::cashboxFromIsar(const IsarCashbox& c, const QString& fallbackCompanyId) {
    const QString companyId = presentText(c.companyId) ? *c.companyId : fallbackCompanyId;
    // Only the company has a fallback. A cashbox without a shop id is refused, as there is nothing
    // to derive the shop from.
    if (!presentText(c.id) || !presentText(c.shopId) || companyId.isEmpty()) {
        throw StoreStateError("cashbox snapshot has no cashbox, company or shop id");
    }
    CashboxSnapshot out;
    out.cashbox.id = *c.id;
    out.cashbox.companyId = companyId;
    out.cashbox.shopId = *c.shopId;
    out.cashbox.name = c.name;
    out.cashbox.chequeId = c.chequeId;
    out.cashbox.ePos = c.ePos;
    if (c.paymentTypes) {
        for (const auto& entry : *c.paymentTypes) {
            CashboxPaymentTypeTableData row;
            row.cashboxId = *c.id;
            row.id = entry.id;
            row.isActive = entry.isActive;
            // An entry without a company payment type still produces a row, holding just the
            // cashbox id, its own id and the active flag.
            if (const auto& cpt = entry.companyPaymentType) {
                row.companyPaymentTypeId = cpt->id;
                row.companyId = cpt->companyId;
                // A nested payment type takes precedence over the flat field: if both are present
                // and differ, the nested id is stored. The name exists only on the nested object
                // and stays unset without it.
                row.paymentTypeId = cpt->paymentType ? cpt->paymentType->id : cpt->paymentTypeId;
                if (cpt->paymentType) row.paymentTypeName = cpt->paymentType->name;
                row.token = cpt->token;
                row.name = cpt->name;
                row.isCashPaymentType = cpt->isCashPaymentType;
                row.sequence = cpt->sequence;
                row.dontShowInMakePayment = cpt->dontShowInMakePayment;
            }
            out.paymentTypes.push_back(std::move(row));
        }
    }
    return out;
}

// ---- legacy writes ----

IsarCompanyBookmark AppDB::bookmarkToIsar(const CompanyBookmarkSnapshot& b) {
    IsarCompanyBookmark out;
    out.localId = b.localId;
    out.companyId = b.companyId;
    out.entityType = b.entityType;
    out.entityId = b.entityId;
    out.position = b.position;
    out.serverId = b.serverId;
    out.entityName = b.entityName;
    out.entityImage = b.entityImage;
    // Status and pending operation are stored as the values the two converters give, and the times
    // below as milliseconds since the epoch.
    out.syncStatus = bookmarkSyncValue(b.syncStatus);
    out.pendingOp = bookmarkOpValue(b.pendingOp);
    out.updatedAtMs = b.updatedAt.toMSecsSinceEpoch();
    out.serverUpdatedAtMs = b.serverUpdatedAt.toMSecsSinceEpoch();
    return out;
}

QCoro::Task<> AppDB::replaceCompanyBookmarks(QString companyId, std::vector<CompanyBookmarkSnapshot> bookmarks) {
    // SQLite is written first. If that throws, the legacy store is left alone; if the legacy write
    // fails later, it is only logged and SQLite keeps the new bookmarks. The parameters are taken
    // by value because they are still needed after the await.
    auto sqlite = _db.dao<CompanyBookmarkDao>().replaceForCompany(companyId, bookmarks);
    co_await std::move(sqlite);
    std::vector<IsarCompanyBookmark> mapped;
    mapped.reserve(bookmarks.size());
    for (const auto& b : bookmarks) mapped.push_back(bookmarkToIsar(b));
    auto legacy = _legacy;
    auto write = _db.read([legacy, companyId, mapped](Sql&) {
        try {
            legacy->write([&] {
                // Finding, deleting and putting happen in one legacy write, and the filter keeps
                // the bookmarks of other companies out of it.
                const auto own = legacy->findAll<IsarCompanyBookmark>(IsarCompanyBookmarkQueryFilter::companyIdEqualTo(companyId));
                std::vector<qint64> keys;
                for (const auto& [key, b] : own.objects) keys.push_back(key);
                // A record of the company that cannot be read is replaced all the same.
                for (const auto& e : own.errors) keys.push_back(e.key);
                legacy->deleteAll<IsarCompanyBookmark>(keys);
                // An empty list is valid input: the company's old bookmarks are gone and nothing
                // takes their place.
                if (!mapped.empty()) legacy->putAll(mapped);
            });
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("AppDB: the bookmarks of %1 did not reach %2").arg(companyId, label()), LogError(e));
        }
    });
    co_await std::move(write);
}

QCoro::Task<bool> AppDB::changeLegacyClientDebtId(QString oldId, QString newId, CustomerIsar customer) {
    // True means that nothing is left to do, false that the debt stayed under its old id. An empty
    // id on either side counts as nothing to do.
    if (oldId.isEmpty() || newId.isEmpty()) co_return true;
    auto legacy = _legacy;
    auto move = _db.read([legacy, oldId, newId, customer](Sql&) -> QString {
        try {
            return legacy->write([&]() -> QString {
                const auto debt = legacy->get<IsarClientDebt>(fastHash(oldId));
                // The key is only a hash of the id, so the stored id is compared too, in case
                // another debt has the same hash. A missing debt or a mismatch returns empty text,
                // which counts as success.
                if (!debt || debt->id != oldId) return {};
                // When both ids are equal the check is skipped, because the debt would find
                // itself. The call then only replaces the customer.
                if (newId != oldId) {
                    // Another debt under the new id would be overwritten: nothing moves.
                    const auto taken = legacy->getAll<IsarClientDebt>({fastHash(newId)});
                    // A record that cannot be read also occupies the key, so errors count as
                    // taken. One key was asked for, so `front()` is the answer for it.
                    if (!taken.errors.empty() || taken.objects.front()) {
                        return QStringLiteral("another debt is stored under %1").arg(newId);
                    }
                }
                IsarClientDebt moved = *debt;
                moved.id = newId;
                moved.customer = customer;
                // Removal must come before the put. With equal ids both use the same key, and the
                // other order would delete the record just written.
                legacy->remove<IsarClientDebt>(fastHash(oldId));
                legacy->put(moved);
                return {};
            });
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
    // Holds either the reason for the refusal or the text of an exception; both are logged and
    // answered with false.
    const QString refused = co_await std::move(move);
    if (refused.isEmpty()) co_return true;
    Log::e(QStringLiteral("AppDB: the legacy client debt %1 stayed under its id").arg(oldId), LogError(refused));
    co_return false;
}

QCoro::Task<bool> AppDB::forgetLegacyClientDebts(QSet<QString> ids) {
    // An empty id names no debt. If nothing else was passed, the set is now empty and the call
    // succeeds without touching the store.
    ids.remove(QString());
    if (ids.isEmpty()) co_return true;
    auto legacy = _legacy;
    auto forget = _db.read([legacy, ids](Sql&) -> QString {
        try {
            legacy->write([&] {
                std::vector<qint64> keys;
                for (const auto& id : ids) keys.push_back(fastHash(id));
                // The result lines up with `keys` by position, which the loop below relies on when
                // it pairs `objects[i]` with `keys[i]`.
                const auto found = legacy->getAll<IsarClientDebt>(keys);
                std::vector<qint64> doomed;
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    const auto& debt = found.objects[i];
                    // The stored id has to be among those asked for. A debt that merely shares a
                    // hash with one of them is kept.
                    if (debt && debt->id && ids.contains(*debt->id)) doomed.push_back(keys[i]);
                }
                legacy->deleteAll<IsarClientDebt>(doomed);
            });
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
    const QString failed = co_await std::move(forget);
    if (failed.isEmpty()) co_return true;
    QStringList list = ids.values();
    // A set has no fixed order, so the ids are sorted to give the same log text for the same ids.
    list.sort();
    Log::e(QStringLiteral("AppDB: the legacy client debts %1 stayed in %2").arg(list.join(QStringLiteral(", ")), label()), LogError(failed));
    co_return false;
}

// ---- the diagnostic copy ----

QCoro::Task<> AppDB::copyLegacyStore(QString path) {
    // Not a coroutine itself: it returns the database's task, so the callback holds its own copies
    // of the store and the path.
    auto legacy = _legacy;
    return _db.read([legacy, path](Sql&) {
        // The copy is cleaned as a store of its own in a folder beside the target, then moved to
        // the target; the live file is untouched.
        const QString folder = path + QStringLiteral(".cleaning");
        // Clears what an earlier run with the same target may have left, so that the copy starts
        // in an empty folder.
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder)) {
            throw LegacyStoreError(LegacyStoreError::Kind::io, QStringLiteral("cannot create the folder %1").arg(folder));
        }
        const QString copyFile = QDir(folder).filePath(QString::fromLatin1(LegacyStore::fileName));
        legacy->copyTo(copyFile);
        {
            // The inner block limits the lifetime of this handle, so it is released before the
            // file is renamed below.
            auto copy = LegacyStore::open(folder, collections());
            copy->write([&] {
                // The settings records are keyed by a hash of their name, so the two tokens can be
                // deleted without being read.
                copy->deleteAll<IsarStorage>({fastHash(QString::fromLatin1(LocalStorage::accessTokenKey)),
                                              fastHash(QString::fromLatin1(LocalStorage::refreshTokenKey))});
                rewriteCleaned<IsarUser>(*copy, [](IsarUser& user) { return forgetSecret(user.password); });
                // The payment types' tokens, wherever a payment type is kept.
                rewriteCleaned<IsarCompanyPaymentType>(*copy,
                                                       [](IsarCompanyPaymentType& type) { return forgetSecret(type.token); });
                rewriteCleaned<IsarCashbox>(*copy, [](IsarCashbox& cashbox) {
                    bool changed = false;
                    if (cashbox.paymentTypes) {
                        for (auto& type : *cashbox.paymentTypes) {
                            // `forgetSecret` stands on the left so that it runs for each entry.
                            // With `changed` first, the `||` would stop evaluating after the first
                            // hit, and the token of a second payment type would stay in the copy.
                            if (type.companyPaymentType) changed = forgetSecret(type.companyPaymentType->token) || changed;
                        }
                    }
                    return changed;
                });
                rewriteCleaned<IsarOrder>(*copy, [](IsarOrder& order) {
                    bool changed = false;
                    // Orders hold their own copies of the payment type inside the payments, so
                    // cleaning the payment types and cashboxes does not reach these tokens. An
                    // order without details or payments is left unchanged.
                    if (order.orderDetail && order.orderDetail->orderPayments) {
                        for (auto& payment : *order.orderDetail->orderPayments) {
                            if (payment.companyPaymentType) changed = forgetSecret(payment.companyPaymentType->token) || changed;
                        }
                    }
                    return changed;
                });
            });
            // Runs after the write has ended, so the file is compacted with the removals already
            // in place.
            copy->compact();
        }
        // `QFile::rename` does not overwrite, so an existing file at `path` makes the move fail.
        // The result is kept until the working folder has been removed, and only then is the error
        // thrown.
        const bool moved = QFile::rename(copyFile, path);
        QDir(folder).removeRecursively();
        if (!moved) throw LegacyStoreError(LegacyStoreError::Kind::io, QStringLiteral("cannot move the copy to %1").arg(path));
    });
}

}  // namespace marvo
