#pragma once

#include <QString>

#include <optional>

#include "core/presentation/bloc.h"
#include "features/dashboard/domain/dashboard_entities.h"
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
    bool operator==(const DashboardState&) const = default;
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

// How complete and how well synchronised the local data is. Each figure is asked on its own, so a
// slow server total does not hold back the local ones, and a failed one keeps its last value.
class DashboardBloc final : public Bloc<DashboardState> {
public:
    explicit DashboardBloc(DashboardRepository& repository);

private:
    QCoro::Task<> _getProducts(Emit emit);
    QCoro::Task<> _getCustomers(Emit emit);
    QCoro::Task<> _getDbProducts(Emit emit);
    QCoro::Task<> _getOrders(GetOrders e, Emit emit);

    DashboardRepository& _repository;
};

}  // namespace marvo::dashboard
