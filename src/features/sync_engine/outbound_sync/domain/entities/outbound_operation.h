#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_status.h"

namespace marvo {

// The product or customer with this id must be known to the server.
struct EntityExistsDependency {
    OutboundEntityType entityType = OutboundEntityType::product;
    QString entityId;
    bool operator==(const EntityExistsDependency&) const = default;
};

// The operation with this operation id must have succeeded.
struct OperationSucceededDependency {
    QString operationId;
    bool operator==(const OperationSucceededDependency&) const = default;
};

using OutboundDependency = std::variant<EntityExistsDependency, OperationSucceededDependency>;

// "entity:product:<id>" / "entity:customer:<id>" or "operation:<id>".
[[nodiscard]] QString dependencyKey(const OutboundDependency& dependency);
[[nodiscard]] QString toString(const OutboundDependency& dependency);

struct OutboundFlags {
    std::optional<bool> skipOfd;
    bool operator==(const OutboundFlags&) const = default;
};

// What OutboundOperation::copyWith may change. A clear switch wins over a value given with it.
struct OutboundOperationChanges {
    std::optional<OutboundOperationStatus> status;
    std::optional<QString> entityId;
    std::optional<qint64> sourceRevision;
    std::optional<std::vector<OutboundDependency>> dependencies;
    std::optional<qint64> attemptCount;
    std::optional<qint64> backoffAttempt;
    std::optional<QDateTime> nextAttemptAtUtc;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    std::optional<QDateTime> updatedAtUtc;
    std::optional<QDateTime> completedAtUtc;
    std::optional<QDateTime> onlineFailureSinceUtc;
    bool clearNextAttempt = false;
    bool clearLease = false;
    bool clearCorrelationId = false;
    bool clearError = false;
    bool clearErrorData = false;
    bool clearOnlineFailureSince = false;
};

// One durable queued operation as the outbound side sees it. Times are UTC.
struct OutboundOperation {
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
    std::vector<OutboundDependency> dependencies;
    OutboundOperationStatus status = OutboundOperationStatus::pending;
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    std::optional<QDateTime> nextAttemptAtUtc;
    std::optional<QString> leaseOwner;
    std::optional<QDateTime> leaseUntilUtc;
    std::optional<QString> correlationId;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    QDateTime createdAtUtc;
    QDateTime updatedAtUtc;
    std::optional<QDateTime> completedAtUtc;
    std::optional<QDateTime> onlineFailureSinceUtc;
    OutboundFlags flags;

    bool operator==(const OutboundOperation&) const = default;

    // Not succeeded and not cancelled.
    [[nodiscard]] bool isUnresolved() const { return !isTerminal(status); }
    // A claim is live until the instant its lease ends.
    [[nodiscard]] bool hasLease(const QDateTime& nowUtc) const { return leaseUntilUtc && *leaseUntilUtc > nowUtc; }
    // A product creation parked on a server or local duplicate, waiting for the user's decision.
    [[nodiscard]] bool isProductConflict() const;
    // The server may already hold its effect: running, or attempted without a definite refusal.
    [[nodiscard]] bool mayBeInFlight() const;
    // An earlier attempt may have reached the server: its answer never came, or the program stopped
    // while it was out (an attempt counted without a failure class).
    [[nodiscard]] bool earlierAttemptMayHaveLanded() const;
    // Leases, the correlation id, identity and creation time are never changed by a copy.
    [[nodiscard]] OutboundOperation copyWith(const OutboundOperationChanges& changes) const;
};

// "OutboundOperation(orderCreate, <operation id>, pending, entity=<entity id>)"
[[nodiscard]] QString toString(const OutboundOperation& operation);

// The queue's primary keys: one operation per kind and entity.
struct OutboundDeduplicationKeys {
    static QString orderCreate(const QString& orderId) { return QStringLiteral("order:create:") + orderId; }
    static QString orderEdit(const QString& orderId) { return QStringLiteral("order:edit:") + orderId; }
    static QString orderDelete(const QString& orderId) { return QStringLiteral("order:delete:") + orderId; }
    static QString eposLogUpload(const QString& orderId) { return QStringLiteral("epos:log:") + orderId; }
    static QString customerCreate(const QString& customerId) { return QStringLiteral("customer:create:") + customerId; }
    static QString productCreate(const QString& productId) { return QStringLiteral("product:create:") + productId; }
    static QString productImportAccept(const QString& importId) {
        return QStringLiteral("product-import:accept:") + importId;
    }
};

// The trimmed SKU and barcode that identify a product created offline to the server.
struct OutboundProductIdentity {
    QString sku;
    QString barcode;
    static OutboundProductIdentity normalize(const std::optional<QString>& barcode, const std::optional<QString>& sku) {
        return {sku.value_or(QString()).trimmed(), barcode.value_or(QString()).trimmed()};
    }
    [[nodiscard]] bool isComplete() const { return !sku.isEmpty() && !barcode.isEmpty(); }
    [[nodiscard]] QString toString() const { return QStringLiteral("sku=%1 barcode=%2").arg(sku, barcode); }
    bool operator==(const OutboundProductIdentity&) const = default;
};

}  // namespace marvo
