/*
 * Translates between sync cursors and rows of the metadata table, and passes the global sync state
 * through to the dao. Reads go from key to row to cursor, writes the other way, with enums stored
 * by name and watermarks as UTC text. Errors of the dao are not caught here and reach the awaiting
 * caller.
 */
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"

#include "core/async/clock.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "features/sync_engine/inbound_sync/data/datasources/sync_timestamp_parser.h"

namespace marvo {

namespace {

// Converts to UTC before formatting, since the "Z" is appended as plain text and would otherwise
// label a local time as UTC. 12:00 at UTC+2 is written as 10:00:00.000Z.
std::optional<QString> watermarkText(const std::optional<QDateTime>& t) {
    if (!t) return std::nullopt;
    return t->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

}  // namespace

// The key is built from the enumerator's name, so renaming one detaches the rows already stored
// under the old name.
QString SyncMetadataRepositoryImpl::keyOf(SyncResource resource) {
    return SyncMetadataDao::keyOf(QString::fromLatin1(enumName(resource)));
}

// Copies each cursor field, including the unset ones. A field added to the cursor must be added
// here and in fromRow(), or it is lost on the round trip.
SyncMetadataTableData SyncMetadataRepositoryImpl::toRow(const InboundSyncCursor& c) {
    SyncMetadataTableData row;
    row.resource = keyOf(c.resource);
    row.lastSuccessfulWatermarkUtc = watermarkText(c.lastSuccessfulWatermarkUtc);
    row.inProgressWatermarkUtc = watermarkText(c.inProgressWatermarkUtc);
    row.lastError = c.lastError;
    row.lastStartedAt = c.lastStartedAt;
    row.lastFinishedAt = c.lastFinishedAt;
    row.lastAttemptAt = c.lastAttemptAt;
    row.consecutiveFailures = c.consecutiveFailures;
    if (c.lastSkipReason) row.lastSkipReason = QString::fromLatin1(enumName(*c.lastSkipReason));
    row.lastPassId = c.lastPassId;
    row.lastDurationMs = c.lastDurationMs;
    return row;
}

InboundSyncCursor SyncMetadataRepositoryImpl::fromRow(SyncResource resource, const SyncMetadataTableData& row) {
    InboundSyncCursor c = InboundSyncCursor::empty(resource);
    c.lastSuccessfulWatermarkUtc = SyncTimestampParser::parseUtc(row.lastSuccessfulWatermarkUtc);
    c.inProgressWatermarkUtc = SyncTimestampParser::parseUtc(row.inProgressWatermarkUtc);
    c.lastError = row.lastError;
    c.lastStartedAt = row.lastStartedAt;
    c.lastFinishedAt = row.lastFinishedAt;
    c.lastAttemptAt = row.lastAttemptAt;
    c.consecutiveFailures = row.consecutiveFailures;
    // A name that matches no enumerator leaves the reason unset.
    if (row.lastSkipReason) c.lastSkipReason = enumFromName<SyncSkipReason>(*row.lastSkipReason);
    c.lastPassId = row.lastPassId;
    c.lastDurationMs = row.lastDurationMs;
    return c;
}

QCoro::Task<InboundSyncCursor> SyncMetadataRepositoryImpl::read(SyncResource resource) {
    auto load = _dao.read(keyOf(resource));
    const std::optional<SyncMetadataTableData> row = co_await load;
    // A resource without a row reads as an empty cursor, so callers need no separate case for a
    // first run.
    if (!row) co_return InboundSyncCursor::empty(resource);
    co_return fromRow(resource, *row);
}

// Stores the cursor as a whole. To change one field, read the cursor first, change it and write it
// back.
QCoro::Task<> SyncMetadataRepositoryImpl::write(InboundSyncCursor cursor) {
    auto store = _dao.upsert(SyncMetadataTableCompanion::of(toRow(cursor)));
    co_await store;
}

// Unlike read(), this gives no entry for a resource without a row, so callers must expect gaps in
// the map.
QCoro::Task<std::map<SyncResource, InboundSyncCursor>> SyncMetadataRepositoryImpl::readAll() {
    auto load = _dao.readAll();
    const std::vector<SyncMetadataTableData> rows = co_await load;
    std::map<SyncResource, InboundSyncCursor> out;
    for (const auto& row : rows) {
        // Rows whose key or name is not recognised are skipped, so one of them does not fail the
        // whole read.
        const std::optional<QString> name = SyncMetadataDao::resourceOfKey(row.resource);
        if (!name) continue;
        const std::optional<SyncResource> resource = enumFromName<SyncResource>(*name);
        if (!resource) continue;
        out.insert_or_assign(*resource, fromRow(*resource, row));
    }
    co_return out;
}

QCoro::Task<bool> SyncMetadataRepositoryImpl::readInitialSyncCompleted() {
    auto load = _dao.readGlobalState();
    const auto global = co_await load;
    // No global row means the initial sync is not completed.
    co_return global && global->initialSyncCompleted;
}

QCoro::Task<> SyncMetadataRepositoryImpl::writeInitialSyncCompleted() {
    auto store = _dao.writeInitialSyncCompleted();
    co_await store;
}

QCoro::Task<std::optional<qint64>> SyncMetadataRepositoryImpl::readServerUtcOffsetSeconds() {
    auto load = _dao.readGlobalState();
    const auto global = co_await load;
    // Nothing is returned both when the row is missing and when it holds no offset; callers cannot
    // tell these apart.
    if (!global) co_return std::nullopt;
    co_return global->serverUtcOffsetSeconds;
}

QCoro::Task<> SyncMetadataRepositoryImpl::writeServerUtcOffsetSeconds(qint64 seconds) {
    auto store = _dao.writeServerUtcOffsetSeconds(seconds);
    co_await store;
}

QCoro::Task<> SyncMetadataRepositoryImpl::resetStaleLocks(std::chrono::seconds limit) {
    // The limit becomes a cutoff instant: 900 s at 12:00 gives 11:45.
    auto reset = _dao.resetStaleLocks(_clock.nowUtc().addSecs(-limit.count()));
    co_await reset;
}

QCoro::Task<> SyncMetadataRepositoryImpl::clear() {
    auto clearing = _dao.clearForLogout();
    co_await clearing;
}

}  // namespace marvo
