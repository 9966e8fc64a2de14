#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

// What dependency evaluation learns about an entity an operation waits for.
enum class OutboundEntityConfirmation { confirmed, pending, conflict, missing };

enum class OutboundBlockKind {
    waitingForProduct,
    waitingForCustomer,
    waitingForEposLog,
    waitingForPreviousOperation,
    danglingDependency,
};

enum class OutboundGraphNodeType { operation, product, customer };

template <>
struct EnumDescription<OutboundEntityConfirmation> {
    static constexpr const char* name = "OutboundEntityConfirmation";
    static constexpr std::array values{
        std::pair{OutboundEntityConfirmation::confirmed, "confirmed"},
        std::pair{OutboundEntityConfirmation::pending, "pending"},
        std::pair{OutboundEntityConfirmation::conflict, "conflict"},
        std::pair{OutboundEntityConfirmation::missing, "missing"},
    };
};

template <>
struct EnumDescription<OutboundBlockKind> {
    static constexpr const char* name = "OutboundBlockKind";
    static constexpr std::array values{
        std::pair{OutboundBlockKind::waitingForProduct, "waitingForProduct"},
        std::pair{OutboundBlockKind::waitingForCustomer, "waitingForCustomer"},
        std::pair{OutboundBlockKind::waitingForEposLog, "waitingForEposLog"},
        std::pair{OutboundBlockKind::waitingForPreviousOperation, "waitingForPreviousOperation"},
        std::pair{OutboundBlockKind::danglingDependency, "danglingDependency"},
    };
};

template <>
struct EnumDescription<OutboundGraphNodeType> {
    static constexpr const char* name = "OutboundGraphNodeType";
    static constexpr std::array values{
        std::pair{OutboundGraphNodeType::operation, "operation"},
        std::pair{OutboundGraphNodeType::product, "product"},
        std::pair{OutboundGraphNodeType::customer, "customer"},
    };
};

// One unmet dependency of an operation.
struct OutboundBlockReason {
    OutboundDependency dependency;
    OutboundBlockKind kind = OutboundBlockKind::danglingDependency;
    QString entityId;     // set for entity dependencies
    QString operationId;  // set for operation dependencies: the operation waited for
    bool operator==(const OutboundBlockReason&) const = default;
};
// "<kind name>(<entity id, else operation id>)"
[[nodiscard]] QString toString(const OutboundBlockReason& reason);

struct OutboundReadiness {
    std::vector<OutboundBlockReason> reasons;  // empty: the operation may go
    bool dangling = false;                     // some dependency can never be met
    bool operator==(const OutboundReadiness&) const = default;
};

struct OutboundDependencySnapshot {
    std::map<QString, OutboundEntityConfirmation> confirmations;  // by entity dependency key
    std::map<QString, OutboundOperation> operations;              // by operation id
};

// The result of one engine pass.
struct OutboundPassReport {
    QString passId;
    QDateTime startedAt;
    QDateTime finishedAt;
    int considered = 0;  // distinct operations the pass looked at, the ones its later rounds released too
    int sent = 0;        // operations sent, whatever their kind (sentByKind)
    std::map<OutboundOperationKind, int> sentByKind;
    int succeeded = 0;
    int retried = 0;
    int parked = 0;
    int blocked = 0;  // still waiting for a dependency when the pass ended
    std::map<OutboundOperationKind, int> countsByKind;
    std::map<OutboundOperationStatus, int> countsByStatus;
    std::optional<qint64> oldestAgeSeconds;
    int needsAttentionCount = 0;

    [[nodiscard]] qint64 durationMs() const { return startedAt.msecsTo(finishedAt); }
    bool operator==(const OutboundPassReport&) const = default;
};
[[nodiscard]] QString toString(const OutboundPassReport& report);

// What the engine publishes after each pass; empty before the first one.
struct OutboundQueueSummary {
    std::map<OutboundOperationStatus, int> countsByStatus;
    int needsAttentionCount = 0;
    std::optional<qint64> oldestAgeSeconds;

    // The counts of the five open statuses; other keys are ignored.
    [[nodiscard]] int unresolvedCount() const;
    bool operator==(const OutboundQueueSummary&) const = default;
};

struct OutboundGraphNode {
    QString id;  // "op:" + operation id, or the entity dependency key
    OutboundGraphNodeType type = OutboundGraphNodeType::operation;
    QString label;
    bool needsAttention = false;
    std::vector<OutboundBlockReason> blockReasons;
    static QString operationNode(const QString& operationId) { return QStringLiteral("op:") + operationId; }
    bool operator==(const OutboundGraphNode&) const = default;
};

struct OutboundGraphEdge {
    QString from;
    QString to;
    bool operator==(const OutboundGraphEdge&) const = default;
};

struct OutboundDependencyGraphSnapshot {
    std::optional<QDateTime> generatedAt;
    std::vector<OutboundGraphNode> nodes;
    std::vector<OutboundGraphEdge> edges;
    bool operator==(const OutboundDependencyGraphSnapshot&) const = default;
};

}  // namespace marvo
