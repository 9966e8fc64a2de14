#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"

namespace marvo {

class WsRpcClient;

// How long a write accepted over HTTP may take to get its verdict over the websocket.
inline constexpr std::chrono::milliseconds wsVerdictWait{60'000};

// Waits for the websocket verdict of a request the back office accepted with `correlationId`.
// None when it confirmed; otherwise the failure: refused (terminal, "unknown_response", with the
// answer's data), no verdict in time (unknownOutcome "timeout"), or no correlation id at all.
// `what` describes the request for messages ("the edit of order <id>").
QCoro::Task<std::optional<OutboundError>> awaitWsAnswer(WsRpcClient& rpc, std::optional<QString> correlationId,
                                                        QString slug, QString what,
                                                        std::chrono::milliseconds wait = wsVerdictWait);

}  // namespace marvo
