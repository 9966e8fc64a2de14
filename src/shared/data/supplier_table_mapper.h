#pragma once

#include "core/database_sqlite/models/catalog_snapshots.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// A stored supplier as the goods-receipt screens pick it: only its id and name.
struct SupplierTableMapper {
    static SupplierEntity toEntity(const SupplierSnapshot& snapshot);
};

}  // namespace marvo
