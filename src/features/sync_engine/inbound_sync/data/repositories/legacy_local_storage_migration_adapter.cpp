/*
 * Carries old sync positions into the cursor store, so that synchronisation continues from them
 * instead of starting over. migrate() moves the four delta cursors first, then uses the resulting
 * watermarks to seed the matching bootstraps, and finally sets the done flag. A watermark already
 * in the store wins over the legacy value at each step, which makes a repeated run harmless to
 * newer progress.
 */
#include "features/sync_engine/inbound_sync/data/repositories/legacy_local_storage_migration_adapter.h"

#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/local_source/legacy_sync_state.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_metadata_repository.h"

namespace marvo {

// Text without a zone is read as local time: "2024-03-01 12:00:00" on a machine at UTC+2 becomes
// 10:00 UTC. ISO text with a "Z" keeps its instant.
std::optional<QDateTime> LegacyLocalStorageMigrationAdapter::parseLegacyDate(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed.toUTC();
}

// Returns the watermark in force afterwards, which may be the stored one rather than the parsed
// one. Missing, empty or unreadable text gives nothing and writes nothing.
QCoro::Task<std::optional<QDateTime>> LegacyLocalStorageMigrationAdapter::moveCursor(SyncResource resource,
                                                                                     std::optional<QString> text) {
    if (!text || text->isEmpty()) co_return std::nullopt;
    const std::optional<QDateTime> parsed = parseLegacyDate(*text);
    if (!parsed) {
        Log::e(QStringLiteral("LegacyLocalStorageMigrationAdapter: cannot parse \"%1\" for %2")
                   .arg(*text, QString::fromLatin1(enumName(resource))));
        co_return std::nullopt;
    }
    auto load = _cursors.read(resource);
    // The whole cursor is read before it is changed, because write() stores all of its fields and
    // a fresh cursor would wipe the rest.
    InboundSyncCursor cursor = co_await load;
    if (cursor.lastSuccessfulWatermarkUtc) co_return cursor.lastSuccessfulWatermarkUtc;
    cursor.lastSuccessfulWatermarkUtc = parsed;
    auto store = _cursors.write(cursor);
    co_await store;
    co_return parsed;
}

// Gives a bootstrap the watermark of its delta. Without one the bootstrap's cursor stays
// untouched.
QCoro::Task<> LegacyLocalStorageMigrationAdapter::seedBootstrap(SyncResource resource,
                                                                std::optional<QDateTime> watermark) {
    if (!watermark) co_return;
    auto load = _cursors.read(resource);
    InboundSyncCursor cursor = co_await load;
    if (cursor.lastSuccessfulWatermarkUtc) co_return;
    cursor.lastSuccessfulWatermarkUtc = watermark;
    auto store = _cursors.write(cursor);
    co_await store;
}

QCoro::Task<> LegacyLocalStorageMigrationAdapter::migrate() {
    auto loadGlobal = _dao.readGlobalState();
    const auto global = co_await loadGlobal;
    // A missing global row counts as not migrated.
    if (global && global->legacyCursorsMigrated) co_return;

    const LegacyCursorSnapshot legacy = _legacy.readCursors();
    auto products = moveCursor(SyncResource::productsDelta, legacy.lastUpdateDateProduct);
    const auto productMark = co_await products;
    auto orders = moveCursor(SyncResource::ordersDelta, legacy.lastUpdateDateOrder);
    const auto orderMark = co_await orders;
    auto customers = moveCursor(SyncResource::customersDelta, legacy.lastUpdateDateCustomer);
    const auto customerMark = co_await customers;
    auto debts = moveCursor(SyncResource::clientDebts, legacy.lastUpdateClientDebts);
    // The result is dropped because debts have no bootstrap to seed.
    co_await debts;

    // Seeding happens only if the old state says the first download was done; otherwise the
    // bootstraps keep their cursors and the completed flag is not written here.
    if (legacy.initialDownload) {
        auto p = seedBootstrap(SyncResource::productsBootstrap, productMark);
        co_await p;
        auto o = seedBootstrap(SyncResource::ordersBootstrap, orderMark);
        co_await o;
        auto c = seedBootstrap(SyncResource::customersBootstrap, customerMark);
        co_await c;
        auto done = _cursors.writeInitialSyncCompleted();
        co_await done;
    }
    if (legacy.serverUtcTimeDifference) {
        auto offset = _cursors.writeServerUtcOffsetSeconds(*legacy.serverUtcTimeDifference);
        co_await offset;
    }
    // Unreadable dates do not stop the run, so the flag is set after them too and those texts are
    // not tried again.
    auto migrated = _dao.writeLegacyCursorsMigrated();
    co_await migrated;
    Log::i(QStringLiteral("LegacyLocalStorageMigrationAdapter: legacy sync cursors migrated into sync_metadata"));
}

}  // namespace marvo
