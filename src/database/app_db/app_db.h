#pragma once

// The application database facade: the legacy object store of earlier releases beside the SQLite
// database. It opens the legacy store, climbs the migration ladder ("dbVersion") at start-up and
// hands the diagnostic export a copy of the legacy file without secrets.
//
// Every call into the legacy store runs on the database worker (as a job of MarvoSqliteDatabase),
// so legacy reads and SQLite writes never run at the same time and a legacy read may sit inside a
// database write body. A record that cannot be decoded is skipped and logged (collection, key,
// error; never its content) wherever a whole collection is read.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/cancellation.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "core/database_sqlite/models/outbound_operation_record.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/services/logging/log.h"
#include "core/services/session/local_data_wiper.h"
#include "database/app_db/legacy_backlog.h"
#include "database/legacy/legacy_store.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
class Sql;

// How log texts name the legacy store.
inline constexpr const char* legacyStoreLabel = "the legacy store";

// One warning per record that cannot be decoded: collection, key and error, never its content.
template <LegacyCollectionType T>
void logUnreadableLegacyRecords(const std::vector<LegacyReadError>& errors) {
    for (const auto& e : errors) {
        Log::w(QStringLiteral("AppDB: the %1 record with key %2 in %3 cannot be read and is skipped")
                   .arg(QLatin1String(legacyType<T>().name))
                   .arg(e.key)
                   .arg(QLatin1String(legacyStoreLabel)),
               LogError(e.message));
    }
}

// Every record of one collection; undecodable ones are logged and left out. Runs where the
// store may be used (the database worker).
template <LegacyCollectionType T>
std::vector<T> readLegacyCollection(LegacyStore& store) {
    auto page = store.findAll<T>();
    logUnreadableLegacyRecords<T>(page.errors);
    std::vector<T> out;
    out.reserve(page.objects.size());
    for (auto& [key, object] : page.objects) out.push_back(std::move(object));
    return out;
}

class AppDB {
public:
    static constexpr qint64 topVersion = 8;

    // The 24 legacy collections in the order the store is opened with them.
    [[nodiscard]] static std::vector<const LegacyTypeInfo*> collections();

    // Opens "marvo_db.isar" in `directory` (created when missing). A file this build cannot use
    // (not a store, damaged, of a newer container version) is moved aside under a new name and
    // kept, reported through `reportUnusable`, and an empty store is opened in its place. A
    // folder that cannot be made, or a second failure, is raised.
    static std::shared_ptr<LegacyStore> getInstance(const QString& directory,
                                                    const std::function<void(std::exception_ptr)>& reportUnusable = {});

    AppDB(std::shared_ptr<LegacyStore> legacy, MarvoSqliteDatabase& db, LocalStorage& settings);

    [[nodiscard]] LegacyStore& legacyStore() const { return *_legacy; }

    // Called with the name of each point a start can be cut at ("rung <n> done": a rung's work is
    // stored, its version not yet; "queue moved"; and, on the database worker, "between copy
    // pages", "inside the adoption" and "inside the legacy deletion"); tests stop the process there.
    std::function<void(const QString& point)> checkpoint;

    // The ladder from the stored "dbVersion" up to 8, one rung at a time, each rung storing its
    // version only after its work succeeded, then the legacy queue move (with the adoption of the
    // legacy rows the queue names when the database asks for it). Fails with the first failing step.
    // `stop` (the program closing) ends it between two steps with CancelledException: what the
    // steps before stored stays, and the next start goes on from there.
    QCoro::Task<> performMigrationDB(CancellationToken stop = {});
    // True from the start of performMigrationDB until it completed; stays true after a failure.
    [[nodiscard]] bool migrationUnfinished() const { return _migrationUnfinished; }

    // The favourites of one company: SQLite first (a failure ends here, the legacy store
    // untouched), then in one legacy write the company's legacy bookmarks replaced; a failure of
    // that is logged and the call still succeeds (SQLite keeps the new ones).
    QCoro::Task<> replaceCompanyBookmarks(QString companyId, std::vector<CompanyBookmarkSnapshot> bookmarks);
    [[nodiscard]] static legacy::IsarCompanyBookmark bookmarkToIsar(const CompanyBookmarkSnapshot& bookmark);

    // Moves the legacy client debt `oldId` to `newId` with `customer` as its debtor, every other
    // field kept. True when done or when there is nothing to move (an empty id, no such debt).
    // False, with nothing changed and an error logged, when it fails or when another debt is
    // already stored under the new id (it would be overwritten).
    QCoro::Task<bool> changeLegacyClientDebtId(QString oldId, QString newId, legacy::CustomerIsar customer);
    // Deletes the legacy client debts of these ids (in one legacy write); false, nothing deleted
    // and an error logged when that fails.
    QCoro::Task<bool> forgetLegacyClientDebts(QSet<QString> ids);

