/*
 * Describes one favourite by what it points to, where it stands in the list and what still has to
 * be sent to the server.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database_sqlite/models/bookmark_op.h"
#include "core/database_sqlite/models/bookmark_sync.h"

namespace marvo {

// One quick-sale favourite with its pending change and delivery state.
struct CompanyBookmarkSnapshot {
    QString localId;
    QString companyId;
    QString entityType;
    QString entityId;
    qint64 position = 0;
    std::optional<QString> serverId;
    std::optional<QString> entityName;
    std::optional<QString> entityImage;
    // A fresh value starts as success with no pending operation, that is, with nothing left to
    // deliver.
    BookmarkSync syncStatus = BookmarkSync::success;
    BookmarkOp pendingOp = BookmarkOp::none;
    QDateTime updatedAt;
    QDateTime serverUpdatedAt;
    bool operator==(const CompanyBookmarkSnapshot&) const = default;
};

}  // namespace marvo
