/*
 * Condenses the queue's operations into one delivery status per entity and answers lookups and
 * counts from such a result. A permanent failure is first spread to the blocked operations that
 * depend on it, then each operation's status is merged into its entity's entry. The snapshot
 * methods only read their maps, falling back to the caller's value or recorded status where the
 * queue has no entry.
 */
#include "features/sync_engine/outbound_sync/domain/entities/outbound_status.h"

#include <QSet>

#include <set>

namespace marvo::outbound {

namespace {

// The kind is part of the key, so an order and a product that share an id keep separate statuses.
OutboundEntityKey keyOf(const OutboundOperation& o) { return {o.entityId, entityKind(o.kind)}; }

// Compares the enumerators by declaration order, so reordering OutboundEntityStatus changes which
// operation decides an entity's status.
OutboundEntityStatus later(OutboundEntityStatus a, OutboundEntityStatus b) { return a < b ? b : a; }

// A missing or empty id finds nothing, so a row without an id can't pick up another entity's
// status.
std::optional<OutboundEntityStatus> lookUp(const std::map<OutboundEntityKey, OutboundEntityStatus>& map,
                                           const std::optional<QString>& id, OutboundEntityKind kind) {
    if (!id || id->isEmpty()) return std::nullopt;
    const auto found = map.find({*id, kind});
    if (found == map.end()) return std::nullopt;
    return found->second;
}

}  // namespace

OutboundEntityStatus outboundStatusOfOperation(const OutboundOperation& operation) {
    switch (operation.status) {
        case OutboundOperationStatus::failedPermanent: return OutboundEntityStatus::failed;
        case OutboundOperationStatus::blocked: return OutboundEntityStatus::blocked;
        case OutboundOperationStatus::pending:
        case OutboundOperationStatus::running:
        case OutboundOperationStatus::retryWait: return OutboundEntityStatus::sending;
        // A cancelled operation has nothing left to deliver and shows the same status as a
        // succeeded one.
        case OutboundOperationStatus::succeeded:
        case OutboundOperationStatus::cancelled: return OutboundEntityStatus::synced;
    }
    return OutboundEntityStatus::notQueued;
}

std::map<OutboundEntityKey, OutboundEntityStatus> outboundStatusesByEntityId(const std::vector<OutboundOperation>& operations) {
    QSet<QString> stuckOperations;
    std::set<OutboundEntityKey> stuckEntities;
    // The permanently failed operations are the starting points. Both the operation id and the
    // entity key are noted, because a dependency can name either one.
    for (const auto& o : operations) {
        if (o.status != OutboundOperationStatus::failedPermanent) continue;
        stuckOperations.insert(o.operationId);
        stuckEntities.insert(keyOf(o));
    }
    const auto waitsOnStuck = [&](const OutboundOperation& o) {
        for (const auto& d : o.dependencies) {
            if (const auto* e = std::get_if<EntityExistsDependency>(&d)) {
                const auto kind =
                    e->entityType == OutboundEntityType::product ? OutboundEntityKind::product : OutboundEntityKind::customer;
                if (stuckEntities.contains({e->entityId, kind})) return true;
            } else if (stuckOperations.contains(std::get<OperationSucceededDependency>(d).operationId)) {
                return true;
            }
        }
        return false;
    };
    // Repeats until a pass adds nothing, since the list may hold a dependent before what it waits
    // on. With E blocked on O, O blocked on P and P failed, listed as E, O, P, the first pass adds
    // O, the second E and the third ends the loop. Each further pass needs a newly added operation
    // id, so a dependency cycle can't keep it running.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& o : operations) {
            if (o.status != OutboundOperationStatus::blocked || stuckOperations.contains(o.operationId) || !waitsOnStuck(o))
                continue;
            stuckOperations.insert(o.operationId);
            stuckEntities.insert(keyOf(o));
            grew = true;
        }
    }
    std::map<OutboundEntityKey, OutboundEntityStatus> out;
    for (const auto& o : operations) {
        // The failed operations are in stuckOperations too; the status test keeps them reported as
        // failed.
        const auto own = o.status == OutboundOperationStatus::blocked && stuckOperations.contains(o.operationId)
                             ? OutboundEntityStatus::blockedByConflict
                             : outboundStatusOfOperation(o);
        // Starts at the lowest value, so the first operation's status replaces it or equals it.
        auto& entry = out.try_emplace(keyOf(o), OutboundEntityStatus::notQueued).first->second;
        entry = later(entry, own);
    }
    return out;
}

// When several refused operations of one entity carry a code, the last one in the list wins. Empty
// codes are skipped and don't overwrite an earlier one.
std::map<OutboundEntityKey, QString> outboundRefusalCodesByEntityId(const std::vector<OutboundOperation>& operations) {
    std::map<OutboundEntityKey, QString> out;
    for (const auto& o : operations)
        if (o.status == OutboundOperationStatus::failedPermanent && o.lastErrorCode && !o.lastErrorCode->isEmpty())
            out[keyOf(o)] = *o.lastErrorCode;
    return out;
}

OutboundEntityStatus outboundStatusFromOrderOrigin(std::optional<bool> createdOffline, std::optional<qint64> serverConfirmedAtMs) {
    // Only the presence of the confirmation time counts, so a stored 0 also means confirmed. An
    // unknown origin is treated as not made offline.
    return createdOffline.value_or(false) && serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
}

OutboundEntityStatus OutboundStatusSnapshot::of(const std::optional<QString>& id, OutboundEntityKind kind,
                                                OutboundEntityStatus fallback) const {
    return lookUp(entityStatuses, id, kind).value_or(fallback);
}

OutboundEntityStatus OutboundStatusSnapshot::createOf(const std::optional<QString>& orderId, OutboundEntityStatus fallback) const {
    return lookUp(creationStatuses, orderId, OutboundEntityKind::order).value_or(fallback);
}

std::optional<QString> OutboundStatusSnapshot::refusalCodeOf(const QString& productId) const {
    if (productId.isEmpty()) return std::nullopt;
    const auto found = refusalCodes.find({productId, OutboundEntityKind::product});
    if (found == refusalCodes.end()) return std::nullopt;
    return found->second;
}

OutboundStatusCounts OutboundStatusSnapshot::count(const std::vector<OutboundRecordedStatus>& rows, OutboundEntityKind kind) const {
    OutboundStatusCounts counts;
    for (const auto& row : rows) {
        // The queue's status wins over the recorded one, which may be older; the recorded one
        // counts only for rows the snapshot doesn't hold.
        const auto queued = lookUp(entityStatuses, row.entityId, kind);
        const auto status = queued.value_or(row.recorded);
        switch (status) {
            case OutboundEntityStatus::synced: ++counts.synced; break;
            case OutboundEntityStatus::failed:
            case OutboundEntityStatus::blockedByConflict: ++counts.needsAttention; break;
            case OutboundEntityStatus::sending:
            case OutboundEntityStatus::blocked: {
                ++counts.onItsWay;
                const bool queueSaysSo =
                    queued && (*queued == OutboundEntityStatus::sending || *queued == OutboundEntityStatus::blocked);
                // Once a snapshot is built, a row counts as being sent only if the queue itself
                // holds it. A row recorded as sending but absent from the queue then raises
                // onItsWay alone; with the empty snapshot it raises both.
                if (!builtAtUtc || queueSaysSo) ++counts.beingSent;
                break;
            }
            case OutboundEntityStatus::notQueued: break;
        }
    }
    return counts;
}

}  // namespace marvo::outbound
