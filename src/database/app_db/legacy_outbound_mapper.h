#pragma once

// The queue entries of earlier releases (`IsarOutboundOperation`) as SQLite queue records. A legacy
// entry carries the same fields one to one; only the kind, the dependency edges and the failure
// class are typed, and an entry whose kind or edges cannot be typed maps to nothing.

#include <optional>
#include <vector>

#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_record.h"
#include "database/app_db/legacy_app_types.h"

namespace marvo {

struct LegacyOutboundOperationRecordMapper {
    [[nodiscard]] static std::optional<OutboundOperationKind> knownKind(const legacy::IsarOutboundOperation& op);
    // Nothing when an edge has no known type, names an unknown entity type, or fits neither form.
    [[nodiscard]] static std::optional<std::vector<OutboundDependencyRecord>> typedDependencies(
        const legacy::IsarOutboundOperation& op);
    [[nodiscard]] static std::optional<OutboundOperationRecord> toSqliteRecord(const legacy::IsarOutboundOperation& op);
};

}  // namespace marvo
