#include "core/database_sqlite/unsynced_write.h"

#include <QString>

#include "core/database_sqlite/sql.h"
#include "core/services/logging/log.h"

#include <utility>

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

UnsyncedCommits::UnsyncedCommits(Sql& sql) : _sql(&sql) { setCommitSynced(sql, false); }

UnsyncedCommits::~UnsyncedCommits() {
    try {
        end();
    } catch (...) {
        Log::e(QStringLiteral("UnsyncedCommits: putting synced commits back failed"), std::current_exception());
    }
}

void UnsyncedCommits::end() {
    if (!_sql) return;
    Sql& sql = *std::exchange(_sql, nullptr);
    setCommitSynced(sql, true);
}

}  // namespace marvo
