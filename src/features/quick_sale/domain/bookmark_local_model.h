#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/models/bookmark_op.h"
#include "core/database_sqlite/models/bookmark_sync.h"

namespace marvo {

// One favourite row with its pending server operation: the rows are the favourites' outbox.
struct BookmarkLocalModel {
    QString localId;
    QString entityType;  // "product", "category"; "folder" rows from the server are kept, never shown
    QString entityId;
    qint64 position = 0;
    std::optional<QString> serverId;
    std::optional<QString> entityName;
    std::optional<QString> entityImage;
    BookmarkSync syncStatus = BookmarkSync::success;
    BookmarkOp pendingOp = BookmarkOp::none;
    qint64 updatedAtMs = 0;        // last local change; orders the outbox
    qint64 serverUpdatedAtMs = 0;  // the server's "updated_at" as last seen; 0 unknown
    bool operator==(const BookmarkLocalModel&) const = default;

    [[nodiscard]] QString key() const { return entityType + QLatin1Char(':') + entityId; }
};

}  // namespace marvo
