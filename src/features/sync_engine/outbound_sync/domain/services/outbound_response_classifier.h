#pragma once

#include "features/sync_engine/outbound_sync/domain/entities/order_offline_result.h"

namespace marvo {

// Turns the answer to one order request into the result the engine applies. Stateless.
class OutboundResponseClassifier {
public:
    static constexpr qint64 alreadyStored = 20029;
    static constexpr qint64 productRefusal = 20036;
    static constexpr qint64 historyClosed = 20048;

    [[nodiscard]] static OrderClassification classifyOrder(const OrderOfflineResult& result);
};

}  // namespace marvo
