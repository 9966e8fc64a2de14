/*
 * Turns events about drafts and postponed orders into repository calls and writes the answers into
 * one shared state. Reads and the deletion go through emit.track, which is given the status field,
 * the task and the function that applies the answer. Opening an order is a chain: GetOrder stores
 * the order and queues GetCustomer, and OrderReadFinished ends it. A repository stream over the
 * shown postponed ids feeds changed orders back in as UpdateOrders.
 */
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"

#include "core/services/logging/log.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"

namespace marvo::draft_postpone {
namespace {

// The repository takes calendar days, so the local date is used: at UTC+5, 20:30 UTC on 1 March
// becomes 2 March.
std::optional<QDate> dayOf(const std::optional<QDateTime>& d) {
    return d ? std::optional(d->toLocalTime().date()) : std::nullopt;
}

// No customer and a customer without an id both give an empty string, which the list reads pass as
// the customer id.
QString customerIdOf(const std::optional<CustomerEntity>& c) { return c && c->id ? *c->id : QString(); }

}  // namespace

DraftPostponeBloc::DraftPostponeBloc(DraftPostponeRepository& repository, QString shopId)
    : Bloc([&] {
          DraftPostponeState s;
          // Both list reads take the shop id from the state, so it must be there before the first
          // event.
          s.shopId = std::move(shopId);
          return s;
      }()),
      _repository(repository) {
    on<GetDrafts>([this](GetDrafts e, Emit emit) { return _onGetDrafts(std::move(e), emit); });
    on<GetPostpones>(
        [this](GetPostpones e, Emit emit) { return _onGetPostpones(std::move(e), emit); });
    on<UpdateOrders>([this](UpdateOrders e) { return _updateOrders(std::move(e)); });
    on<GetOrder>([this](GetOrder e, Emit emit) { return _onGetOrder(std::move(e), emit); });
    on<GetCustomer>([this](GetCustomer e, Emit emit) { return _onGetCustomer(std::move(e), emit); });
    on<DeleteOrder>([this](DeleteOrder e, Emit emit) { return _onDeleteOrder(std::move(e), emit); });
    on<ChangeStatus>([this](ChangeStatus e) { return _onChangeStatus(e); });
    // Only the shown postponed page can change on screen: that page is what the refresh reads.
    _refreshed = _repository.watchOrders([this] {
        QStringList ids;
        // The ids are taken from the state at each call, not at construction, when the page is
        // still empty. Orders without an id are skipped because they cannot be looked up again.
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
    // The subscription goes first, so that a refresh does not add an event to a bloc that is
    // closing.
    _refresh.cancel();
    Bloc::close();
}

QCoro::Task<> DraftPostponeBloc::_onGetDrafts(GetDrafts e, Emit emit) {
    // Drafts are limited to the shop like postponed orders: another shop's cart is not restored here.
    auto draftsRead = _repository.getOrders(customerIdOf(e.customer), true, e.limit, {}, e.page, emit.state().shopId,
                                            e.search.value_or(QString()), dayOf(e.startDate), dayOf(e.endDate));
    // Built before it is awaited: a capturing lambda inside the co_await expression would be destroyed twice.
    auto tracking = emit.track(
        &DraftPostponeState::getDraftsStatus, std::move(draftsRead),
        [&e](DraftPostponeState& s, OrdersResponseEntity answer) {
            // Page and filter are stored together with the rows they produced, so the pager and
            // the filter panel describe the list on screen and not a request still running. `e`
            // may be captured by reference because it lives in this coroutine until the await
            // ends.
            s.drafts = std::move(answer.orders);
            s.maxDraftCount = answer.count;
            s.draftPage = e.page;
            s.limit = e.limit;
            s.startDate = e.startDate;
            s.endDate = e.endDate;
            s.customer = e.customer;
            s.filterCustomer = e.customer;
            s.search = e.search;
        },
        {}, QStringLiteral("DraftPostponeBloc: get drafts"));
    co_await std::move(tracking);
}

QCoro::Task<> DraftPostponeBloc::_onGetPostpones(GetPostpones e, Emit emit) {
    // A request without statuses reuses the applied ones, which is how paging keeps them; an empty
    // list is a choice of its own and replaces them. This is a copy because the state can change
    // during the read.
    const std::vector<Option> statuses = e.statuses ? *e.statuses : emit.state().statuses;
    QStringList keys;
    for (const auto& s : statuses) keys << s.key;
    auto postponesRead = _repository.getOrders(customerIdOf(e.customer), false, e.limit, keys, e.page, emit.state().shopId,
                                               e.search.value_or(QString()), dayOf(e.startDate), dayOf(e.endDate));
    auto tracking = emit.track(
        &DraftPostponeState::getPostponesStatus, std::move(postponesRead),
        [&e, &statuses](DraftPostponeState& s, OrdersResponseEntity answer) {
            s.postpones.clear();
            // The id is copied out before the pair is built, so moving the order in the same call
            // does not empty its key.
            for (auto& order : answer.orders) s.postpones.emplace_back(order.id.value_or(QString()), std::move(order));
            s.maxPostponeCount = answer.count;
            s.postponePage = e.page;
            s.limit = e.limit;
            s.startDate = e.startDate;
            s.endDate = e.endDate;
            s.customer = e.customer;
            s.filterCustomer = e.customer;
            s.search = e.search;
            s.statuses = statuses;
        },
        {}, QStringLiteral("DraftPostponeBloc: get postpones"));
    co_await std::move(tracking);
}

QCoro::Task<> DraftPostponeBloc::_updateOrders(UpdateOrders e) {
    auto next = state();
    for (const auto& order : e.orders) {
        const QString id = order.id.value_or(QString());
        // Rows are replaced in place, so their order and the count stay. With a and b shown, an
        // update for b and c changes b and ignores c.
        for (auto& [key, shown] : next.postpones)
            if (key == id) shown = order;
    }
    emit(next);
    co_return;
}

QCoro::Task<> DraftPostponeBloc::_onGetOrder(GetOrder e, Emit emit) {
    auto orderRead = _repository.getOrder(e.orderId);
    std::optional<QString> customerId;
    auto tracking = emit.track(
        &DraftPostponeState::getOrderStatus, std::move(orderRead),
        [&customerId](DraftPostponeState& s, OrderEntity order) {
            // Must be read before the order is moved on the next line; the variable outlives the
            // callback and is used after the await.
            customerId = order.orderDetail ? order.orderDetail->customerId : std::nullopt;
            s.order = std::move(order);
            // The previous order's customer is dropped, so a failed lookup cannot pair it with
            // this order.
            s.customer.reset();
            // The lookup that follows is announced at once, so a screen can wait for it.
            s.getCustomerStatus = customerId && !customerId->isEmpty() ? Progress::inProgress : Progress::initial;
        },
        {}, QStringLiteral("DraftPostponeBloc: get order"));
    const bool loaded = co_await std::move(tracking);
    // A loaded order leaves the effect to the customer handler, even without a customer id; only a
    // failed read ends the chain here.
    if (loaded)
        add(GetCustomer{customerId});
    else
        emit.effect(OrderReadFinished{});
}

QCoro::Task<> DraftPostponeBloc::_onGetCustomer(GetCustomer e, Emit emit) {
    if (!e.customerId || e.customerId->isEmpty()) {
        emit.effect(OrderReadFinished{});
        co_return;
    }
    auto customerRead = _repository.getCustomer(*e.customerId);
    auto tracking = emit.track(
        &DraftPostponeState::getCustomerStatus, std::move(customerRead),
        [](DraftPostponeState& s, CustomerEntity customer) { s.customer = std::move(customer); }, {},
        QStringLiteral("DraftPostponeBloc: get customer"));
    co_await std::move(tracking);
    // Sent whether or not the lookup succeeded, since a requested completion waits for it.
    emit.effect(OrderReadFinished{});
}

QCoro::Task<> DraftPostponeBloc::_onDeleteOrder(DeleteOrder e, Emit emit) {
    auto deleting = _repository.deleteOrder(e.orderId);
    auto tracking = emit.track(&DraftPostponeState::deleteOrderStatus, std::move(deleting), {}, {},
                                             QStringLiteral("DraftPostponeBloc: delete order"));
    const bool deleted = co_await std::move(tracking);
    // Without the effect the detail sheet stays open after a failed deletion.
    if (deleted) emit.effect(OrderDeleted{});
}

QCoro::Task<> DraftPostponeBloc::_onChangeStatus(ChangeStatus e) {
    auto next = state();
    next.deleteOrderStatus = e.status;
    emit(next);
    co_return;
}

}  // namespace marvo::draft_postpone
