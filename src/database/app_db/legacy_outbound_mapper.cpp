#include "database/app_db/legacy_outbound_mapper.h"

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_status.h"
#include "core/record/enum_description.h"

namespace marvo {

using legacy::IsarOutboundOperation;

std::optional<OutboundOperationKind> LegacyOutboundOperationRecordMapper::knownKind(const IsarOutboundOperation& op) {
    return enumFromName<OutboundOperationKind>(op.kind, Qt::CaseSensitive);
}

std::optional<std::vector<OutboundDependencyRecord>> LegacyOutboundOperationRecordMapper::typedDependencies(
    const IsarOutboundOperation& op) {
    std::vector<OutboundDependencyRecord> out;
    out.reserve(op.dependencies.size());
    for (const auto& edge : op.dependencies) {
        const auto type = edge.type ? enumFromName<OutboundDependencyType>(*edge.type, Qt::CaseSensitive) : std::nullopt;
        if (!type) return std::nullopt;
        std::optional<OutboundEntityType> entityType;
        if (edge.entityType) {
            entityType = enumFromName<OutboundEntityType>(*edge.entityType, Qt::CaseSensitive);
            if (!entityType) return std::nullopt;
        }
        try {
            out.push_back(dependencyFromColumns(edge.entityId, entityType, edge.operationId, *type));
        } catch (const OutboundFormatError&) {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<OutboundOperationRecord> LegacyOutboundOperationRecordMapper::toSqliteRecord(const IsarOutboundOperation& op) {
    const auto kind = knownKind(op);
    auto dependencies = typedDependencies(op);
    if (!kind || !dependencies) return std::nullopt;
    OutboundOperationRecord r;
    r.operationId = op.operationId;
    r.deduplicationKey = op.deduplicationKey;
    r.companyId = op.companyId;
    r.shopId = op.shopId;
    r.userId = op.userId;
    r.deviceId = op.deviceId;
    r.kind = *kind;
    r.entityId = op.entityId;
    r.historyRootId = op.historyRootId;
    r.sequence = op.sequence;
    r.sourceRevision = op.sourceRevision;
    r.dependencies = std::move(*dependencies);
    r.status = op.status ? enumFromName<OutboundOperationStatus>(*op.status, Qt::CaseSensitive) : std::nullopt;
    r.attemptCount = op.attemptCount;
    r.backoffAttempt = op.backoffAttempt;
    r.nextAttemptAtMs = op.nextAttemptAtMs;
    r.leaseOwner = op.leaseOwner;
    r.leaseUntilMs = op.leaseUntilMs;
    r.correlationId = op.correlationId;
    r.lastErrorCode = op.lastErrorCode;
    r.lastErrorMessage = op.lastErrorMessage;
    r.lastErrorData = op.lastErrorData;
    r.lastFailureClass =
        op.lastFailureClass ? enumFromName<OutboundFailureClass>(*op.lastFailureClass, Qt::CaseSensitive) : std::nullopt;
    r.createdAtMs = op.createdAtMs;
    r.updatedAtMs = op.updatedAtMs;
    r.completedAtMs = op.completedAtMs;
    r.onlineFailureSinceMs = op.onlineFailureSinceMs;
    r.flags = OutboundFlagsRecord{op.flags ? op.flags->skipOfd : std::nullopt};
    return r;
}

}  // namespace marvo
