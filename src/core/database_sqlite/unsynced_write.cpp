#include "core/database_sqlite/unsynced_write.h"

#include <QString>

#include "core/database_sqlite/sql.h"

namespace marvo {

void setCommitSynced(Sql& sql, bool synced) {
    if (synced) {
        sql.execScript(QStringLiteral("pragma synchronous = FULL;"));
        return;
    }
    const auto mode = sql.scalar(QStringLiteral("pragma journal_mode"));
    const auto* name = mode ? std::get_if<QString>(&*mode) : nullptr;
    if (name && name->compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        sql.execScript(QStringLiteral("pragma synchronous = NORMAL;"));
}

}  // namespace marvo
