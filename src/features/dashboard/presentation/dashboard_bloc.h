#pragma once

#include <QString>

#include <optional>

#include "core/presentation/bloc.h"
#include <vector>

#include "core/async/stream.h"
#include "features/dashboard/domain/dashboard_entities.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo::dashboard {

class DashboardRepository;

struct DashboardState {
    Progress getProductsStatus = Progress::initial;
    Progress getCustomersStatus = Progress::initial;
    qint64 apiProductsCount = 0;
    qint64 dbProductsCount = 0;
    qint64 apiCustomersCount = 0;
    qint64 offlineOrders = 0;  // synced, on their way or needing attention
    qint64 successOrders = 0;
    qint64 processOrders = 0;
    qint64 failedOrders = 0;
    int settingsCount = 0;      // filled reference stores, 0 to 10
    qint64 offlineProducts = 0; // products made here: synced, on their way or needing attention
    qint64 successProducts = 0;
    qint64 processProducts = 0;
    qint64 failedProducts = 0;
    std::vector<ShopEntity> shops;  // every shop of the local database
    UserEntity user;                // the signed-in user; empty until the store has one
    // Shops and user compare by their records (the entities carry no comparison of their own).
    bool operator==(const DashboardState& other) const;
};

// Asks everything the home page shows again: the server totals, the local count, the orders.
struct LoadDashboard {
    std::optional<QString> shopId;  // none: every shop
};
struct GetProducts {};
struct GetCustomers {};
struct GetDbProducts {};
struct GetOrders {
    std::optional<QString> shopId;
};
struct GetSettingsData {};
struct GetProductSyncCounts {};
struct SetShops {
    std::vector<ShopEntity> shops;
};
struct SetUser {
    UserEntity user;
};
// Back to the first state: every count 0, no shops, the empty user.
struct Clear {};

// How complete and how well synchronised the local data is. Each figure is asked on its own, so a
// slow server total does not hold back the local ones, and a failed one keeps its last value.
class DashboardBloc final : public Bloc<DashboardState> {
public:
    // Follows the repository's shops and signed-in user for as long as it lives.
    explicit DashboardBloc(DashboardRepository& repository);
    ~DashboardBloc() override;
    void close() override;

private:
    QCoro::Task<> _getProducts(Emit emit);
    QCoro::Task<> _getCustomers(Emit emit);
    QCoro::Task<> _getDbProducts(Emit emit);
    QCoro::Task<> _getOrders(GetOrders e, Emit emit);
    QCoro::Task<> _getSettingsData(Emit emit);
    QCoro::Task<> _getProductSyncCounts(Emit emit);

    DashboardRepository& _repository;
    Stream<std::vector<ShopEntity>> _shopStream;
    Stream<UserEntity> _userStream;
    Subscription _shops;
    Subscription _user;
};

}  // namespace marvo::dashboard
