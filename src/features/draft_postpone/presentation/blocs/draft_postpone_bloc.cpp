#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"

#include "core/services/logging/log.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"

namespace marvo::draft_postpone {
namespace {

std::optional<QDate> dayOf(const std::optional<QDateTime>& d) {
    return d ? std::optional(d->toLocalTime().date()) : std::nullopt;
}

QString customerIdOf(const std::optional<CustomerEntity>& c) { return c && c->id ? *c->id : QString(); }

}  // namespace

DraftPostponeBloc::DraftPostponeBloc(DraftPostponeRepository& repository, QString shopId)
    : Bloc([&] {
          DraftPostponeState s;
          s.shopId = std::move(shopId);
          return s;
      }()),
      _repository(repository) {
    on<GetDrafts>([this](GetDrafts e, Emitter<DraftPostponeState> emit) { return _onGetDrafts(std::move(e), emit); });
    on<GetPostpones>(
        [this](GetPostpones e, Emitter<DraftPostponeState> emit) { return _onGetPostpones(std::move(e), emit); });
    on<UpdateOrders>([this](UpdateOrders e) { return _updateOrders(std::move(e)); });
    on<GetOrder>([this](GetOrder e, Emitter<DraftPostponeState> emit) { return _onGetOrder(std::move(e), emit); });
    on<GetCustomer>([this](GetCustomer e, Emitter<DraftPostponeState> emit) { return _onGetCustomer(std::move(e), emit); });
    on<DeleteOrder>([this](DeleteOrder e, Emitter<DraftPostponeState> emit) { return _onDeleteOrder(std::move(e), emit); });
    on<ChangeStatus>([this](ChangeStatus e) { return _onChangeStatus(e); });
    // Only the shown postponed page can change on screen: that page is what the refresh reads.
    _refreshed = _repository.watchOrders([this] {
        QStringList ids;
        for (const auto& [id, order] : state().postpones)
            if (!id.isEmpty()) ids << id;
        return ids;
    });
    _refresh = _refreshed.listen(
                       [this](const std::vector<OrderEntity>& orders) {
                           if (!orders.empty()) add(UpdateOrders{orders});
                       },
                       [](const std::exception_ptr& error) {
                           Log::e(QStringLiteral("DraftPostponeBloc: refresh error"), error);
                       });
}

void DraftPostponeBloc::close() {
    _refresh.cancel();
    Bloc::close();
}

QCoro::Task<> DraftPostponeBloc::_onGetDrafts(GetDrafts e, Emitter<DraftPostponeState> emit) {
    auto next = emit.state();
    next.getDraftsStatus = Progress::inProgress;
    emit(next);
    try {
        // Drafts are limited to the shop like postponed orders: another shop's cart is not restored here.
        auto read = _repository.getOrders(customerIdOf(e.customer), true, e.limit, {}, e.page, next.shopId,
                                          e.search.value_or(QString()), dayOf(e.startDate), dayOf(e.endDate));
        auto answer = co_await emit.guard(std::move(read));
        next = emit.state();
        next.drafts = std::move(answer.orders);
        next.maxDraftCount = answer.count;
        next.draftPage = e.page;
        next.limit = e.limit;
        next.startDate = e.startDate;
        next.endDate = e.endDate;
        next.customer = e.customer;
        next.filterCustomer = e.customer;
        next.search = e.search;
        next.getDraftsStatus = Progress::success;
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("DraftPostponeBloc: get drafts error"), std::current_exception());
        next = emit.state();
        next.getDraftsStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> DraftPostponeBloc::_onGetPostpones(GetPostpones e, Emitter<DraftPostponeState> emit) {
    auto next = emit.state();
    next.getPostponesStatus = Progress::inProgress;
    emit(next);
    const std::vector<Option> statuses = e.statuses ? *e.statuses : next.statuses;
    QStringList keys;
    for (const auto& s : statuses) keys << s.key;
    try {
        auto read = _repository.getOrders(customerIdOf(e.customer), false, e.limit, keys, e.page, next.shopId,
                                          e.search.value_or(QString()), dayOf(e.startDate), dayOf(e.endDate));
        auto answer = co_await emit.guard(std::move(read));
        next = emit.state();
        next.postpones.clear();
        for (auto& order : answer.orders) next.postpones.emplace_back(order.id.value_or(QString()), std::move(order));
        next.maxPostponeCount = answer.count;
        next.postponePage = e.page;
        next.limit = e.limit;
        next.startDate = e.startDate;
        next.endDate = e.endDate;
        next.customer = e.customer;
        next.filterCustomer = e.customer;
        next.search = e.search;
        next.statuses = statuses;
        next.getPostponesStatus = Progress::success;
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("DraftPostponeBloc: get postpones error"), std::current_exception());
        next = emit.state();
        next.getPostponesStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> DraftPostponeBloc::_updateOrders(UpdateOrders e) {
    auto next = state();
    for (const auto& order : e.orders) {
        const QString id = order.id.value_or(QString());
        for (auto& [key, shown] : next.postpones)
            if (key == id) shown = order;
    }
    emit(next);
    co_return;
}

QCoro::Task<> DraftPostponeBloc::_onGetOrder(GetOrder e, Emitter<DraftPostponeState> emit) {
    auto next = emit.state();
    next.getOrderStatus = Progress::inProgress;
    emit(next);
    try {
        auto read = _repository.getOrder(e.orderId);
        auto order = co_await emit.guard(std::move(read));
        const std::optional<QString> customerId = order.orderDetail ? order.orderDetail->customerId : std::nullopt;
        next = emit.state();
        next.order = std::move(order);
        next.customer.reset();
        next.getOrderStatus = Progress::success;
        // The lookup that follows is announced at once, so a screen can wait for it.
        next.getCustomerStatus = customerId && !customerId->isEmpty() ? Progress::inProgress : Progress::initial;
        emit(next);
        add(GetCustomer{customerId});
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("DraftPostponeBloc: get order error"), std::current_exception());
        next = emit.state();
        next.getOrderStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> DraftPostponeBloc::_onGetCustomer(GetCustomer e, Emitter<DraftPostponeState> emit) {
    if (!e.customerId || e.customerId->isEmpty()) co_return;
    auto next = emit.state();
    next.getCustomerStatus = Progress::inProgress;
    emit(next);
    try {
        auto read = _repository.getCustomer(*e.customerId);
        auto customer = co_await emit.guard(std::move(read));
        next = emit.state();
        next.customer = std::move(customer);
        next.getCustomerStatus = Progress::success;
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("DraftPostponeBloc: get customer error"), std::current_exception());
        next = emit.state();
        next.getCustomerStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> DraftPostponeBloc::_onDeleteOrder(DeleteOrder e, Emitter<DraftPostponeState> emit) {
    auto next = emit.state();
    next.deleteOrderStatus = Progress::inProgress;
    emit(next);
    try {
        auto write = _repository.deleteOrder(e.orderId);
        co_await emit.guard(std::move(write));
        next = emit.state();
        next.deleteOrderStatus = Progress::success;
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        next = emit.state();
        next.deleteOrderStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> DraftPostponeBloc::_onChangeStatus(ChangeStatus e) {
    auto next = state();
    next.deleteOrderStatus = e.status;
    emit(next);
    co_return;
}

}  // namespace marvo::draft_postpone
