#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_status.h"

namespace marvo {

// A dependency row that fits neither stored form ("Invalid outbound dependency"), or a stored
// dependency that cannot become a domain dependency.
class OutboundFormatError : public std::runtime_error {
public:
    explicit OutboundFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Waits until the product or customer with this id is known to the server.
struct OutboundEntityDependencyRecord {
    OutboundEntityType entityType = OutboundEntityType::product;
    QString entityId;
    bool operator==(const OutboundEntityDependencyRecord&) const = default;
};

// Waits until the operation with this operation id has succeeded.
struct OutboundOperationDependencyRecord {
    QString operationId;
    bool operator==(const OutboundOperationDependencyRecord&) const = default;
};

// The stored form of one dependency (one row of outbound_operation_dependencies).
using OutboundDependencyRecord = std::variant<OutboundEntityDependencyRecord, OutboundOperationDependencyRecord>;

// "entity:product:<id>" or "operation:<id>": the dependency_key column; one dependency per key.
[[nodiscard]] QString dependencyKey(const OutboundDependencyRecord& dependency);
[[nodiscard]] QString toString(const OutboundDependencyRecord& dependency);
// Builds a dependency from the columns entity_id, entity_type, operation_id and type of one row;
// throws OutboundFormatError("Invalid outbound dependency") for a row that fits neither form.
[[nodiscard]] OutboundDependencyRecord dependencyFromColumns(const std::optional<QString>& entityId,
                                                             std::optional<OutboundEntityType> entityType,
                                                             const std::optional<QString>& operationId,
                                                             OutboundDependencyType type);

struct OutboundFlagsRecord {
    std::optional<bool> skipOfd;
    bool operator==(const OutboundFlagsRecord&) const = default;
};
[[nodiscard]] QString toString(const OutboundFlagsRecord& flags);

// One stored queue entry exactly as the store reads and writes it. Times are UTC milliseconds
// since the epoch. A value type: a copy with changes is a copy with fields assigned, and the
// dependency list of a record cannot be changed through another record.
struct OutboundOperationRecord {
    QString operationId;
    QString deduplicationKey;
    QString companyId;
    std::optional<QString> shopId;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    OutboundOperationKind kind = OutboundOperationKind::orderCreate;
    QString entityId;
    std::optional<QString> historyRootId;
    qint64 sequence = 0;
    qint64 sourceRevision = 0;
    std::vector<OutboundDependencyRecord> dependencies;
    // None for an entry imported from the legacy queue with a status this program does not know.
    std::optional<OutboundOperationStatus> status;
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    std::optional<qint64> nextAttemptAtMs;
    std::optional<QString> leaseOwner;
    std::optional<qint64> leaseUntilMs;
    std::optional<QString> correlationId;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;
    std::optional<qint64> completedAtMs;
    std::optional<qint64> onlineFailureSinceMs;
    OutboundFlagsRecord flags;

    bool operator==(const OutboundOperationRecord&) const = default;

    // A running operation whose lease expired goes back to pending, the abandoned claim counted
    // as an attempt; its error history and schedule stay.
    [[nodiscard]] OutboundOperationRecord releaseLease(qint64 nowMs) const;
};

[[nodiscard]] QString toString(const OutboundOperationRecord& record);
[[nodiscard]] std::size_t qHash(const OutboundOperationRecord& record, std::size_t seed = 0);

}  // namespace marvo
