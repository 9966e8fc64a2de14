#pragma once

#include "core/database_sqlite/models/customer_snapshot.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_customer_entity.h"

namespace marvo::customers {
struct CustomerDto;
}  // namespace marvo::customers

namespace marvo {

struct SyncCustomerEntityMapper {
    // Member by member; absent lists and records stay absent.
    static SyncCustomerEntity toEntity(const customers::CustomerDto& dto);
};

struct SyncCustomerTableMapper {
    // Groups are not kept by the store; revision 0, no server confirmation time.
    static CustomerSnapshot toSqliteSnapshot(const SyncCustomerEntity& entity);
};

}  // namespace marvo
