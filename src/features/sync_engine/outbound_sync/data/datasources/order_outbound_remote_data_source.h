#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include "core/network/json_record.h"

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sync_engine/outbound_sync/domain/entities/order_offline_result.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

class LogsApiClient;
class OrdersApiClient;
class RequestFailure;
class SyncSessionContext;
class WsRpcClient;

// Sends the order-side requests and turns every answer into a result; never throws for a failed
// or refused request. The order create asks for its verdict in the HTTP body; edits and deletes
// get a correlation id over HTTP and their verdict over the websocket.
class OrderOutboundRemoteDataSource {
public:
    OrderOutboundRemoteDataSource(OrdersApiClient& orders, LogsApiClient& logs, WsRpcClient& rpc,
                                  const SyncSessionContext& session);

    QCoro::Task<OrderOfflineResult> createOffline(OrderSnapshot order, bool skipOfd);
    // `operation` names the payments of the edit: the same ids go out on every retry of it.
    QCoro::Task<OrderOfflineResult> edit(OrderSnapshot order, OutboundOperation operation);
    QCoro::Task<OrderOfflineResult> remove(QString orderId);
    QCoro::Task<OrderOfflineResult> uploadEposLog(OrderSnapshot order);

    // The verdict the back office may state in the body of an error answer about this order.
    [[nodiscard]] static std::optional<OrderOfflineResult> offlineAnswerInBody(const RequestFailure& failure,
                                                                               const QString& orderId);
    // The failure class of a failed HTTP call. An answer that carries no verdict of the back office
    // (carriesBackOfficeVerdict) is an unknown outcome whatever its status; only the back office's
    // own 4xx refusal is terminal.
    [[nodiscard]] static OutboundError fromDio(const RequestFailure& failure);
    // The body of an edit request for the stored order (pure).
    [[nodiscard]] static Json editRequestOf(const OrderSnapshot& order, const OutboundOperation& operation,
                                                              const QString& lastDateTimeOnline);
    // How long an edit or delete waits for its websocket verdict.
    std::chrono::milliseconds verdictWait{60'000};

private:
    QCoro::Task<std::optional<OrderOfflineResult>> heldUntilSocketIsUp(QString what);

    OrdersApiClient& _orders;
    LogsApiClient& _logs;
    WsRpcClient& _rpc;
    const SyncSessionContext& _session;
};

}  // namespace marvo
