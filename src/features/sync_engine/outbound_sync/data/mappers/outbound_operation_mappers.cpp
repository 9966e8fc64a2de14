/*
 * Turns stored outbound operation records into domain operations and back, field by field. Both
 * directions first convert the dependency list one variant at a time, then build the result in a
 * single positional initializer. Times pass through the same pair of millisecond functions, so an
 * instant written by one side is read back as the same instant. Dependency ids are checked only on
 * the way in from storage; the way out takes the domain value as it is.
 */
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"

#include <QTimeZone>

namespace marvo {

namespace {

// An unset time stays unset: turned into 0, it would read back as the epoch itself, a real time.
std::optional<qint64> toMs(const std::optional<QDateTime>& time) {
    if (!time) return std::nullopt;
    return outboundTimeToMs(*time);
}

std::optional<QDateTime> fromMs(const std::optional<qint64>& ms) {
    if (!ms) return std::nullopt;
    return outboundTimeFromMs(*ms);
}

OutboundDependencyRecord toRecord(const OutboundDependency& d) {
    if (const auto* e = std::get_if<EntityExistsDependency>(&d))
        return OutboundEntityDependencyRecord{e->entityType, e->entityId};
    // Whatever is not an entity dependency is taken as an operation dependency. std::get throws
    // std::bad_variant_access on another alternative, so a new kind of dependency needs its own
    // branch before this.
    return OutboundOperationDependencyRecord{std::get<OperationSucceededDependency>(d).operationId};
}

OutboundDependency toDomain(const OutboundDependencyRecord& d) {
    if (const auto* op = std::get_if<OutboundOperationDependencyRecord>(&d)) {
        if (op->operationId.isEmpty()) throw OutboundFormatError(QStringLiteral("Missing operation dependency id"));
        return OperationSucceededDependency{op->operationId};
    }
    const auto& e = std::get<OutboundEntityDependencyRecord>(d);
    if (e.entityId.isEmpty()) throw OutboundFormatError(QStringLiteral("Invalid entity dependency"));
    return EntityExistsDependency{e.entityType, e.entityId};
}

}  // namespace

qint64 outboundTimeToMs(const QDateTime& time) {
    // QDateTime carries milliseconds, so the floor division of microseconds is exact here.
    return time.toUTC().toMSecsSinceEpoch();
}

QDateTime outboundTimeFromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()); }

std::optional<OutboundOperation> StoredOutboundOperationMapper::toDomain(const OutboundOperationRecord& r) {
    // The status is looked at before the dependencies, so a record without one yields null even
    // when its dependencies would have thrown.
    if (!r.status) return std::nullopt;
    std::vector<OutboundDependency> dependencies;
    dependencies.reserve(r.dependencies.size());
    for (const auto& d : r.dependencies) dependencies.push_back(marvo::toDomain(d));
    // Values meet their fields by position alone. Neighbours of one type, such as the created and
    // updated times, would swap without a compile error if this order and the struct's came apart.
    return OutboundOperation{r.operationId,      r.deduplicationKey,       r.companyId,
                             r.shopId,           r.userId,                 r.deviceId,
                             r.kind,             r.entityId,               r.historyRootId,
                             r.sequence,         r.sourceRevision,         std::move(dependencies),
                             *r.status,          r.attemptCount,           r.backoffAttempt,
                             fromMs(r.nextAttemptAtMs), r.leaseOwner,      fromMs(r.leaseUntilMs),
                             r.correlationId,    r.lastErrorCode,          r.lastErrorMessage,
                             r.lastErrorData,    r.lastFailureClass,       outboundTimeFromMs(r.createdAtMs),
                             outboundTimeFromMs(r.updatedAtMs), fromMs(r.completedAtMs), fromMs(r.onlineFailureSinceMs),
                             OutboundFlags{r.flags.skipOfd}};
}

OutboundOperationRecord OutboundOperationRecordMapper::toRecord(const OutboundOperation& o) {
    std::vector<OutboundDependencyRecord> dependencies;
    dependencies.reserve(o.dependencies.size());
    for (const auto& d : o.dependencies) dependencies.push_back(marvo::toRecord(d));
    return OutboundOperationRecord{o.operationId,      o.deduplicationKey,     o.companyId,
                                   o.shopId,           o.userId,               o.deviceId,
                                   o.kind,             o.entityId,             o.historyRootId,
                                   o.sequence,         o.sourceRevision,       std::move(dependencies),
                                   o.status,           o.attemptCount,         o.backoffAttempt,
                                   toMs(o.nextAttemptAtUtc), o.leaseOwner,     toMs(o.leaseUntilUtc),
                                   o.correlationId,    o.lastErrorCode,        o.lastErrorMessage,
                                   o.lastErrorData,    o.lastFailureClass,     outboundTimeToMs(o.createdAtUtc),
                                   outboundTimeToMs(o.updatedAtUtc), toMs(o.completedAtUtc), toMs(o.onlineFailureSinceUtc),
                                   OutboundFlagsRecord{o.flags.skipOfd}};
}

}  // namespace marvo
