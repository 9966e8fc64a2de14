/*
 * Turns dashboard events into repository queries and folds each answer into one shared state.
 * Shops and the user arrive through two streams, which are converted into events too, so state
 * changes only inside handlers. Each query handler copies the hold on the repository, waits for
 * its answer, then takes the current state and changes just its own fields. Closing cancels the
 * streams first and gives up the controller's own hold last.
 */
#include "features/dashboard/presentation/dashboard_bloc.h"

#include <tuple>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/dashboard/domain/dashboard_repository.h"

namespace marvo::dashboard {

DashboardBloc::DashboardBloc(DashboardRepository& repository, Hooks hooks)
    : Bloc(DashboardState{}), _repository(repository), _hooks(std::move(hooks)) {
    // Only queues the four requests and returns, so it is finished before any of them is answered.
    // Reference stores, product delivery counts and sync dates have events of their own.
    on<LoadDashboard>([this](LoadDashboard e, Emit) -> QCoro::Task<> {
        add(GetProducts{});
        add(GetCustomers{});
        add(GetDbProducts{});
        add(GetOrders{e.shopId});
        co_return;
    });
    // Droppable: a second request during a running reset is ignored, so the reset is neither
    // started nor reported twice. The event is reported before the hook is checked, and therefore
    // also when there is no reset action.
    on<ResetLocalData>([this](ResetLocalData, Emit emit) -> QCoro::Task<> {
        if (_hooks.sendAnalytics) _hooks.sendAnalytics(QStringLiteral("clear_shared_preferences"), QStringLiteral("hidden"));
        if (!_hooks.onResetLocalData) co_return;
        auto resetting = _hooks.onResetLocalData();
        co_await emit.guard(std::move(resetting));
    }, EventMode::droppable);
    // Restartable, like the other queries: a newer request replaces the one still running. If shop
    // A is asked and then shop B, a slow answer for A does not overwrite the counts of B.
    on<GetProducts>([this](GetProducts, Emit emit) { return _getProducts(std::move(emit)); }, EventMode::restartable);
    on<GetCustomers>([this](GetCustomers, Emit emit) { return _getCustomers(std::move(emit)); }, EventMode::restartable);
    on<GetDbProducts>([this](GetDbProducts, Emit emit) { return _getDbProducts(std::move(emit)); }, EventMode::restartable);
    on<GetOrders>([this](GetOrders e, Emit emit) { return _getOrders(std::move(e), std::move(emit)); },
                  EventMode::restartable);
    on<GetSettingsData>([this](GetSettingsData, Emit emit) { return _getSettingsData(std::move(emit)); },
                        EventMode::restartable);
    on<GetProductSyncCounts>([this](GetProductSyncCounts, Emit emit) { return _getProductSyncCounts(std::move(emit)); },
                             EventMode::restartable);
    on<RefreshSyncDates>([this](RefreshSyncDates, Emit emit) { return _refreshSyncDates(std::move(emit)); },
                         EventMode::restartable);
    on<SetShops>([](SetShops e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.shops = std::move(e.shops);
        emit(next);
        co_return;
    });
    on<SetUser>([](SetUser e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.user = std::move(e.user);
        emit(next);
        co_return;
    });
    // Empties the shops and the user as well. The streams are not subscribed again, so both stay
    // empty until their next delivery.
    on<Clear>([](Clear, Emit emit) -> QCoro::Task<> {
        emit(DashboardState{});
        co_return;
    });
    // Deliveries go through add() instead of changing the state directly. A stream error is logged
    // and leaves the last shops or user in the state.
    _shopStream = _repository.watchShops();
    _shops = _shopStream.listen([this](const std::vector<ShopEntity>& shops) { add(SetShops{shops}); },
                                [](std::exception_ptr error) { Log::e(QStringLiteral("DashboardBloc: shops"), error); });
    _userStream = _repository.watchUserSelf();
    _user = _userStream.listen([this](const UserEntity& user) { add(SetUser{user}); },
                               [](std::exception_ptr error) { Log::e(QStringLiteral("DashboardBloc: user"), error); });
}

// The subscriptions capture this, so they have to be cancelled before the members are destroyed.
DashboardBloc::~DashboardBloc() { DashboardBloc::close(); }

// The streams are cancelled before the base closes, so they add no events to a closed controller.
// The hold goes last; after that the repository reference may dangle, and only handlers already
// running with their own copy may use it.
void DashboardBloc::close() {
    _shops.cancel();
    _user.cancel();
    Bloc::close();
    _hooks.keep.reset();  // running handlers keep their own hold
}

QCoro::Task<> DashboardBloc::_getProducts(Emit emit) {
    // Keeps the repository alive across the wait, even if the controller is closed meanwhile.
    const auto kept = _hooks.keep;
    // Progress is recorded in getProductsStatus and the total is written only from an answer. The
    // page reads that status to show a failure text in place of the percentage.
    auto tracking = emit.track(
        &DashboardState::getProductsStatus, _repository.getProducts(),
        [](DashboardState& s, qint64 n) { s.apiProductsCount = n; }, {}, QStringLiteral("DashboardBloc: products total"));
    co_await std::move(tracking);
}

QCoro::Task<> DashboardBloc::_getCustomers(Emit emit) {
    const auto kept = _hooks.keep;
    auto tracking = emit.track(
        &DashboardState::getCustomersStatus, _repository.getCustomers(),
        [](DashboardState& s, qint64 n) { s.apiCustomersCount = n; }, {}, QStringLiteral("DashboardBloc: customers total"));
    co_await std::move(tracking);
}

QCoro::Task<> DashboardBloc::_getDbProducts(Emit emit) {
    const auto kept = _hooks.keep;
    auto counting = _repository.getDbProductCount();
    const qint64 n = co_await emit.guard(std::move(counting));
    // Taken after the wait on purpose: other handlers may have emitted in the meantime, and a copy
    // made earlier would put their fields back to old values.
    auto next = emit.state();
    next.dbProductsCount = n;
    emit(next);
}

QCoro::Task<> DashboardBloc::_getOrders(GetOrders e, Emit emit) {
    const auto kept = _hooks.keep;
    auto counting = valueOrNothing(_repository.getOrderSyncCounts(std::move(e.shopId)),
                                   QStringLiteral("DashboardBloc: order counts"));
    const std::optional<OrderSyncCounts> counts = co_await emit.guard(std::move(counting));
    auto next = emit.state();
    const OrderSyncCounts c = counts.value_or(OrderSyncCounts{});
    // The total is derived, not queried: 7 synced, 2 on their way and 1 refused give 10, which the
    // page then uses as the whole for its 70 percent.
    next.offlineOrders = c.synced + c.onItsWay + c.needsAttention;
    next.successOrders = c.synced;
    next.processOrders = c.onItsWay;
    next.failedOrders = c.needsAttention;
    emit(next);
}

}  // namespace marvo::dashboard

