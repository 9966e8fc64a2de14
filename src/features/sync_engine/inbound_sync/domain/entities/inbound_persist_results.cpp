/*
 * Builds the row keys that expose a moving result during paging, and the texts that describe
 * persist results.
 */
#include "features/sync_engine/inbound_sync/domain/entities/inbound_persist_results.h"

#include <QHash>

namespace marvo {

namespace {
QString timeText(const std::optional<QDateTime>& t) {
    return t ? t->toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("null");
}
}  // namespace

// Equal ids must give equal keys across pages, or DeltaResourceRunner would miss a row met twice.
// Two different ids that share a key look like a move, which costs another paging but loses no
// row.
quint64 rowKey(const QString& id) {
    // A fixed seed: keys of one run are compared with each other only, never stored.
    return static_cast<quint64>(qHash(id, std::size_t{0x9e3779b97f4a7c15ULL}));
}

QString PagePersistResult::toString() const {
    // Leaves out total, serverTime and rowKeys, so unequal results can print the same.
    return QStringLiteral("PagePersistResult(fetched: %1, persisted: %2, removed: %3, latestUpdatedAt: %4)")
        .arg(fetched)
        .arg(persisted)
        .arg(removed)
        .arg(timeText(latestUpdatedAt));
}

QString BootstrapPersistResult::toString() const {
    return QStringLiteral("BootstrapPersistResult(persisted: %1, snapshotAt: %2)").arg(persisted).arg(timeText(snapshotAt));
}

QString ReconcilePersistResult::toString() const {
    return QStringLiteral("ReconcilePersistResult(checked: %1, flagged: %2, failedChunks: %3)")
        .arg(checked)
        .arg(flagged)
        .arg(failedChunks);
}

QString SnapshotPersistResult::toString() const {
    return QStringLiteral("SnapshotPersistResult(persisted: %1, removed: %2)").arg(persisted).arg(removed);
}

}  // namespace marvo
