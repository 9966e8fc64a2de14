#pragma once

#include <memory>
#include <variant>

#include "features/sync_engine/public/customer_conflict.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"

namespace marvo {

class Clock;
class CustomerOutboundLocalDataSource;
class CustomersApiClient;
class WsRpcClient;

// Delivers customer creations (entity lane): POST /v1/customer, verdict over the websocket. A
// refusal over a phone the back office already holds is parked as "1002" for the user's decision.
// A creation that an earlier attempt may have made is first looked for on the server by its id,
// and only sent again when the server does not hold it.
class CustomerOutboundRepositoryImpl final : public OutboundDelivery {
public:
    CustomerOutboundRepositoryImpl(CustomersApiClient& api, WsRpcClient& rpc,
                                   std::shared_ptr<CustomerOutboundLocalDataSource> local, Clock& clock);

    // The look-up of an earlier attempt (one page in three HTTP attempts, besides the pages that
    // answered at once; at most `lookupPageLimit` pages), the websocket wait, three HTTP attempts
    // and the verdict wait.
    static constexpr std::chrono::milliseconds worstCase{428'000};
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override;

    // None unless the operation was refused over a phone conflict.
    QCoro::Task<std::optional<CustomerConflictOffer>> conflictOffer(OutboundOperation operation);
    // Applies the user's decision to the local data; returns the operation as it is to be saved.
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, CustomerConflictResolution resolution);

    std::chrono::milliseconds verdictWait{60'000};
    // The look-up reads the customers changed since a day before the creation was queued (the
    // server's clock may differ from the till's), a page at a time, to the end of that window (the
    // first page without customers), and at most `lookupPageLimit` pages: a window it cannot read
    // whole within them leaves the creation in doubt, and nothing is sent.
    static constexpr qint64 lookupPageSize = 500;
    static constexpr int lookupPageLimit = 200;

private:
    // Whether the back office holds the customer: true or false, or the error that kept it from
    // telling (a look-up that could not read the whole window says so too: its pages brought back
    // customers already read, or it reached its page limit).
    QCoro::Task<std::variant<bool, OutboundError>> heldByServer(OutboundOperation operation);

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
