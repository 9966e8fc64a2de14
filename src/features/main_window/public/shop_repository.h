#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

#include "shared/domain/shop_entity.h"

namespace marvo {

// The shops of the local database, as the integration screens read them.
class ShopRepository {
public:
    virtual ~ShopRepository() = default;
    // Every shop; a failed read reaches the caller.
    virtual QCoro::Task<std::vector<ShopEntity>> getShops() = 0;
};

}  // namespace marvo
