/*
 * Keeps the paged, filtered order list and the order prefix, turning events into repository reads
 * and new states. A filter change is first written to the state and then followed by
 * GetOrdersEvent, so the list read takes its whole query from the state and not from the event.
 * The constructor asks for the prefix itself, while the first list read waits for a GetOrdersEvent
 * from outside. A failed list read leaves its message in the state and is also reported as an
 * effect.
 */
#include "features/return_exchange/presentation/blocs/return_exchange_bloc.h"

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"

namespace marvo::return_exchange {

ReturnExchangeBloc::ReturnExchangeBloc(ReturnExchangeRepository& repository, QDateTime endDate,
                                       std::optional<QString> shopId, QDateTime startDate)
    : Bloc([&] {
          ReturnExchangeState s;
          s.startDate = std::move(startDate);
          s.endDate = std::move(endDate);
          s.shopId = std::move(shopId);
          return s;
      }()),
      _repository(repository) {
    on<GetOrderPrefixEvent>([this](GetOrderPrefixEvent e, Emit emit) {
        return _onGetOrderPrefix(e, std::move(emit));
    });
    on<GetOrdersEvent>(
        [this](GetOrdersEvent e, Emit emit) { return _onGetOrders(e, std::move(emit)); });
    on<SetFilter>([this](SetFilter e) { return _onSetFilter(std::move(e)); });
    on<ChangeStatusEvent>([this](ChangeStatusEvent e) { return _onChangeStatus(e); });
    add(GetOrderPrefixEvent{});
}

QCoro::Task<> ReturnExchangeBloc::_onGetOrderPrefix(GetOrderPrefixEvent, Emit emit) {
    auto prefixRead = valueOrNothing(_repository.getOrderPrefix(), QStringLiteral("get order prefix error"));
    const std::optional<QString> prefix = co_await emit.guard(std::move(prefixRead));
    if (!prefix) co_return;
    auto next = emit.state();
    next.orderPrefix = *prefix;
    emit(next);
}

QCoro::Task<> ReturnExchangeBloc::_onSetFilter(SetFilter e) {
    // An empty prefix means that no read has delivered one yet, so a filter change asks again.
    if (state().orderPrefix.isEmpty()) add(GetOrderPrefixEvent{});
    auto next = state();
    // An explicit page wins; otherwise a new search, date or customer goes back to page 1, because
    // the old page number counted through another result. From page 4, a new search gives page 1,
    // while SetFilter{4, 20} stays on 4. A new limit alone keeps the page, so a caller changing
    // the limit has to send the page too.
    if (e.page)
        next.page = *e.page;
    else if (e.search || e.startDate || e.endDate || e.customer || e.clearCustomer)
        next.page = 1;
    if (e.limit) next.limit = *e.limit;
    if (e.search) next.search = *e.search;
    if (e.startDate) next.startDate = *e.startDate;
    if (e.endDate) next.endDate = *e.endDate;
    if (e.customer) next.customer = *e.customer;
    // Runs after the assignment above, so clearCustomer wins when both are set.
    if (e.clearCustomer) next.customer.reset();
    emit(next);
    add(GetOrdersEvent{});
    co_return;
}

QCoro::Task<> ReturnExchangeBloc::_onGetOrders(GetOrdersEvent, Emit emit) {
    const auto format = [](const QDateTime& d) { return d.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); };
    const auto& filter = emit.state();
    const std::optional<QString> customerId = filter.customer ? filter.customer->id : std::nullopt;
    auto ordersRead = _repository.getOrders(customerId, format(filter.startDate), format(filter.endDate), filter.limit,
                                            filter.page, filter.search, filter.shopId);
    // Built before it is awaited: a capturing lambda inside the co_await expression would be destroyed twice.
    auto tracking = emit.track(
        &ReturnExchangeState::getOrdersStatus, std::move(ordersRead),
        [](ReturnExchangeState& s, OrdersResponseEntity answer) {
            s.orders = std::move(answer.orders);
            s.maxOrdersCount = answer.count;
        },
        [](ReturnExchangeState& s, const std::exception_ptr& error) { s.errorMessage = ParseToErrorObject::errorMessage(error); },
        QStringLiteral("ReturnExchangeBloc: get orders"));
    const bool loaded = co_await std::move(tracking);
    if (!loaded) emit.effect(OrdersLoadFailed{emit.state().errorMessage});
}

QCoro::Task<> ReturnExchangeBloc::_onChangeStatus(ChangeStatusEvent) {
    auto next = state();
    next.getOrdersStatus = Progress::initial;
    emit(next);
    co_return;
}

}  // namespace marvo::return_exchange