namespace marvo::dashboard {

// A field added to the state must also be added to this tuple, or states differing only in it
// count as equal. The size check must come before the loop, which indexes both lists with one
// counter. Order matters: the same shops in another sequence are unequal.
bool DashboardState::operator==(const DashboardState& o) const {
    const auto counts = [](const DashboardState& s) {
        return std::tuple(s.getProductsStatus, s.getCustomersStatus, s.apiProductsCount, s.dbProductsCount,
                          s.apiCustomersCount, s.offlineOrders, s.successOrders, s.processOrders, s.failedOrders,
                          s.settingsCount, s.offlineProducts, s.successProducts, s.processProducts, s.failedProducts,
                          s.syncDates);
    };
    if (counts(*this) != counts(o) || shops.size() != o.shops.size()) return false;
    for (std::size_t i = 0; i < shops.size(); ++i)
        if (shops[i].toJson() != o.shops[i].toJson()) return false;
    return user.toJson() == o.user.toJson();
}

QCoro::Task<> DashboardBloc::_getSettingsData(Emit emit) {
    const auto kept = _hooks.keep;
    // Not wrapped in valueOrNothing, so a failure leaves the handler before the emit and the
    // previous count remains.
    auto counting = _repository.getSettings();
    const int n = co_await emit.guard(std::move(counting));
    auto next = emit.state();
    next.settingsCount = n;
    emit(next);
}

QCoro::Task<> DashboardBloc::_getProductSyncCounts(Emit emit) {
    const auto kept = _hooks.keep;
    // A failure becomes an empty optional here, which lets the handler end quietly; the page
    // repeats this request on a timer.
    auto counting = valueOrNothing(_repository.getProductSyncCounts(), QStringLiteral("DashboardBloc: product counts"));
    const std::optional<OrderSyncCounts> counts = co_await emit.guard(std::move(counting));
    if (!counts) co_return;  // the last counts stay
    auto next = emit.state();
    next.offlineProducts = counts->synced + counts->onItsWay + counts->needsAttention;
    next.successProducts = counts->synced;
    next.processProducts = counts->onItsWay;
    next.failedProducts = counts->needsAttention;
    emit(next);
}

QCoro::Task<> DashboardBloc::_refreshSyncDates(Emit emit) {
    const auto kept = _hooks.keep;
    auto reading = valueOrNothing(_repository.getSyncDates(), QStringLiteral("DashboardBloc: sync dates"));
    const std::optional<SyncDates> dates = co_await emit.guard(std::move(reading));
    if (!dates) co_return;  // the last dates stay
    auto next = emit.state();
    // Replaces the dates as a whole. A resource missing from the new answer loses its earlier
    // date.
    next.syncDates = *dates;
    emit(next);
}

}  // namespace marvo::dashboard
