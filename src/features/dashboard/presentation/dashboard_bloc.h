#pragma once

#include <QString>

#include <functional>
#include <memory>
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
    SyncDates syncDates;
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
// Reads the last downloads and the last time online again.
struct RefreshSyncDates {};
struct SetShops {
    std::vector<ShopEntity> shops;
};
struct SetUser {
    UserEntity user;
};
// Back to the first state: every count 0, no shops, the empty user.
struct Clear {};
// The hidden reset of the local data (a long press on the first load's icon): told to analytics,
// then the window's reset action, which asks about unsent work before it wipes anything.
struct ResetLocalData {};

// How complete and how well synchronised the local data is. Each figure is asked on its own, so a
// slow server total does not hold back the local ones, and a failed one keeps its last value.
class DashboardBloc final : public Bloc<DashboardState> {
public:
    struct Hooks {
        // An analytics event: its name and sub-event name (empty for none).
        std::function<void(QString event, QString subEvent)> sendAnalytics;
        // The window's reset of the local data; none: the reset does nothing.
        std::function<QCoro::Task<>()> onResetLocalData;
        // What the repository lives in: until the controller closes, and after that for as long
        // as a question to the repository is still being answered.
        std::shared_ptr<const void> keep;
    };
    // Follows the repository's shops and signed-in user for as long as it lives.
    explicit DashboardBloc(DashboardRepository& repository, Hooks hooks = {});
    ~DashboardBloc() override;
    void close() override;

private:
    QCoro::Task<> _getProducts(Emit emit);
    QCoro::Task<> _getCustomers(Emit emit);
    QCoro::Task<> _getDbProducts(Emit emit);
    QCoro::Task<> _getOrders(GetOrders e, Emit emit);
    QCoro::Task<> _getSettingsData(Emit emit);
    QCoro::Task<> _getProductSyncCounts(Emit emit);
    QCoro::Task<> _refreshSyncDates(Emit emit);

    DashboardRepository& _repository;
    Hooks _hooks;
    Stream<std::vector<ShopEntity>> _shopStream;
    Stream<UserEntity> _userStream;
    Subscription _shops;
    Subscription _user;
};

}  // namespace marvo::dashboard
