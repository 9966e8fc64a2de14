#pragma once

#include <chrono>

#include "features/dashboard/domain/dashboard_repository.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

class CustomersApiClient;
class LocalStorage;
class MarvoSqliteDatabase;
class ProductsApiClient;
class TimerSource;
struct UserSnapshot;

namespace dashboard {

class DashboardRepositoryImpl final : public DashboardRepository {
public:
    // `statuses` may be null (no outbound queue): every order counts by its origin then. A server
    // total not answered within `limit` is a failure.
    DashboardRepositoryImpl(ProductsApiClient& products, CustomersApiClient& customers, MarvoSqliteDatabase& db,
                            LocalStorage& storage, const OutboundStatusSnapshots* statuses, TimerSource& timers,
                            std::chrono::milliseconds limit = std::chrono::seconds(20));

    QCoro::Task<qint64> getProducts() override;
    QCoro::Task<qint64> getCustomers() override;
    QCoro::Task<qint64> getDbProductCount() override;
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts(std::optional<QString> shopId) override;
    QCoro::Task<int> getSettings() override;
    QCoro::Task<OrderSyncCounts> getProductSyncCounts() override;
    QCoro::Task<SyncDates> getSyncDates() override;
    [[nodiscard]] Stream<std::vector<ShopEntity>> watchShops() override;
    [[nodiscard]] Stream<UserEntity> watchUserSelf() override;
    // The user shown for a stored user: the shop name is that of the entry of the current shop.
    [[nodiscard]] static UserEntity userOf(const UserSnapshot& user);

private:
    ProductsApiClient& _products;
    CustomersApiClient& _customers;
    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    const OutboundStatusSnapshots* _statuses;
    TimerSource& _timers;
    std::chrono::milliseconds _limit;
};

}  // namespace dashboard
}  // namespace marvo
