#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Inbound synchronisation bookkeeping, one row per resource.
struct SyncMetadataTableData {
    QString resource;
    std::optional<QString> lastSuccessfulWatermarkUtc;
    std::optional<QString> inProgressWatermarkUtc;
    std::optional<QString> lastError;
    std::optional<QDateTime> lastStartedAt;
    std::optional<QDateTime> lastFinishedAt;
    std::optional<QDateTime> lastAttemptAt;
    qint64 consecutiveFailures = 0;
    std::optional<QString> lastSkipReason;
    std::optional<QString> lastPassId;
    std::optional<qint64> lastDurationMs;
};

template <>
struct Fields<SyncMetadataTableData> {
    using T = SyncMetadataTableData;
    static constexpr auto name = "SyncMetadataTableData";
    static constexpr auto fields = entries(
        field("resource", &T::resource),
        field("lastSuccessfulWatermarkUtc", &T::lastSuccessfulWatermarkUtc),
        field("inProgressWatermarkUtc", &T::inProgressWatermarkUtc),
        field("lastError", &T::lastError),
        field("lastStartedAt", &T::lastStartedAt),
        field("lastFinishedAt", &T::lastFinishedAt),
        field("lastAttemptAt", &T::lastAttemptAt),
        field("consecutiveFailures", &T::consecutiveFailures),
        field("lastSkipReason", &T::lastSkipReason),
        field("lastPassId", &T::lastPassId),
        field("lastDurationMs", &T::lastDurationMs)
    );
};
template <>
struct TableOf<SyncMetadataTableData> {
    static constexpr const char* name = "sync_metadata";
    static constexpr auto columns = entries(
        col("resource", &SyncMetadataTableData::resource, PrimaryKey),
        col("last_successful_watermark_utc", &SyncMetadataTableData::lastSuccessfulWatermarkUtc),
        col("in_progress_watermark_utc", &SyncMetadataTableData::inProgressWatermarkUtc),
        col("last_error", &SyncMetadataTableData::lastError),
        col("last_started_at", &SyncMetadataTableData::lastStartedAt),
        col("last_finished_at", &SyncMetadataTableData::lastFinishedAt),
        col("last_attempt_at", &SyncMetadataTableData::lastAttemptAt),
        col("consecutive_failures", &SyncMetadataTableData::consecutiveFailures).defaultsTo("0"),
        col("last_skip_reason", &SyncMetadataTableData::lastSkipReason),
        col("last_pass_id", &SyncMetadataTableData::lastPassId),
        col("last_duration_ms", &SyncMetadataTableData::lastDurationMs)
    );
};
using SyncMetadataTableCompanion = Companion<SyncMetadataTableData>;

// Flags of the synchronisation as a whole: one row, id "default".
struct SyncGlobalStateTableData {
    QString id;
    bool initialSyncCompleted = false;
    std::optional<qint64> serverUtcOffsetSeconds;
    bool legacyCursorsMigrated = false;
    bool legacyRowAdoptionPending = false;
    bool legacyReferencesCopied = false;
    // The labels of the legacy reference books already dealt with, one per line.
    std::optional<QString> legacyReferenceBooksCopied;
};

template <>
struct Fields<SyncGlobalStateTableData> {
    using T = SyncGlobalStateTableData;
    static constexpr auto name = "SyncGlobalStateTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("initialSyncCompleted", &T::initialSyncCompleted),
        field("serverUtcOffsetSeconds", &T::serverUtcOffsetSeconds),
        field("legacyCursorsMigrated", &T::legacyCursorsMigrated),
        field("legacyRowAdoptionPending", &T::legacyRowAdoptionPending),
        field("legacyReferencesCopied", &T::legacyReferencesCopied),
        field("legacyReferenceBooksCopied", &T::legacyReferenceBooksCopied)
    );
};
template <>
struct TableOf<SyncGlobalStateTableData> {
    static constexpr const char* name = "sync_global_state";
    static constexpr auto columns = entries(
        col("id", &SyncGlobalStateTableData::id, PrimaryKey),
        col("initial_sync_completed", &SyncGlobalStateTableData::initialSyncCompleted).defaultsTo("0"),
        col("server_utc_offset_seconds", &SyncGlobalStateTableData::serverUtcOffsetSeconds),
        col("legacy_cursors_migrated", &SyncGlobalStateTableData::legacyCursorsMigrated).defaultsTo("0"),
        col("legacy_row_adoption_pending", &SyncGlobalStateTableData::legacyRowAdoptionPending).defaultsTo("0"),
        col("legacy_references_copied", &SyncGlobalStateTableData::legacyReferencesCopied).defaultsTo("0"),
        col("legacy_reference_books_copied", &SyncGlobalStateTableData::legacyReferenceBooksCopied)
    );
};
using SyncGlobalStateTableCompanion = Companion<SyncGlobalStateTableData>;

}  // namespace marvo
