#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"

#include "features/dashboard/domain/dashboard_entities.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::dashboard {

// What the home page tells of the local data: the back office's totals against the local ones and
// the delivery of the orders made here.
class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;
    // The back office's number of products / customers; a failed or late answer is raised.
    virtual QCoro::Task<qint64> getProducts() = 0;
    virtual QCoro::Task<qint64> getCustomers() = 0;
    virtual QCoro::Task<qint64> getDbProductCount() = 0;
    // Of the company's paid, not deleted orders (of one shop when given).
    virtual QCoro::Task<OrderSyncCounts> getOrderSyncCounts(std::optional<QString> shopId) = 0;
    // How many of the ten reference stores a working till needs are filled, 0 to 10.
    virtual QCoro::Task<int> getSettings() = 0;
    // Of the company's products created here and not deleted.
    virtual QCoro::Task<OrderSyncCounts> getProductSyncCounts() = 0;
    // The last finished download of each resource and the last time online, on the shop's clock.
    virtual QCoro::Task<SyncDates> getSyncDates() = 0;
    // Every shop of the local database, again after each change of the shop tables.
    [[nodiscard]] virtual Stream<std::vector<ShopEntity>> watchShops() = 0;
    // The signed-in user, again after each change of the user tables.
    [[nodiscard]] virtual Stream<UserEntity> watchUserSelf() = 0;
};

}  // namespace marvo::dashboard
