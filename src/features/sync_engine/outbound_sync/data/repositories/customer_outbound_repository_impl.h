#pragma once

#include <memory>

#include "features/sync_engine/outbound_sync/domain/entities/customer_conflict.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"

namespace marvo {

class Clock;
class CustomerOutboundLocalDataSource;
class CustomersApiClient;
class WsRpcClient;

// Delivers customer creations (entity lane): POST /v1/customer, verdict over the websocket. A
// refusal over a phone the back office already holds is parked as "1002" for the user's decision.
class CustomerOutboundRepositoryImpl final : public OutboundDelivery {
public:
    CustomerOutboundRepositoryImpl(CustomersApiClient& api, WsRpcClient& rpc,
                                   std::shared_ptr<CustomerOutboundLocalDataSource> local, Clock& clock);

    static constexpr std::chrono::milliseconds worstCase{248'000};
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override;

    // None unless the operation was refused over a phone conflict.
    QCoro::Task<std::optional<CustomerConflictOffer>> conflictOffer(OutboundOperation operation);
    // Applies the user's decision to the local data; returns the operation as it is to be saved.
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, CustomerConflictResolution resolution);

    std::chrono::milliseconds verdictWait{60'000};

private:
    CustomersApiClient& _api;
    WsRpcClient& _rpc;
    std::shared_ptr<CustomerOutboundLocalDataSource> _local;
    Clock& _clock;
};

// The offer of a customer creation refused over a phone conflict, from the local data alone; none
// for any other operation.
QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOffer(CustomerOutboundLocalDataSource& local,
                                                                        OutboundOperation operation);

}  // namespace marvo
