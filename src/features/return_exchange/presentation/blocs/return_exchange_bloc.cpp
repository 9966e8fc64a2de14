#include "features/return_exchange/presentation/blocs/return_exchange_bloc.h"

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
    on<GetOrderPrefixEvent>([this](GetOrderPrefixEvent e, Emitter<ReturnExchangeState> emit) {
        return _onGetOrderPrefix(e, std::move(emit));
    });
    on<GetOrdersEvent>(
        [this](GetOrdersEvent e, Emitter<ReturnExchangeState> emit) { return _onGetOrders(e, std::move(emit)); });
    on<SetFilter>([this](SetFilter e) { return _onSetFilter(std::move(e)); });
    on<ChangeStatusEvent>([this](ChangeStatusEvent e) { return _onChangeStatus(e); });
    add(GetOrderPrefixEvent{});
}

QCoro::Task<> ReturnExchangeBloc::_onGetOrderPrefix(GetOrderPrefixEvent, Emitter<ReturnExchangeState> emit) {
    try {
        auto read = _repository.getOrderPrefix();
        const QString prefix = co_await emit.guard(std::move(read));
        auto next = emit.state();
        next.orderPrefix = prefix;
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get order prefix error"), e);
    }
}

QCoro::Task<> ReturnExchangeBloc::_onSetFilter(SetFilter e) {
    if (state().orderPrefix.isEmpty()) add(GetOrderPrefixEvent{});
    auto next = state();
    if (e.page)
        next.page = *e.page;
    else if (e.search || e.startDate || e.endDate || e.customer || e.clearCustomer)
        next.page = 1;
    if (e.limit) next.limit = *e.limit;
    if (e.search) next.search = *e.search;
    if (e.startDate) next.startDate = *e.startDate;
    if (e.endDate) next.endDate = *e.endDate;
    if (e.customer) next.customer = *e.customer;
    if (e.clearCustomer) next.customer.reset();
    emit(next);
    add(GetOrdersEvent{});
    co_return;
}

QCoro::Task<> ReturnExchangeBloc::_onGetOrders(GetOrdersEvent, Emitter<ReturnExchangeState> emit) {
    auto next = emit.state();
    next.getOrdersStatus = Progress::inProgress;
    emit(next);
    const auto format = [](const QDateTime& d) { return d.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); };
    try {
        const std::optional<QString> customerId = next.customer ? next.customer->id : std::nullopt;
        auto read = _repository.getOrders(customerId, format(next.startDate), format(next.endDate), next.limit, next.page,
                                          next.search, next.shopId);
        auto answer = co_await emit.guard(std::move(read));
        next = emit.state();
        next.getOrdersStatus = Progress::success;
        next.orders = std::move(answer.orders);
        next.maxOrdersCount = answer.count;
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        Log::e(QStringLiteral("ReturnExchangeBloc: get orders error"), error);
        next = emit.state();
        next.getOrdersStatus = Progress::failure;
        next.errorMessage = ParseToErrorObject::errorMessage(error);
        emit(next);
    }
}

QCoro::Task<> ReturnExchangeBloc::_onChangeStatus(ChangeStatusEvent) {
    auto next = state();
    next.getOrdersStatus = Progress::initial;
    emit(next);
    co_return;
}

}  // namespace marvo::return_exchange
