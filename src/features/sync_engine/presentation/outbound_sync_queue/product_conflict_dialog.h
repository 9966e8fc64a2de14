#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

class OutboundSyncBloc;
struct OutboundQueueItem;

// What the queue's dialogs read besides the rows: the queue itself (fresh, for what an action
// would touch) and the numbers of sales.
struct OutboundQueueLookups {
    std::function<QCoro::Task<std::vector<OutboundOperation>>()> unresolved;
    std::function<QCoro::Task<std::optional<OutboundOperation>>(QString operationId)> byId;
    // The number of the sale with this id; the id itself when it is not known.
    std::function<QCoro::Task<QString>(QString orderId)> saleNumber;
};

// The id of the product the server already holds, as its refusal names it ("existing_product"
// "id"); none when the refusal names no product. Only that product can be taken instead.
[[nodiscard]] std::optional<QString> serverProductIdOf(const OutboundOperation& operation);

// The unresolved operations of `unresolved` that wait for the product `productId`.
[[nodiscard]] std::vector<OutboundOperation> operationsNeedingProduct(const std::vector<OutboundOperation>& unresolved,
                                                                     const QString& productId);

// Asks how to settle a product conflict (send again, correct, take the server's product, delete
// the local one), asks what the choice needs and hands the decision to the bloc. Completes when the
// conversation is over, whether a decision was sent or not.
QCoro::Task<> showProductConflictDialog(std::shared_ptr<OutboundSyncBloc> bloc, QPointer<QWidget> context,
                                        OutboundQueueItem item, OutboundQueueLookups lookups);

}  // namespace marvo
