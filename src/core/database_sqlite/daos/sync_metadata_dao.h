#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/tables/sync_metadata_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The only reader and writer of sync_metadata and sync_global_state.
class SyncMetadataDao {
public:
    explicit SyncMetadataDao(MarvoSqliteDatabase& db) : _db(db) {}

    // The eight resources whose cursors belong to the SQLite stores, kept under "sqlite." + name.
    [[nodiscard]] static const QSet<QString>& sqliteOwnedResources();
    [[nodiscard]] static QString keyOf(const QString& resource);
    [[nodiscard]] static std::optional<QString> resourceOfKey(const QString& key);

    QCoro::Task<std::optional<SyncMetadataTableData>> read(QString key);
    QCoro::Task<std::vector<SyncMetadataTableData>> readAll();
    QCoro::Task<> upsert(SyncMetadataTableCompanion row);
    QCoro::Task<> resetStaleLocks(QDateTime before);
    QCoro::Task<> seedOwnCursors(QSet<QString> resources);
    QCoro::Task<> clear();
    QCoro::Task<> clearForLogout();

    QCoro::Task<std::optional<SyncGlobalStateTableData>> readGlobalState();
    QCoro::Task<> writeInitialSyncCompleted();
    QCoro::Task<> writeServerUtcOffsetSeconds(qint64 seconds);
    QCoro::Task<> writeLegacyCursorsMigrated();
    QCoro::Task<> writeLegacyRowAdoptionPending(bool value);
    QCoro::Task<> writeLegacyReferencesCopied(bool value);
    QCoro::Task<bool> readLegacyRowAdoptionPending();
    QCoro::Task<bool> readLegacyReferencesCopied();

    // Synchronous forms for use inside another transaction (schema creation and upgrade).
    static void writeLegacyRowAdoptionPending(Sql& sql, bool value);
    static void writeLegacyReferencesCopied(Sql& sql, bool value);
    // The legacy reference books already dealt with (each copied once, or found filled already).
    [[nodiscard]] static QSet<QString> readLegacyReferenceBooksCopied(Sql& sql);
    static void writeLegacyReferenceBooksCopied(Sql& sql, const QSet<QString>& labels);
    static void resetStaleLocks(Sql& sql, const QDateTime& before);
    static void seedOwnCursors(Sql& sql, const QSet<QString>& resources);
    static void clearForLogout(Sql& sql);
    static std::optional<SyncGlobalStateTableData> readGlobalState(Sql& sql);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
