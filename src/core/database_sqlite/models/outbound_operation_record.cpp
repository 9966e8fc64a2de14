#include "core/database_sqlite/models/outbound_operation_record.h"

#include <QHashFunctions>
#include <QStringList>

#include "core/database_sqlite/models/outbound_enum_text.h"

namespace marvo {

namespace {

template <typename T>
QString optionalText(const std::optional<T>& value) {
    if (!value) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_enum_v<T>) {
        return enumText(*value);
    } else {
        return QString::number(*value);
    }
}

}  // namespace

QString dependencyKey(const OutboundDependencyRecord& dependency) {
    if (const auto* e = std::get_if<OutboundEntityDependencyRecord>(&dependency))
        return QStringLiteral("entity:") + QString::fromLatin1(enumName(e->entityType)) + u':' + e->entityId;
    return QStringLiteral("operation:") + std::get<OutboundOperationDependencyRecord>(dependency).operationId;
}

QString toString(const OutboundDependencyRecord& dependency) {
    if (const auto* e = std::get_if<OutboundEntityDependencyRecord>(&dependency))
        return QStringLiteral("OutboundDependencyRecord.entity(entityType: %1, entityId: %2)")
            .arg(enumText(e->entityType), e->entityId);
    return QStringLiteral("OutboundDependencyRecord.operation(operationId: %1)")
        .arg(std::get<OutboundOperationDependencyRecord>(dependency).operationId);
}

OutboundDependencyRecord dependencyFromColumns(const std::optional<QString>& entityId,
                                               std::optional<OutboundEntityType> entityType,
                                               const std::optional<QString>& operationId,
                                               OutboundDependencyType type) {
    if (type == OutboundDependencyType::entity && entityType && entityId && !entityId->isEmpty() && !operationId)
        return OutboundEntityDependencyRecord{*entityType, *entityId};
    if (type == OutboundDependencyType::operation && operationId && !operationId->isEmpty() && !entityType &&
        !entityId)
        return OutboundOperationDependencyRecord{*operationId};
    throw OutboundFormatError(QStringLiteral("Invalid outbound dependency"));
}

QString toString(const OutboundFlagsRecord& flags) {
    return QStringLiteral("OutboundFlagsRecord(skipOfd: %1)").arg(optionalText(flags.skipOfd));
}

OutboundOperationRecord OutboundOperationRecord::releaseLease(qint64 nowMs) const {
    OutboundOperationRecord r = *this;
    r.status = OutboundOperationStatus::pending;
    r.attemptCount += 1;
    r.leaseOwner.reset();
    r.leaseUntilMs.reset();
    r.correlationId.reset();
    r.lastFailureClass.reset();
    r.updatedAtMs = nowMs;
    return r;
}

QString toString(const OutboundOperationRecord& r) {
    QStringList deps;
    for (const auto& d : r.dependencies) deps << toString(d);
    const QStringList parts{
        QStringLiteral("operationId: ") + r.operationId,
        QStringLiteral("deduplicationKey: ") + r.deduplicationKey,
        QStringLiteral("companyId: ") + r.companyId,
        QStringLiteral("shopId: ") + optionalText(r.shopId),
        QStringLiteral("userId: ") + optionalText(r.userId),
        QStringLiteral("deviceId: ") + optionalText(r.deviceId),
        QStringLiteral("kind: ") + enumText(r.kind),
        QStringLiteral("entityId: ") + r.entityId,
        QStringLiteral("historyRootId: ") + optionalText(r.historyRootId),
        QStringLiteral("sequence: ") + QString::number(r.sequence),
        QStringLiteral("sourceRevision: ") + QString::number(r.sourceRevision),
        QStringLiteral("dependencies: [") + deps.join(QStringLiteral(", ")) + u']',
        QStringLiteral("status: ") + optionalText(r.status),
        QStringLiteral("attemptCount: ") + QString::number(r.attemptCount),
        QStringLiteral("backoffAttempt: ") + QString::number(r.backoffAttempt),
        QStringLiteral("nextAttemptAtMs: ") + optionalText(r.nextAttemptAtMs),
        QStringLiteral("leaseOwner: ") + optionalText(r.leaseOwner),
        QStringLiteral("leaseUntilMs: ") + optionalText(r.leaseUntilMs),
        QStringLiteral("correlationId: ") + optionalText(r.correlationId),
        QStringLiteral("lastErrorCode: ") + optionalText(r.lastErrorCode),
        QStringLiteral("lastErrorMessage: ") + optionalText(r.lastErrorMessage),
        QStringLiteral("lastErrorData: ") + optionalText(r.lastErrorData),
        QStringLiteral("lastFailureClass: ") + optionalText(r.lastFailureClass),
        QStringLiteral("createdAtMs: ") + QString::number(r.createdAtMs),
        QStringLiteral("updatedAtMs: ") + QString::number(r.updatedAtMs),
        QStringLiteral("completedAtMs: ") + optionalText(r.completedAtMs),
        QStringLiteral("onlineFailureSinceMs: ") + optionalText(r.onlineFailureSinceMs),
        QStringLiteral("flags: ") + toString(r.flags),
    };
    return QStringLiteral("OutboundOperationRecord(") + parts.join(QStringLiteral(", ")) + u')';
}

std::size_t qHash(const OutboundOperationRecord& r, std::size_t seed) {
    // The text form names every field in order, the dependencies element by element.
    return qHash(toString(r), seed);
}

}  // namespace marvo
