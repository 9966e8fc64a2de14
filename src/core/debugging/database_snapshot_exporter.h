#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace marvo {

// Writes a consistent copy of the open database to a file ("VACUUM INTO").
class DatabaseSnapshotExporter {
public:
    virtual ~DatabaseSnapshotExporter() = default;
    virtual QCoro::Task<> exportSnapshot(QString path) = 0;
};

// Until the database object offers its own snapshot, this one opens the database file read-only
// on a pool thread and copies it there; SQLite's locking keeps the copy consistent with the
// writer of the open database.
class SqliteFileSnapshotExporter final : public DatabaseSnapshotExporter {
public:
    explicit SqliteFileSnapshotExporter(QString databasePath) : _databasePath(std::move(databasePath)) {}
    QCoro::Task<> exportSnapshot(QString path) override;

private:
    QString _databasePath;
};

}  // namespace marvo
