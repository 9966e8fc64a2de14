#include "features/sync_engine/inbound_sync/data/mappers/sync_order_mappers.h"

#include "core/network/clients/orders/order_dto.h"
#include "features/sync_engine/inbound_sync/data/datasources/sync_timestamp_parser.h"
#include "features/sync_engine/inbound_sync/data/mappers/record_copy.h"
#include "shared/data/order_dto_snapshot_mapper.h"

namespace marvo {

SyncOrderEntity SyncOrderEntityMapper::toEntity(const orders::OrderDto& dto) {
    SyncOrderEntity entity = record_copy::copyRecord<SyncOrderEntity>(dto);
    entity.updatedAt = SyncTimestampParser::parseUtc(dto.updatedAt);
    return entity;
}

OrderSnapshot SyncOrderTableMapper::toSqliteSnapshot(const SyncOrderEntity& entity) {
    OrderSnapshot snapshot = OrderTableMapper::toSqliteSnapshot(record_copy::copyRecord<orders::OrderDto>(entity));
    // Repayments the server did not list are none: the merge then clears stored ones.
    if (!snapshot.debtPayments) snapshot.debtPayments = std::vector<OrderDebtPaymentRecord>{};
    return snapshot;
}

}  // namespace marvo
