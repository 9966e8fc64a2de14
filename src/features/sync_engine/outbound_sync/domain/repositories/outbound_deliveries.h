#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/stream.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_delivery_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

// Sends operations of some kinds to the back office, one at a time. A refused or failed request
// is a result, never an exception; an exception counts as a transport failure of unknown outcome.
class OutboundDelivery {
public:
    virtual ~OutboundDelivery() = default;
    // The longest one send may take (connect wait, retries, answer wait). The engine leases an
    // operation for longer than this and gives the send up when it runs past it.
    [[nodiscard]] virtual std::chrono::milliseconds worstCaseSend() const = 0;
    // A local reason never to send it (the row is gone, or moved on): a terminal error.
    virtual QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) = 0;
    virtual QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) = 0;
};

// How the product lane's work of one pass goes out: what is refused before anything is sent
// (with the reason), and the batches, each claimed, sent and recorded before the next.
struct OutboundBatchPlan {
    std::vector<std::pair<OutboundOperation, OutboundError>> refused;
    std::vector<std::vector<OutboundOperation>> batches;
};

// Sends product creations in batches; one outcome per operation, in the given order.
class OutboundBatchDelivery {
public:
    virtual ~OutboundBatchDelivery() = default;
    [[nodiscard]] virtual std::chrono::milliseconds worstCaseSend() const = 0;
    virtual QCoro::Task<std::vector<OutboundSendOutcome>> sendBatch(std::vector<OutboundOperation> operations) = 0;
    // Plans the whole lane at once, so that grouping and local refusals are judged across every
    // batch of the pass, not within one. None: the engine cuts the work in the given order.
    virtual QCoro::Task<std::optional<OutboundBatchPlan>> plan(std::vector<OutboundOperation>) { co_return std::nullopt; }
};

// The three lanes' deliveries. A lane without a delivery sends nothing: its operations wait.
struct OutboundDeliveries {
    std::shared_ptr<OutboundBatchDelivery> products;      // productCreate
    std::shared_ptr<OutboundDelivery> entities;           // customerCreate, eposLogUpload, productImportAccept
    std::shared_ptr<OutboundDelivery> transactions;       // orderCreate, orderEdit, orderDelete
};

// Whether the device is online, and each change of it.
class OutboundConnectivity {
public:
    virtual ~OutboundConnectivity() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
    [[nodiscard]] virtual Stream<bool> changes() const = 0;
};

}  // namespace marvo