    // The diagnostic export's copy of the legacy file at `path`: a consistent copy without the
    // session tokens and without user passwords, their bytes gone from the file.
    QCoro::Task<> copyLegacyStore(QString path);

    // The legacy work SQLite does not hold yet: unresolved legacy queue operations whose key the
    // SQLite queue lacks with the rows they name, and unsent legacy orders, customers and
    // products (with `excludeHeldRows`, only those SQLite has no row of). Store errors reach the
    // caller; undecodable records are logged and left out.
    QCoro::Task<LegacyBacklog> legacyBacklog(bool excludeHeldRows = true);
    // The company's legacy orders with an unsent status, and its unsent legacy customers.
    QCoro::Task<std::vector<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId);
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId);
    // Settles the unsent statuses of these legacy orders (customers) to "SUCCESS" in one legacy
    // write; rows with nothing unsent are not rewritten.
    QCoro::Task<> markLegacyOrdersQueued(QSet<QString> orderIds);
    QCoro::Task<> markLegacyCustomersQueued(QSet<QString> customerIds);

    // Empties both stores at the end of a session. `keepUnresolved` keeps, in both, every row
    // that unsent outbound work still needs and the orders not yet paid (drafts, parked
    // baskets) with their customers; favourites not yet synchronised and the settings the
    // settings store keeps survive either policy. When the rows to keep cannot be found nothing
    // is touched and the error is raised; otherwise every step runs and the first failure (of the
    // legacy write or of a SQLite step, each logged) is raised at the end.
    QCoro::Task<> clear(OutboundRetentionPolicy policy);

    // The mappers of the ladder's rungs (pure).
    [[nodiscard]] static std::optional<ApplicationTableData> applicationFromIsar(const legacy::IsarApplication& app);
    [[nodiscard]] static std::optional<CompanyTableData> companyFromIsar(const legacy::IsarCompany& company);
    // Throw StoreStateError when the record has no id or no company (or shop) id anywhere.
    [[nodiscard]] static ShopSnapshot shopFromIsar(const legacy::IsarShop& shop, const QString& fallbackCompanyId);
    [[nodiscard]] static CashboxSnapshot cashboxFromIsar(const legacy::IsarCashbox& cashbox, const QString& fallbackCompanyId);

private:
    // Returns whether the climb may go on (false: a rung this build cannot run yet).
    QCoro::Task<bool> runRung(qint64 from);
    QCoro::Task<> climbLadder(qint64 v, CancellationToken stop);
    QCoro::Task<> migrateV1ToV2();
    QCoro::Task<> migrateV2ToV3();
    QCoro::Task<> migrateV3ToV4();
    QCoro::Task<> migrateV4ToV5();
    QCoro::Task<> migrateV5ToV6();
    QCoro::Task<> migrateV6ToV7();
    QCoro::Task<> migrateV7ToV8();
    // Runs inside the queue move's transaction with the queue records SQLite did not hold yet.
    using QueueCompanion = std::function<void(Sql& sql, const std::vector<OutboundOperationRecord>& fresh)>;
    // Moves the legacy outbound queue into SQLite (one SQLite transaction, with `alongside` in it),
    // then deletes the moved entries from the legacy store and marks their orders and customers
    // queued (one legacy write; its failure is logged and the next start moves them again,
    // skipping what SQLite holds).
    QCoro::Task<> moveLegacyQueue(QueueCompanion alongside = {});

    // The rows the unresolved SQLite queue names, following operation dependencies level by level
    // whatever the status of the operations waited for.
    QCoro::Task<LegacyRowsNamed> rowsNamedByUnresolvedQueue();
    // Unsent legacy orders (customers) that SQLite holds and no queue operation references.
    QCoro::Task<QSet<QString>> unqueuedLegacyOrderIds();
    QCoro::Task<QSet<QString>> unqueuedLegacyCustomerIds();
    // What a `keepUnresolved` wipe keeps.
    QCoro::Task<LegacyRowsNamed> unresolvedGraph();
    // None for `keep`: what to keep is unknown, so the rows unsent work may need (products, orders,
    // customers, goods receipts, the queue) all stay and only the rest is cleared.
    QCoro::Task<> clearLegacyExcept(std::optional<LegacyRowsNamed> keep);
    QCoro::Task<> clearSqliteExcept(std::optional<LegacyRowsNamed> keep, std::exception_ptr* first);

    std::shared_ptr<LegacyStore> _legacy;
    MarvoSqliteDatabase& _db;
    LocalStorage& _settings;
    bool _migrationUnfinished = false;
};

}  // namespace marvo
