/*
 * Maps a quick-sale favourite between a C++ row and the company_bookmarks table. The struct holds
 * the values, Fields pairs its members with their C++ names and TableOf pairs them with SQL
 * columns, so a new member has to be added in three places. The sync state lives in the same row
 * as the data it describes.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database_sqlite/models/bookmark_op.h"
#include "core/database_sqlite/models/bookmark_sync.h"
#include "core/database_sqlite/table.h"

namespace marvo {

// A quick-sale favourite with the change that still has to reach the server. `company_id`
// references nothing: deleting the company row leaves the favourites. A favourite is keyed by its
// local id within its company: two companies' favourites never share a row.
struct CompanyBookmarkTableData {
    QString localId;
    QString companyId;
    // The entity is outside the key, so the table accepts the same entity twice in one company
    // under two local ids.
    QString entityType;
    QString entityId;
    qint64 bookmarkPosition = 0;
    // Because identity rests on the local id, this can be filled in later without changing which
    // row it is.
    std::optional<QString> serverId;
    std::optional<QString> cachedEntityName;
    std::optional<QString> entityImage;
    // A newly built row starts as success with nothing pending, so a local change has to set both
    // members. These initialisers exist only in the struct: the column list declares no SQL
    // default.
    BookmarkSync syncStatus = BookmarkSync::success;
    BookmarkOp pendingOp = BookmarkOp::none;
    QDateTime updatedAt;
    QDateTime serverUpdatedAt;
};

template <>
struct Fields<CompanyBookmarkTableData> {
    using T = CompanyBookmarkTableData;
    static constexpr auto name = "CompanyBookmarkTableData";
    static constexpr auto fields = entries(
        field("localId", &T::localId),
        field("companyId", &T::companyId),
        field("entityType", &T::entityType),
        field("entityId", &T::entityId),
        field("bookmarkPosition", &T::bookmarkPosition),
        field("serverId", &T::serverId),
        field("cachedEntityName", &T::cachedEntityName),
        field("entityImage", &T::entityImage),
        field("syncStatus", &T::syncStatus),
        field("pendingOp", &T::pendingOp),
        field("updatedAt", &T::updatedAt),
        field("serverUpdatedAt", &T::serverUpdatedAt)
    );
};
template <>
struct TableOf<CompanyBookmarkTableData> {
    using R = CompanyBookmarkTableData;
    static constexpr const char* name = "company_bookmarks";
    // cachedEntityName is stored as entity_name, the one column here that is not the snake_case
    // form of its member.
    static constexpr auto columns = entries(
        col("local_id", &R::localId, PrimaryKey),
        col("company_id", &R::companyId, PrimaryKey),
        col("entity_type", &R::entityType),
        col("entity_id", &R::entityId),
        col("bookmark_position", &R::bookmarkPosition),
        col("server_id", &R::serverId),
        col("entity_name", &R::cachedEntityName),
        col("entity_image", &R::entityImage),
        col("sync_status", &R::syncStatus),
        col("pending_op", &R::pendingOp),
        col("updated_at", &R::updatedAt),
        col("server_updated_at", &R::serverUpdatedAt)
    );
};
using CompanyBookmarkTableCompanion = Companion<CompanyBookmarkTableData>;

}  // namespace marvo
