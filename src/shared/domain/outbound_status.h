#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

#include "core/async/stream.h"
#include "core/database_sqlite/models/outbound_entity_kind.h"

namespace marvo {

struct OrderEntity;

// How far a locally made record has travelled towards the back office.
enum class OutboundEntityStatus { notQueued, sending, blocked, blockedByConflict, failed, synced };

// A plain picture of the outbound queue at one moment: the status of each queued record and the
// server's refusal code of refused products. Views only read it; the queue publishes new ones.
struct OutboundStatusSnapshot {
    QHash<std::pair<int, QString>, OutboundEntityStatus> statuses;  // (kind, id)
    QHash<QString, QString> refusalCodes;                            // product id → code

    // The status of one record, `fallback` when the queue knows nothing of it (or the id is empty).
    [[nodiscard]] OutboundEntityStatus of(const QString& entityId, OutboundEntityStatus fallback,
                                          OutboundEntityKind entityKind) const {
        if (entityId.isEmpty()) return fallback;
        return statuses.value({static_cast<int>(entityKind), entityId}, fallback);
    }
    [[nodiscard]] std::optional<QString> refusalCodeOf(const QString& entityId) const {
        const auto it = refusalCodes.constFind(entityId);
        if (it == refusalCodes.cend()) return std::nullopt;
        return *it;
    }
    void set(OutboundEntityKind kind, const QString& id, OutboundEntityStatus status) {
        statuses.insert({static_cast<int>(kind), id}, status);
    }
};

// The reader of the outbound queue's statuses, registered in the session scope.
class OutboundStatusSnapshots {
public:
    virtual ~OutboundStatusSnapshots() = default;
    [[nodiscard]] virtual OutboundStatusSnapshot current() const = 0;
    [[nodiscard]] virtual Stream<OutboundStatusSnapshot> snapshots() const = 0;
};

// The status recorded from an order's origin: an order made offline that carries a server
// confirmation time reached the back office; anything else is not known to the queue.
[[nodiscard]] inline OutboundEntityStatus recordedOutboundStatus(bool createdOffline,
                                                                 std::optional<qint64> serverConfirmedAtMs) {
    return createdOffline && serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
}

}  // namespace marvo
