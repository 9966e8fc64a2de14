#pragma once

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_order_entity.h"

namespace marvo::orders {
struct OrderDto;
}  // namespace marvo::orders

namespace marvo {

struct SyncOrderEntityMapper {
    // Member by member; the one conversion is "updated_at", read as a UTC instant.
    static SyncOrderEntity toEntity(const orders::OrderDto& dto);
};

struct SyncOrderTableMapper {
    // The order as the server knows it: created online, revision 0, no workstation-only state;
    // `updatedAt` serves the watermark only and does not reach the snapshot. The rows are built by
    // the one mapping of server orders (shared/data/order_dto_snapshot_mapper), which the entity
    // reaches through its wire record of the same shape.
    static OrderSnapshot toSqliteSnapshot(const SyncOrderEntity& entity);
};

}  // namespace marvo
