/*
 * Turns queued operations, their dependencies and their errors into text, and derives new states
 * of an operation without touching the old one. The conflict and in-flight predicates read only
 * fields stored in the operation, so copyWith's handling of the status, attempt count and failure
 * class decides what they answer later.
 */
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

#include "core/database_sqlite/models/outbound_enum_text.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"

namespace marvo {

// The prefix keeps an entity and an operation with equal ids apart. The dependency evaluator looks
// confirmations up by this text and the graph uses it as a node id, so a changed format breaks
// both.
QString dependencyKey(const OutboundDependency& dependency) {
    if (const auto* e = std::get_if<EntityExistsDependency>(&dependency))
        return QStringLiteral("entity:") + QString::fromLatin1(enumName(e->entityType)) + u':' + e->entityId;
    return QStringLiteral("operation:") + std::get<OperationSucceededDependency>(dependency).operationId;
}

QString toString(const OutboundDependency& dependency) { return dependencyKey(dependency); }

bool OutboundOperation::isProductConflict() const {
    return kind == OutboundOperationKind::productCreate && status == OutboundOperationStatus::failedPermanent &&
           (lastErrorCode == QStringLiteral("135") || lastErrorCode == QStringLiteral("152") ||
            lastErrorCode == QStringLiteral("local_duplicate_sku_barcode"));
}

bool OutboundOperation::mayBeInFlight() const {
    return status == OutboundOperationStatus::running || earlierAttemptMayHaveLanded();
}

bool OutboundOperation::earlierAttemptMayHaveLanded() const {
    // With attemptCount 1, no failure class gives true, unknownOutcome gives true and any other
    // class gives false. With attemptCount 0 the class is not looked at.
    return attemptCount != 0 && (!lastFailureClass || *lastFailureClass == OutboundFailureClass::unknownOutcome);
}

OutboundOperation OutboundOperation::copyWith(const OutboundOperationChanges& c) const {
    OutboundOperation o = *this;
    if (c.status) o.status = *c.status;
    if (c.entityId) o.entityId = *c.entityId;
    if (c.sourceRevision) o.sourceRevision = *c.sourceRevision;
    if (c.dependencies) o.dependencies = *c.dependencies;
    if (c.attemptCount) o.attemptCount = *c.attemptCount;
    if (c.backoffAttempt) o.backoffAttempt = *c.backoffAttempt;
    // An absent value means "leave as it is", so the guard is needed: a bare assignment would
    // erase the stored time. Emptying an optional field takes its clear switch.
    if (c.nextAttemptAtUtc) o.nextAttemptAtUtc = c.nextAttemptAtUtc;
    if (c.lastErrorCode) o.lastErrorCode = c.lastErrorCode;
    if (c.lastErrorMessage) o.lastErrorMessage = c.lastErrorMessage;
    if (c.lastErrorData) o.lastErrorData = c.lastErrorData;
    if (c.lastFailureClass) o.lastFailureClass = c.lastFailureClass;
    if (c.updatedAtUtc) o.updatedAtUtc = *c.updatedAtUtc;
    if (c.completedAtUtc) o.completedAtUtc = c.completedAtUtc;
    if (c.onlineFailureSinceUtc) o.onlineFailureSinceUtc = c.onlineFailureSinceUtc;
    // The clear switches run after the assignments, which is what lets them win over a value given
    // in the same change.
    if (c.clearNextAttempt) o.nextAttemptAtUtc.reset();
    if (c.clearLease) {
        o.leaseOwner.reset();
        o.leaseUntilUtc.reset();
    }
    if (c.clearCorrelationId) o.correlationId.reset();
    if (c.clearErrorData) o.lastErrorData.reset();
    if (c.clearError) {
        o.lastErrorCode.reset();
        o.lastErrorMessage.reset();
        o.lastErrorData.reset();
        o.lastFailureClass.reset();
    }
    if (c.clearOnlineFailureSince) o.onlineFailureSinceUtc.reset();
    return o;
}

QString toString(const OutboundOperation& o) {
    return QStringLiteral("OutboundOperation(%1, %2, %3, entity=%4)")
        .arg(QString::fromLatin1(enumName(o.kind)), o.operationId, QString::fromLatin1(enumName(o.status)), o.entityId);
}

QString toString(const OutboundError& error) {
    return QStringLiteral("OutboundError(%1, %2): %3").arg(error.code, enumText(error.failureClass), error.message);
}

}  // namespace marvo
