#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "features/sync_engine/inbound_sync/domain/entities/date_time_value_ops.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"
#include "shared/domain/record.h"

namespace marvo {

// Why a resource was kept out of a pass.
enum class SyncSkipReason { noPermission, prerequisiteMissing, alreadySatisfied };
template <>
struct EnumDescription<SyncSkipReason> {
    static constexpr auto name = "SyncSkipReason";
    static constexpr std::array values{std::pair{SyncSkipReason::noPermission, "noPermission"},
                                       std::pair{SyncSkipReason::prerequisiteMissing, "prerequisiteMissing"},
                                       std::pair{SyncSkipReason::alreadySatisfied, "alreadySatisfied"}};
};

// The bookkeeping of one resource: how far it got and how its last runs went. Changing one is
// copy, then assign; the successful watermark is only ever cleared through
// withoutSuccessfulWatermark().
struct InboundSyncCursor {
    SyncResource resource = SyncResource::serverUtcTime;
    std::optional<QDateTime> lastSuccessfulWatermarkUtc;
    std::optional<QDateTime> inProgressWatermarkUtc;  // set while a run is in flight
    std::optional<QString> lastError;
    std::optional<QDateTime> lastStartedAt;
    std::optional<QDateTime> lastFinishedAt;  // end of the last successful run
    std::optional<QDateTime> lastAttemptAt;
    qint64 consecutiveFailures = 0;
    std::optional<SyncSkipReason> lastSkipReason;
    std::optional<QString> lastPassId;
    std::optional<qint64> lastDurationMs;

    static InboundSyncCursor empty(SyncResource resource) {
        InboundSyncCursor c;
        c.resource = resource;
        return c;
    }
    [[nodiscard]] InboundSyncCursor withoutSuccessfulWatermark() const {
        InboundSyncCursor c = *this;
        c.lastSuccessfulWatermarkUtc.reset();
        return c;
    }
};
template <>
struct Fields<InboundSyncCursor> {
    using T = InboundSyncCursor;
    static constexpr auto name = "InboundSyncCursor";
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

}  // namespace marvo
