#include "features/dashboard/presentation/dashboard_bloc.h"

#include "core/async/attempt.h"
#include "features/dashboard/domain/dashboard_repository.h"

namespace marvo::dashboard {

DashboardBloc::DashboardBloc(DashboardRepository& repository) : Bloc(DashboardState{}), _repository(repository) {
    on<LoadDashboard>([this](LoadDashboard e, Emit) -> QCoro::Task<> {
        add(GetProducts{});
        add(GetCustomers{});
        add(GetDbProducts{});
        add(GetOrders{e.shopId});
        co_return;
    });
    on<GetProducts>([this](GetProducts, Emit emit) { return _getProducts(std::move(emit)); }, EventMode::restartable);
    on<GetCustomers>([this](GetCustomers, Emit emit) { return _getCustomers(std::move(emit)); }, EventMode::restartable);
    on<GetDbProducts>([this](GetDbProducts, Emit emit) { return _getDbProducts(std::move(emit)); }, EventMode::restartable);
    on<GetOrders>([this](GetOrders e, Emit emit) { return _getOrders(std::move(e), std::move(emit)); },
                  EventMode::restartable);
}

QCoro::Task<> DashboardBloc::_getProducts(Emit emit) {
    auto tracking = emit.track(
        &DashboardState::getProductsStatus, _repository.getProducts(),
        [](DashboardState& s, qint64 n) { s.apiProductsCount = n; }, {}, QStringLiteral("DashboardBloc: products total"));
    co_await std::move(tracking);
}

QCoro::Task<> DashboardBloc::_getCustomers(Emit emit) {
    auto tracking = emit.track(
        &DashboardState::getCustomersStatus, _repository.getCustomers(),
        [](DashboardState& s, qint64 n) { s.apiCustomersCount = n; }, {}, QStringLiteral("DashboardBloc: customers total"));
    co_await std::move(tracking);
}

QCoro::Task<> DashboardBloc::_getDbProducts(Emit emit) {
    auto counting = _repository.getDbProductCount();
    const qint64 n = co_await emit.guard(std::move(counting));
    auto next = emit.state();
    next.dbProductsCount = n;
    emit(next);
}

QCoro::Task<> DashboardBloc::_getOrders(GetOrders e, Emit emit) {
    auto counting = valueOrNothing(_repository.getOrderSyncCounts(std::move(e.shopId)),
                                   QStringLiteral("DashboardBloc: order counts"));
    const std::optional<OrderSyncCounts> counts = co_await emit.guard(std::move(counting));
    auto next = emit.state();
    const OrderSyncCounts c = counts.value_or(OrderSyncCounts{});
    next.offlineOrders = c.synced + c.onItsWay + c.needsAttention;
    next.successOrders = c.synced;
    next.processOrders = c.onItsWay;
    next.failedOrders = c.needsAttention;
    emit(next);
}

}  // namespace marvo::dashboard
