#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"

namespace marvo {

// One error line of the back office's verdict on an order.
struct OrderOfflineError {
    qint64 code = 0;  // 0 when the answer gave none
    QString message;
    QStringList productIds;
    bool operator==(const OrderOfflineError&) const = default;
};

// The back office stated a verdict.
struct OrderOfflineAnswered {
    bool refused = false;
    std::vector<OrderOfflineError> errors;
    std::optional<QString> rawErrorJson;  // {"errors": [...]} as the answer listed them
    bool operator==(const OrderOfflineAnswered&) const = default;
};

// No verdict: transport trouble, a time-out, a local refusal or a missing source.
struct OrderOfflineUnknown {
    OutboundError error;
};

using OrderOfflineResult = std::variant<OrderOfflineAnswered, OrderOfflineUnknown>;

// What a verdict means for the queue, and what the lane should announce.
struct OrderClassification {
    OutboundResult result = OutboundSucceeded{};
    bool unknownCustomer = false;
    bool historyClosed = false;
    std::optional<QString> rawErrorJson;
};

}  // namespace marvo
