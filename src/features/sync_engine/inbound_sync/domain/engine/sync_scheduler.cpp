/*
 * Decides which resources a sync pass runs and in what order, and whether a planned one may start.
 * Planning narrows the descriptors by phase, then by permissions and prerequisites, then by due
 * time, and has the graph arrange the rest in levels. The evaluator works from the results
 * gathered so far and the stored cursors, so it can still block a resource that the plan let
 * through.
 */
#include "features/sync_engine/inbound_sync/domain/engine/sync_scheduler.h"

#include <QStringList>

#include "features/sync_engine/inbound_sync/domain/engine/sync_resource_graph.h"

namespace marvo {

std::vector<SyncResource> SyncPlan::resources() const {
    std::vector<SyncResource> out;
    for (const auto& level : levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}

QString SyncPlan::toString() const {
    QStringList levelTexts;
    for (const auto& level : levels) {
        QStringList names;
        for (SyncResource r : level) names << QString::fromLatin1(enumName(r));
        levelTexts << u'[' + names.join(QStringLiteral(", ")) + u']';
    }
    return QStringLiteral("SyncPlan(levels: [%1], skipped: %2, notDue: %3)")
        .arg(levelTexts.join(QStringLiteral(", ")))
        .arg(skipped.size())
        .arg(notDue.size());
}

bool SyncScheduler::isGatedOut(const SyncResourceDescriptor& descriptor, const SyncPermissionSnapshot& permissions) {
    // Until the permissions are loaded nothing is gated out, so a gated resource is still planned.
    return descriptor.permission && permissions.loaded && !descriptor.permission->allows(permissions);
}

std::chrono::seconds SyncScheduler::backoffFor(qint64 failures) {
    constexpr qint64 step = 30;
    constexpr qint64 cap = 900;
    if (failures < 1) return std::chrono::seconds(0);
    qint64 previous = 1;
    qint64 current = 1;  // the Fibonacci numbers 1, 2, 3, 5, ... (one of the two leading ones)
    for (qint64 n = 1; n < failures; ++n) {
        const qint64 next = previous + current;
        // Waits for 1 to 7 failures are 30, 60, 90, 150, 240, 390 and 630 s; the eighth would be
        // 34 * 30 = 1020 s and gives 900. Returning here also ends the loop early, so a huge
        // failure count neither overflows nor runs long.
        if (next * step >= cap) return std::chrono::seconds(cap);
        previous = current;
        current = next;
    }
    return std::chrono::seconds(std::min(current * step, cap));
}

bool SyncScheduler::_isDue(const SyncResourceDescriptor& d, const InboundSyncCursor* cursor, bool force,
                           bool initialSyncCompleted, SyncPhase phase) const {
    // A one-shot resource that has succeeded is not due again, even when forced, so this must come
    // before the force test.
    if (d.oneShot) {
        if (cursor && cursor->lastSuccessfulWatermarkUtc) return false;
        if (phase == SyncPhase::periodic && !initialSyncCompleted) return false;
    }
    if (force || phase == SyncPhase::initial) return true;
    if (!cursor || !cursor->lastAttemptAt) return true;
    const std::chrono::seconds cadence = d.cadence.value_or(std::chrono::seconds(0));
    // The longer of the two waits counts, not their sum: with a cadence of 60 s, one failure still
    // waits 60 s and four wait 150 s. It runs from the last attempt, successful or not.
    const std::chrono::seconds wait = std::max(cadence, backoffFor(cursor->consecutiveFailures));
    return _clock.nowUtc() >= cursor->lastAttemptAt->toUTC().addSecs(wait.count());
}

SyncPlan SyncScheduler::plan(bool force, bool initialSyncCompleted, const SyncCursors& cursors,
                             const std::optional<std::set<SyncResource>>& only, const SyncPermissionSnapshot& permissions,
                             SyncPhase phase) const {
    std::set<SyncResource> candidates;
    for (const auto& d : _graph.descriptors()) {
        const bool ofPhase = phase == SyncPhase::initial ? d.requiredForInitialFlow : d.cadence.has_value();
        if (ofPhase && (!only || only->contains(d.resource))) candidates.insert(d.resource);
    }
    SyncPlan plan;
    if (candidates.empty()) return plan;

    std::vector<SyncResource> eligible;
    // Topological order puts a prerequisite's skip on record before its dependents are looked at,
    // so a skip passes down a whole dependsOn chain. An "after" edge does not pass it on.
    for (SyncResource r : _graph.topologicalOrder()) {
        if (!candidates.contains(r)) continue;
        const auto& d = _graph.descriptorOf(r);
        if (isGatedOut(d, permissions)) {
            plan.skipped.emplace(r, SyncSkipReason::noPermission);
            continue;
        }
        const bool prerequisiteSkipped = std::any_of(d.dependsOn.begin(), d.dependsOn.end(), [&](const SyncDependency& dep) {
            return plan.skipped.contains(dep.resource);
        });
        if (prerequisiteSkipped) {
            plan.skipped.emplace(r, SyncSkipReason::prerequisiteMissing);
            continue;
        }
        eligible.push_back(r);
    }
    std::set<SyncResource> due;
    for (SyncResource r : eligible) {
        const auto found = cursors.find(r);
        const InboundSyncCursor* cursor = found == cursors.end() ? nullptr : &found->second;
        if (_isDue(_graph.descriptorOf(r), cursor, force, initialSyncCompleted, phase)) {
            due.insert(r);
        } else {
            // Being not due does not hold back dependents: they can still be planned, and
            // findBlocker judges the prerequisite by its cursor.
            plan.notDue.insert(r);
        }
    }
    plan.levels = _graph.buildLevels(due);
    return plan;
}

std::optional<SyncResource> SyncDependencyEvaluator::findBlocker(const SyncResourceDescriptor& descriptor,
                                                                 const SyncCursors& cursors, const SyncResults& results,
                                                                 const std::set<SyncResource>& planned) const {
    // The order of dependsOn decides which blocker is reported; "after" edges never block.
    for (const SyncDependency& dep : descriptor.dependsOn) {
        const auto cursorFound = cursors.find(dep.resource);
        const InboundSyncCursor* cursor = cursorFound == cursors.end() ? nullptr : &cursorFound->second;
        const bool everSucceeded = cursor && cursor->lastSuccessfulWatermarkUtc;
        bool holds = false;
        if (planned.contains(dep.resource)) {
            const auto resultFound = results.find(dep.resource);
            const InboundSyncSuccess* success = resultFound == results.end() ? nullptr : resultFound->second.success();
            // For a prerequisite planned in this pass, a success without a watermark counts like a
            // failure or a missing result: a maxAge dependency then blocks, however recent the
            // cursor, while the other kind falls back on an earlier success.
            if (success && success->watermark) {
                holds = true;
            } else if (dep.freshness == DependencyFreshness::maxAge) {
                holds = false;
            } else {
                holds = everSucceeded;
            }
        } else if (dep.freshness == DependencyFreshness::everSucceeded) {
            holds = everSucceeded;
        } else {
            // A missing finish time or age limit blocks. The limit is inclusive: at 60 s, an age
            // of 60000 ms holds and 60001 does not.
            holds = cursor && cursor->lastFinishedAt && dep.maxAge &&
                    cursor->lastFinishedAt->toUTC().msecsTo(_clock.nowUtc()) <= dep.maxAge->count() * 1000;
        }
        if (!holds) return dep.resource;
    }
    return std::nullopt;
}

}  // namespace marvo
