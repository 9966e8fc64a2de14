#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/record/enum_description.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

// The queue's own status types live in their own namespace: the screens' seam in shared/domain
// declares a simpler snapshot under the same names, and one program cannot hold both.
namespace marvo::outbound {

// An entity's delivery state as lists and badges show it. The order of the values matters: when
// several operations of one entity disagree, the later value wins.
enum class OutboundEntityStatus { notQueued, synced, sending, blocked, blockedByConflict, failed };

}  // namespace marvo::outbound

namespace marvo {

template <>
struct EnumDescription<outbound::OutboundEntityStatus> {
    static constexpr const char* name = "OutboundEntityStatus";
    static constexpr std::array values{
        std::pair{outbound::OutboundEntityStatus::notQueued, "notQueued"},
        std::pair{outbound::OutboundEntityStatus::synced, "synced"},
        std::pair{outbound::OutboundEntityStatus::sending, "sending"},
        std::pair{outbound::OutboundEntityStatus::blocked, "blocked"},
        std::pair{outbound::OutboundEntityStatus::blockedByConflict, "blockedByConflict"},
        std::pair{outbound::OutboundEntityStatus::failed, "failed"},
    };
};

}  // namespace marvo

namespace marvo::outbound {

[[nodiscard]] constexpr bool needsAttention(OutboundEntityStatus status) {
    return status == OutboundEntityStatus::failed || status == OutboundEntityStatus::blockedByConflict;
}

struct OutboundEntityKey {
    QString id;
    OutboundEntityKind kind = OutboundEntityKind::order;
    bool operator==(const OutboundEntityKey&) const = default;
    auto operator<=>(const OutboundEntityKey& other) const {
        if (auto c = id.compare(other.id); c != 0) return c <=> 0;
        return kind <=> other.kind;
    }
};

struct OutboundStatusCounts {
    int beingSent = 0;
    int needsAttention = 0;
    int onItsWay = 0;
    int synced = 0;
    bool operator==(const OutboundStatusCounts&) const = default;
};

// One row a screen counts: its id (if any) and the status it recorded itself.
struct OutboundRecordedStatus {
    std::optional<QString> entityId;
    OutboundEntityStatus recorded = OutboundEntityStatus::notQueued;
};

// The delivery state of every entity that still has unresolved operations. Immutable.
struct OutboundStatusSnapshot {
    std::optional<QDateTime> builtAtUtc;  // absent in the empty snapshot
    std::map<OutboundEntityKey, OutboundEntityStatus> entityStatuses;
    std::map<OutboundEntityKey, OutboundEntityStatus> creationStatuses;  // creations only (no edits, deletions)
    std::map<OutboundEntityKey, QString> refusalCodes;

    [[nodiscard]] OutboundEntityStatus of(const std::optional<QString>& id,
                                          OutboundEntityKind kind = OutboundEntityKind::order,
                                          OutboundEntityStatus fallback = OutboundEntityStatus::notQueued) const;
    [[nodiscard]] OutboundEntityStatus createOf(const std::optional<QString>& orderId,
                                                OutboundEntityStatus fallback = OutboundEntityStatus::notQueued) const;
    [[nodiscard]] std::optional<QString> refusalCodeOf(const QString& productId) const;
    [[nodiscard]] OutboundStatusCounts count(const std::vector<OutboundRecordedStatus>& rows,
                                             OutboundEntityKind kind = OutboundEntityKind::order) const;
    bool operator==(const OutboundStatusSnapshot&) const = default;
};

[[nodiscard]] OutboundEntityStatus outboundStatusOfOperation(const OutboundOperation& operation);
// Per entity, with a refusal passed on to the blocked operations that wait on it, directly or
// through other blocked operations.
[[nodiscard]] std::map<OutboundEntityKey, OutboundEntityStatus> outboundStatusesByEntityId(
    const std::vector<OutboundOperation>& operations);
[[nodiscard]] std::map<OutboundEntityKey, QString> outboundRefusalCodesByEntityId(
    const std::vector<OutboundOperation>& operations);
// For entities the queue no longer holds: synced once a row made offline was confirmed.
[[nodiscard]] OutboundEntityStatus outboundStatusFromOrderOrigin(std::optional<bool> createdOffline,
                                                                 std::optional<qint64> serverConfirmedAtMs);

}  // namespace marvo::outbound
