#pragma once

#include "core/debugging/database_snapshot_exporter.h"

namespace marvo {

class MarvoSqliteDatabase;

// The diagnostic archive's database part taken by the open database itself ("VACUUM INTO" on its
// own connection), so the copy sees every committed write.
class MarvoDatabaseSnapshotExporter final : public DatabaseSnapshotExporter {
public:
    explicit MarvoDatabaseSnapshotExporter(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<> exportSnapshot(QString path) override;

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
