/*
 * Sorts the order ids of an outbound snapshot into lists by their state. One id can stand in
 * several lists: a failed order ends up in `named`, `refused` and `queued`.
 */
#include "shared/data/order_deliveries_of.h"

namespace marvo {

OrderDeliveries orderDeliveriesOf(const OutboundStatusSnapshot& snapshot) {
    OrderDeliveries out;
    for (auto it = snapshot.statuses.cbegin(); it != snapshot.statuses.cend(); ++it) {
        if (it.key().first != static_cast<int>(OutboundEntityKind::order) || it.key().second.isEmpty()) continue;
        const QString& id = it.key().second;
        const OutboundEntityStatus state = it.value();
        out.named << id;
        switch (state) {
            // This continues the loop, not the switch, so the order is named but skips the
            // `queued` line below.
            case OutboundEntityStatus::notQueued: continue;
            case OutboundEntityStatus::synced: out.delivered << id; break;
            case OutboundEntityStatus::sending:
            case OutboundEntityStatus::blocked: out.underway << id; break;
            case OutboundEntityStatus::failed:
            case OutboundEntityStatus::blockedByConflict: out.refused << id; break;
        }
        out.queued << id;
    }
    return out;
}

}  // namespace marvo
