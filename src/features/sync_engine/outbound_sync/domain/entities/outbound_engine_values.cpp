/*
 * Renders block reasons and pass reports as one-line text and totals the operations a queue
 * summary still counts as open.
 */
#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"

namespace marvo {

QString toString(const OutboundBlockReason& reason) {
    const QString& id = reason.entityId.isEmpty() ? reason.operationId : reason.entityId;
    return QString::fromLatin1(enumName(reason.kind)) + u'(' + id + u')';
}

QString toString(const OutboundPassReport& r) {
    // The operations sent, by kind: one sale is sent as its fiscal log and its order.
    QString sent = QString::number(r.sent);
    // With counts of 2 and 1 the text becomes "3 [<kind>=2, <kind>=1]", in the map's key order;
    // with no kinds the bare number stands.
    if (!r.sentByKind.empty()) {
        QStringList kinds;
        for (const auto& [kind, count] : r.sentByKind)
            kinds << QString::fromLatin1(enumName(kind)) + u'=' + QString::number(count);
        sent += QStringLiteral(" [") + kinds.join(QStringLiteral(", ")) + u']';
    }
    return QStringLiteral("OutboundPassReport(%1: considered=%2 sent=%3 ok=%4 retry=%5 parked=%6 blocked=%7 in %8ms)")
        .arg(r.passId)
        .arg(r.considered)
        .arg(sent)
        .arg(r.succeeded)
        .arg(r.retried)
        .arg(r.parked)
        .arg(r.blocked)
        .arg(r.durationMs());
}

int OutboundQueueSummary::unresolvedCount() const {
    int total = 0;
    for (const auto status : openOutboundStatuses) {
        // A status without an entry adds nothing. The lookup uses find because operator[] would
        // insert the missing key, which a const method cannot do.
        const auto it = countsByStatus.find(status);
        if (it != countsByStatus.end()) total += it->second;
    }
    return total;
}

}  // namespace marvo
