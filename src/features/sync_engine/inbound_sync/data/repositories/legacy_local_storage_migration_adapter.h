#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

class LegacySyncState;
class SyncMetadataDao;
class SyncMetadataRepository;

// Moves the synchronisation bookkeeping that earlier releases kept in the settings into the
// cursor tables, once per database. The done flag is written last, so a migration that fails
// part-way runs again at the next start and keeps the cursors that already got a watermark.
class LegacyLocalStorageMigrationAdapter {
public:
    LegacyLocalStorageMigrationAdapter(SyncMetadataDao& dao, SyncMetadataRepository& cursors,
                                       const LegacySyncState& legacy)
        : _dao(dao), _cursors(cursors), _legacy(legacy) {}

    // Errors of the store reach the caller.
    QCoro::Task<> migrate();

    // "yyyy-MM-dd HH:mm:ss" as local time, else ISO 8601; converted to UTC. Nothing when neither fits.
    static std::optional<QDateTime> parseLegacyDate(const QString& text);

private:
    QCoro::Task<std::optional<QDateTime>> moveCursor(SyncResource resource, std::optional<QString> text);
    QCoro::Task<> seedBootstrap(SyncResource resource, std::optional<QDateTime> watermark);

    SyncMetadataDao& _dao;
    SyncMetadataRepository& _cursors;
    const LegacySyncState& _legacy;
};

}  // namespace marvo
