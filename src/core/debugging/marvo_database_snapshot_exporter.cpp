/*
 * Forwards the export to the open database and completes when that has finished.
 */
#include "core/debugging/marvo_database_snapshot_exporter.h"

#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

QCoro::Task<> MarvoDatabaseSnapshotExporter::exportSnapshot(QString path) { co_await _db.exportSnapshot(path); }

}  // namespace marvo
