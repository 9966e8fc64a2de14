#pragma once

#include "core/database_sqlite/models/shop_snapshot.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// The stored shop aggregate as the screens see it. Never fails: absent columns stay absent.
struct ShopTableMapper {
    static ShopEntity toEntity(const ShopSnapshot& snapshot);
};

}  // namespace marvo
