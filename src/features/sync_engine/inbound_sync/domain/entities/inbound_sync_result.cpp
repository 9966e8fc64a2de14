#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_result.h"

namespace marvo {

namespace {
QString nameOf(SyncResource r) { return QString::fromLatin1(enumName(r)); }
}  // namespace

SyncResource InboundSyncResult::resource() const {
    return std::visit([](const auto& k) { return k.resource; }, _kind);
}

QString InboundSyncResult::toString() const {
    if (const auto* s = success()) {
        return QStringLiteral("InboundSyncSuccess(%1, fetched: %2, persisted: %3)")
            .arg(nameOf(s->resource))
            .arg(s->fetched)
            .arg(s->persisted);
    }
    if (const auto* f = failure()) {
        return QStringLiteral("InboundSyncFailure(%1, attempts: %2, %3)").arg(nameOf(f->resource)).arg(f->attempts).arg(f->message);
    }
    if (const auto* k = skipped()) {
        return QStringLiteral("InboundSyncSkipped(%1, %2)").arg(nameOf(k->resource), enumText(k->reason));
    }
    const auto* b = blocked();
    return QStringLiteral("InboundSyncBlocked(%1, by: %2)").arg(nameOf(b->resource), nameOf(b->blockedBy));
}

SyncPassReport SyncPassReport::empty(SyncPhase phase) {
    SyncPassReport report;
    report.phase = phase;
    return report;
}

std::vector<InboundSyncFailure> SyncPassReport::failures() const {
    std::vector<InboundSyncFailure> out;
    for (const auto& [resource, result] : results) {
        if (const auto* f = result.failure()) out.push_back(*f);
    }
    return out;
}

QString SyncPassReport::toString() const {
    return QStringLiteral("SyncPassReport(%1, %2, %3 resources, failures: %4, offline: %5)")
        .arg(enumText(phase), passId)
        .arg(results.size())
        .arg(failures().size())
        .arg(offline ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace marvo
