#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "features/sync_engine/inbound_sync/domain/engine/resource_runner.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_cursor.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_result.h"

namespace marvo {

class SyncResourceGraph;

using SyncCursors = std::map<SyncResource, InboundSyncCursor>;

// The due resources of one pass, level by level, and the candidates kept out. Immutable.
struct SyncPlan {
    std::vector<std::vector<SyncResource>> levels;           // each level in enumeration order
    tsl::ordered_map<SyncResource, SyncSkipReason> skipped;  // in topological order
    tsl::ordered_set<SyncResource> notDue;                   // in topological order

    [[nodiscard]] std::vector<SyncResource> resources() const;
    [[nodiscard]] QString toString() const;
};

// Plans a pass: the candidates of its phase, minus those the permissions forbid or whose
// prerequisites were kept out, minus those not due by cadence and failure back-off. Pure.
class SyncScheduler {
public:
    SyncScheduler(const SyncResourceGraph& graph, const SyncClock& clock) : _graph(graph), _clock(clock) {}

    [[nodiscard]] SyncPlan plan(bool force, bool initialSyncCompleted, const SyncCursors& cursors,
                                const std::optional<std::set<SyncResource>>& only,
                                const SyncPermissionSnapshot& permissions, SyncPhase phase) const;

    // The descriptor has a gate, the snapshot is loaded, and the gate says no.
    static bool isGatedOut(const SyncResourceDescriptor& descriptor, const SyncPermissionSnapshot& permissions);
    // 30 s times the Fibonacci number of the failure count, at most 900 s.
    static std::chrono::seconds backoffFor(qint64 failures);

private:
    [[nodiscard]] bool _isDue(const SyncResourceDescriptor& d, const InboundSyncCursor* cursor, bool force,
                              bool initialSyncCompleted, SyncPhase phase) const;

    const SyncResourceGraph& _graph;
    const SyncClock& _clock;
};

// Decides, just before a planned resource runs, whether its prerequisites hold.
class SyncDependencyEvaluator {
public:
    explicit SyncDependencyEvaluator(const SyncClock& clock) : _clock(clock) {}

    // The first prerequisite that does not hold, or none.
    [[nodiscard]] std::optional<SyncResource> findBlocker(const SyncResourceDescriptor& descriptor, const SyncCursors& cursors,
                                                          const SyncResults& results,
                                                          const std::set<SyncResource>& planned) const;

private:
    const SyncClock& _clock;
};

}  // namespace marvo
