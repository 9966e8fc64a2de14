#pragma once

#include <memory>

#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"

namespace marvo {

class OrderDao;

// Where an order was made: its shop, cash box and cash-shift history.
struct OutboundOrderShift {
    std::optional<QString> shopId, cashboxId, cashboxHistoryId;
    bool operator==(const OutboundOrderShift&) const = default;
};
class OutboundOperationDao;
class OrderOutboundRemoteDataSource;

// The deliveries of the order side: order creations, edits and deletions (the transaction lane)
// and fiscal log uploads (the entity lane). Reads the order by the operation's entity id, sends
// it, and turns the verdict into the result the engine applies, with the notice it calls for.
class OrderOutboundRepositoryImpl final : public OutboundDelivery {
public:
    OrderOutboundRepositoryImpl(OrderDao& orders, OutboundOperationDao& queue,
                                std::shared_ptr<OrderOutboundRemoteDataSource> remote);

    // Websocket wait, three HTTP attempts and the verdict wait.
    static constexpr std::chrono::milliseconds worstCase{248'000};
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override;

    // The shop, cash box and shift of the operation's order; none when the order is not stored.
    QCoro::Task<std::optional<OutboundOrderShift>> shiftOf(OutboundOperation operation);
    // Moves the orders of a closed shift that still wait onto the new shift, with their queued
    // operations, in one transaction; the moved ids. A failure is logged and reaches the caller
    // (nothing moved), so it is never mistaken for "no order to move".
    QCoro::Task<QStringList> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId,
                                              std::optional<QString> oldCashboxHistoryId);

private:
    OrderDao& _orders;
    OutboundOperationDao& _queue;
    std::shared_ptr<OrderOutboundRemoteDataSource> _remote;
};

// One lane's delivery made of one delivery per operation kind; a kind without one is refused
// for good ("local_validation").
class OutboundKindRouter final : public OutboundDelivery {
public:
    void add(OutboundOperationKind kind, std::shared_ptr<OutboundDelivery> delivery);
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override;
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override;

private:
    std::vector<std::pair<OutboundOperationKind, std::shared_ptr<OutboundDelivery>>> _deliveries;
    [[nodiscard]] std::shared_ptr<OutboundDelivery> of(OutboundOperationKind kind) const;
};

}  // namespace marvo
