/*
 * Holds the state of the order screen: the loaded order, its company and cashbox, and the lines
 * chosen for return. Loading an order may queue a second event for its cashbox, while the company
 * is loaded by an event of its own. The selection maps line ids to copies of the lines cut to the
 * quantity going back. An order fully covered by the one payment type can only be returned whole,
 * so its lines are selected on load and the selection events then leave them alone.
 */
#include "features/return_exchange/presentation/blocs/order_bloc.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"

namespace marvo::return_exchange {
namespace {

const std::vector<OrderItemEntity>& linesOf(const OrderEntity& order) {
    // Static, so that a reference can be returned for an order without lines too. Otherwise the
    // reference points into the order and is valid only as long as that is.
    static const std::vector<OrderItemEntity> none;
    return order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : none;
}

}  // namespace

int OrderState::returnableItemCount() const {
    int n = 0;
    for (const auto& line : linesOf(order))
        if (returnableQuantity(line) > 0) ++n;
    return n;
}

bool OrderState::isOnlyFullReturnAllowed() const { return OrderMarvoPayCoverage::isFullyPaidByMarvoPay(order); }

bool OrderState::canReturn() const {
    if (itemSelection.empty()) return false;
    // If only a full return is allowed and 3 lines are still returnable, a selection of 2 is
    // refused and one of 3 passes.
    return !isOnlyFullReturnAllowed() || static_cast<int>(itemSelection.size()) == returnableItemCount();
}

bool OrderState::allSelected() const {
    const int returnable = returnableItemCount();
    // With nothing returnable an empty selection would match 0 to 0, so that case is excluded.
    return returnable > 0 && static_cast<int>(itemSelection.size()) == returnable;
}

ReturnOrderArguments OrderState::arguments() const {
    ReturnOrderArguments out{order, {}};
    // Walks the order's lines instead of the map, which is sorted by id, to keep the order's own
    // sequence.
    for (const auto& line : linesOf(order)) {
        const auto found = itemSelection.find(line.id.value_or(QString()));
        if (found != itemSelection.end()) out.items.push_back(found->second);
    }
    return out;
}

OrderItemEntity OrderBloc::selectedItem(const OrderItemEntity& line, double quantity) {
    OrderItemEntity out = line;
    out.measurementValue = Num(quantity);
    // The total is scaled to the quantity: 3 units for 300 give 200 when 2 go back. An absent sold
    // quantity counts as 1.
    out.totalPrice = Num(numOr(line.totalPrice) / numOr(line.measurementValue, 1) * quantity);
    return out;
}

std::map<QString, OrderItemEntity> OrderBloc::returnableSelection(const OrderEntity& order) {
    std::map<QString, OrderItemEntity> out;
    for (const auto& line : linesOf(order)) {
        const double q = returnableQuantity(line);
        // Fully returned lines are left out, so the size of this map can be compared with
        // returnableItemCount().
        if (q > 0) out.emplace(line.id.value_or(QString()), selectedItem(line, q));
    }
    return out;
}

OrderBloc::OrderBloc(ReturnExchangeRepository& repository) : Bloc(OrderState{}), _repository(repository) {
    on<GetOrderEvent>([this](GetOrderEvent e, Emit emit) { return _onGetOrder(std::move(e), std::move(emit)); });
    on<SelectItemEvent>([this](SelectItemEvent e) { return _onSelectItem(std::move(e)); });
    on<SelectAllEvent>([this](SelectAllEvent e) { return _onSelectAll(e); });
    on<GetCompany>([this](GetCompany e, Emit emit) { return _getCompany(std::move(e), std::move(emit)); });
    on<GetCashbox>([this](GetCashbox e, Emit emit) { return _getCashbox(std::move(e), std::move(emit)); });
}

QCoro::Task<> OrderBloc::_onGetOrder(GetOrderEvent e, Emit emit) {
    auto orderRead = _repository.getOrder(e.orderId);
    std::optional<QString> cashboxId;
    // Built before it is awaited: a capturing lambda inside the co_await expression would be destroyed twice.
    auto tracking = emit.track(
        &OrderState::getOrderStatus, std::move(orderRead),
        [&cashboxId](OrderState& s, OrderEntity order) {
            if (order.orderDetail && order.orderDetail->cashboxId && !order.orderDetail->cashboxId->isEmpty())
                cashboxId = order.orderDetail->cashboxId;
            // Must come before the next line, which moves the order away.
            if (OrderMarvoPayCoverage::isFullyPaidByMarvoPay(order)) s.itemSelection = returnableSelection(order);
            s.order = std::move(order);
        },
        {}, QStringLiteral("OrderBloc: get order"));
    const bool loaded = co_await std::move(tracking);
    // The cashbox is fetched by a separate event once the order is in the state, so a failed
    // cashbox read does not affect the loaded order.
    if (loaded && cashboxId) add(GetCashbox{*cashboxId});
}

QCoro::Task<> OrderBloc::_onSelectItem(SelectItemEvent e) {
    const auto& current = state();
    if (current.isOnlyFullReturnAllowed()) co_return;
    const auto& lines = linesOf(current.order);
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const OrderItemEntity& l) { return l.id == e.lineId; });
    if (line == lines.end()) {
        Log::e(QStringLiteral("Error selecting item"), QStringLiteral("no line with id ") + e.lineId);
        co_return;
    }
    // The change is made on a copy, so `line`, which points into the current state, stays valid
    // until the emit.
    auto next = current;
    // Works as a toggle: erase returns 0 when the line was not selected, and only then is it
    // added.
    if (!next.itemSelection.erase(e.lineId)) next.itemSelection.emplace(e.lineId, selectedItem(*line, e.quantity));
    emit(next);
}

QCoro::Task<> OrderBloc::_onSelectAll(SelectAllEvent) {
    const auto& current = state();
    if (current.isOnlyFullReturnAllowed()) co_return;
    auto next = current;
    // A partial selection is completed first; only a complete one is cleared.
    if (static_cast<int>(next.itemSelection.size()) == next.returnableItemCount())
        next.itemSelection.clear();
    else
        next.itemSelection = returnableSelection(next.order);
    emit(next);
}

QCoro::Task<> OrderBloc::_getCompany(GetCompany e, Emit emit) {
    auto companyRead = valueOrNothing(_repository.getCompany(e.companyId), QStringLiteral("Error getting company"));
    auto company = co_await emit.guard(std::move(companyRead));
    // A failed read leaves the state as it was.
    if (!company) co_return;
    // Read after the await, so that changes emitted in the meantime, such as the loaded order, are
    // not overwritten.
    auto next = emit.state();
    next.company = std::move(*company);
    emit(next);
}

QCoro::Task<> OrderBloc::_getCashbox(GetCashbox e, Emit emit) {
    auto cashboxRead = valueOrNothing(_repository.getCashBox(e.cashboxId), QStringLiteral("OrderBloc: get cashbox error"));
    auto cashbox = co_await emit.guard(std::move(cashboxRead));
    // The outer optional is empty when the read failed, the inner one when there is no such
    // cashbox.
    if (!cashbox || !*cashbox) co_return;
    auto next = emit.state();
    next.cashbox = std::move(*cashbox);
    emit(next);
}

}  // namespace marvo::return_exchange
