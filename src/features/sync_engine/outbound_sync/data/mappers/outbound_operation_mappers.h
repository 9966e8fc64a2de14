#pragma once

#include <QDateTime>

#include <optional>

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

// Stored record to domain operation. A record without a status (an entry imported from the legacy
// queue with a status this program does not know) is no operation: null, and every list drops it.
// A stored dependency that cannot be a domain dependency throws OutboundFormatError.
struct StoredOutboundOperationMapper {
    static std::optional<OutboundOperation> toDomain(const OutboundOperationRecord& record);
};

struct OutboundOperationRecordMapper {
    static OutboundOperationRecord toRecord(const OutboundOperation& operation);
};

// UTC milliseconds since the epoch, rounded towards negative infinity.
[[nodiscard]] qint64 outboundTimeToMs(const QDateTime& time);
[[nodiscard]] QDateTime outboundTimeFromMs(qint64 ms);

}  // namespace marvo
