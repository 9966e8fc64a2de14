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

}  // namespace marvo
