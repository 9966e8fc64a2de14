/*
 * Parks the open cheque and turns stored orders into cheques: an order is restored as a sale or a
 * postponed cheque, or gets a new return order whose lines can then be changed. The handlers await
 * the store first, build the cheque in a local variable and put it into a fresh copy of the state
 * through placeCheque, so the screen sees a finished cheque or none. A failure that stops the work
 * is told to the cashier. The handlers that await raise the shared _running count until they end.
 */
#include <algorithm>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/till/public/parent_payment_entity.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {

namespace {


// Restoring and returning both ask this first, so an order whose number already stands on a cheque
// is refused before anything is read or written. The match is on the number, not on the order's
// id.
bool numberIsOpen(const GroceryState& state, const std::optional<QString>& orderNumber) {
    const QString number = orderNumber.value_or(QString());
    return std::any_of(state.cheques.begin(), state.cheques.end(),
                       [&](const GroceryChequeEntity& c) { return c.chequeNumber == number; });
}

// A line whose product carries a fiscal class or package code needs the fiscal module's own
// exchange rules, which this mode does not follow.
bool carriesFiscalCodes(const SaleOrderItemEntity& line) {
    if (!line.product || !line.product->customFields) return false;
    for (const auto& field : *line.product->customFields) {
        const QString name = field.customFieldSystemName.value_or(QString());
        // A field that is present but empty does not count: CLASS_CODE holding an empty text lets
        // the search go on, while one with a value ends it with true.
        if ((name == u"CLASS_CODE" || name == u"PACKAGE_CODE_OFD") && !field.customFieldValue.value_or(QString()).isEmpty())
            return true;
    }
    return false;
}

}  // namespace

void GroceryBloc::placeCheque(GroceryState& state, GroceryChequeEntity cheque) {
    // A blank last cheque is replaced so that it does not stay beside the opened order. With [A,
    // blank] the result is [A, new]; with [A, B] it is [A, B, new]. A blank cheque earlier in the
    // list is left alone.
    if (!state.cheques.empty() && state.cheques.back().isEmptyCart()) {
        state.cheques.back() = std::move(cheque);
    } else {
        state.cheques.push_back(std::move(cheque));
    }
    // Both branches leave the new cheque last, so the size is at least 1 here and size - 1 is its
    // index. The selection goes back to 0 because the old one pointed into another cheque's lines.
    state.activeChequeIndex = static_cast<int>(state.cheques.size()) - 1;
    state.selectedItemIndex = 0;
}

// The customer is not worth losing the cheque for: a missing id, a failed load and an unknown
// customer all give an empty entity, and the callers go on. The parameters are taken by value
// because the coroutine may still need them after the caller's expression has ended.
QCoro::Task<CustomerEntity> GroceryBloc::customerOf(std::optional<QString> customerId, Emit emit) {
    if (!customerId || customerId->isEmpty()) co_return CustomerEntity{};
    auto loading = attempt(_orders.customer(*customerId));
    const Attempt<std::optional<CustomerEntity>> found = co_await emit.guard(std::move(loading));
    if (found.failure) {
        Log::e(QStringLiteral("GroceryBloc: loading the cheque's customer failed"), found.failure);
        co_return CustomerEntity{};
    }
    // Two layers are opened here: the attempt says whether the call worked, the optional inside it
    // whether a customer was found.
    co_return found.value->value_or(CustomerEntity{});
}

void GroceryBloc::registerReturnHandlers() {
    on<GroceryPostponeEvent>([this](GroceryPostponeEvent e, Emit emit) { return _postpone(std::move(e), std::move(emit)); });
    on<GroceryRestoreOrderEvent>(
        [this](GroceryRestoreOrderEvent e, Emit emit) { return _restoreOrder(std::move(e), std::move(emit)); });
    on<GroceryCreateReturnEvent>(
        [this](GroceryCreateReturnEvent e, Emit emit) { return _createReturn(std::move(e), std::move(emit)); });
    // This handler does its work without awaiting, so it can lend the event and emit by reference.
    // The three above suspend and must own theirs.
    on<GroceryReturnQuantityEvent>([this](GroceryReturnQuantityEvent e, Emit emit) -> QCoro::Task<> {
        _returnQuantity(e, emit);
        co_return;
    });
}

QCoro::Task<> GroceryBloc::_postpone(GroceryPostponeEvent event, Emit emit) {
    ++_running;
    // The destructor lowers the count on every way out, an early co_return or an exception
    // included, so a new exit added later needs no code of its own.
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    // Parking takes the id of the order this step gives back, so the two cannot be swapped, and
    // without an order nothing is parked.
    auto writing = currentOrder(event.cashboxId, event.cashboxName);
    const std::optional<SaleOrderEntity> order = co_await emit.guard(std::move(writing));
    if (!order) co_return;  // already told as orderCannotUpdate
    auto parking = attempt(_orders.createPostpone(event.comment, order->orderId.value_or(QString()), event.time));
    const Attempt<void> parked = co_await emit.guard(std::move(parking));
    if (parked.failure) {
        Log::e(QStringLiteral("GroceryBloc: postponing the cheque failed"), parked.failure);
        _raise(emit, GroceryError::postponeCannotCreate);
        co_return;
    }
    // The state is read again after the awaits, since other events may have changed it meanwhile.
    // The cheque is not closed here: the effect below only reports which order was parked.
    auto next = emit.state();
    next.showCheque = event.showCheque;
    emit(std::move(next));
    emit.effect(GroceryPostponed{order->orderId.value_or(QString()), event.showCheque});
}

QCoro::Task<> GroceryBloc::_restoreOrder(GroceryRestoreOrderEvent event, Emit emit) {
    ++_running;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    if (numberIsOpen(emit.state(), event.order.orderNumber)) {
        _raise(emit, GroceryError::orderAlreadyInCheque);
        co_return;
    }
    try {
        const OrderDetailEntity detail = event.order.orderDetail.value_or(OrderDetailEntity{});
        const auto orderItems = detail.orderItems.value_or(std::vector<OrderItemEntity>{});
        std::map<QString, std::optional<Num>> discountByProduct;
        for (const auto& item : orderItems) discountByProduct.emplace(item.productId.value_or(QString()), item.discountValue);
        auto lines = _orders.chequeLinesOf(orderItems);
        for (auto& line : lines) {
            if (discountTypeOf(line.discountUnit) != DiscountType::amount) continue;
            // An unknown product gets an empty optional from the map and so lands in the branch
            // that clears the discount.
            const auto value = discountByProduct[line.productId.value_or(line.id.value_or(QString()))];
            if (value) {
                line.discountUnit = QStringLiteral("amount");
                line.discountPercent = value;
            } else {
                // Unit and value are cleared together, so the line is not left with a discount
                // unit that has no amount.
                line.discountUnit = QString();
                line.discountPercent = std::nullopt;
            }
        }
        auto finding = customerOf(detail.customerId, emit);
        const CustomerEntity customer = co_await std::move(finding);

        GroceryChequeEntity cheque;
        cheque.chequeId = event.order.id.value_or(QString());
        cheque.chequeNumber = event.order.orderNumber.value_or(QString());
        // A discount of zero leaves the cheque's own default type and value in place.
        if (valueOf(detail.discountValue) > 0) {
            cheque.discountType = discountTypeOf(detail.discountUnit);
            cheque.discountValue = *detail.discountValue;
        }
        cheque.customer = customer;
        cheque.note = detail.comment.value_or(QString());
        cheque.saleType = event.isPostpone ? ChequeSaleType::postponeSale : ChequeSaleType::sale;
        cheque.items = std::move(lines);
        cheque.isDraft = !event.isPostpone;
        auto next = emit.state();
        placeCheque(next, std::move(cheque));
        emit(std::move(next));
    } catch (const HandlerEnded&) {
        // An ended handler is passed on as it is, neither logged nor told as a failed restore. The
        // clause must stay ahead of the broader one below, because the first clause that matches
        // wins.
        throw;
    } catch (const std::exception& e) {
        // Told, not only logged: the cashier chose an order and nothing opened.
        Log::e(QStringLiteral("GroceryBloc: restoring the order failed"), e);
        _raise(emit, GroceryError::orderCannotRestore);
    }
}

// The order of steps matters: the refusals and the reading of the debt come before the return
// order is written, so when one of them stops the work no return order has been written. The
// customer is loaded last, and a failure there does not undo the return.
QCoro::Task<> GroceryBloc::_createReturn(GroceryCreateReturnEvent event, Emit emit) {
    ++_running;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    if (numberIsOpen(emit.state(), event.order.orderNumber)) {
        _raise(emit, GroceryError::orderAlreadyInCheque);
        co_return;
    }
    // Keeps the quantity that may go back, by product id. It is filled before the store call and
    // read again below, where it becomes the upper limit of the written lines.
    std::map<QString, double> mostBack;
    for (const auto& item : event.returnItems) {
        const double quantity = valueOf(item.measurementValue);
        if (quantity < 0) {
            Log::w(QStringLiteral("GroceryBloc: a negative returned quantity was refused"));
            _raise(emit, GroceryError::chequeCannotCreate);
            co_return;
        }
        mostBack[item.productId.value_or(QString())] = quantity;
    }
    const OrderDetailEntity detail = event.order.orderDetail.value_or(OrderDetailEntity{});
    const auto parentPayments = toParentPayments(detail.orderPayments.value_or(std::vector<OrderPaymentEntity>{}));
    // An open debt or a loyalty payment is enough to make this false, even when the stored
    // payments themselves are all of the one type.
    const bool fullyByQr = valueOf(event.order.debt ? event.order.debt->amount : std::nullopt) <= 0 &&
                           valueOf(detail.loyaltyPayment) <= 0 && isFullyPaidByMarvoPay(parentPayments);
    // Adds up the payments of this one type and skips the others: 30000 and 20000 by it plus 10000
    // in cash give 50000.
    double qrRefundable = 0;
    for (const auto& payment : parentPayments)
        if (payment.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId)) qrRefundable += payment.paidAmount.toDouble();

    const QString parentId = event.order.id.value_or(QString());
    auto reading = attempt(_orders.returnedDebtAmount(parentId));
    const Attempt<double> returnedDebt = co_await emit.guard(std::move(reading));
    if (returnedDebt.failure) {
        Log::e(QStringLiteral("GroceryBloc: reading the debt already returned failed"), returnedDebt.failure);
        _raise(emit, GroceryError::chequeCannotCreate);
        co_return;
    }
    // What earlier returns already took off the debt is subtracted. A debt of 50000 with 20000
    // returned leaves 30000; with 60000 returned it would be -10000, which the cheque below stores
    // as 0.
    const double debt = valueOf(event.order.debt ? event.order.debt->amount : std::nullopt) - *returnedDebt.value;

    // The return order belongs to the cashbox of the order it returns.
    auto writing = attempt(_orders.returnOrder(detail.cashboxId.value_or(QString()), event.returnItems, event.labels, parentId,
                                               setting("currentShopId")));
    const Attempt<QuickSaleOrders::ReturnWritten> written = co_await emit.guard(std::move(writing));
    if (written.failure) {
        Log::e(QStringLiteral("GroceryBloc: writing the return order failed"), written.failure);
        _raise(emit, GroceryError::chequeCannotCreate);
        co_return;
    }
    auto finding = customerOf(detail.customerId, emit);
    const CustomerEntity customer = co_await std::move(finding);

    GroceryChequeEntity cheque;
    // When the written order brings no id, the cheque goes under the id of the order being
    // returned, so that later events can still find it.
    cheque.chequeId = written.value->orderId.isEmpty() ? parentId : written.value->orderId;
    cheque.chequeNumber = written.value->orderNumber;
    cheque.customer = customer;
    cheque.saleType = ChequeSaleType::returnSale;
    cheque.returnItems = written.value->lines;
    bool fiscalCodes = false;
    for (auto& line : cheque.returnItems) {
        // The key must be the same product id the limits were stored under. A product not found
        // there gets a limit of 0, and _returnQuantity then cuts any quantity for it down to 0.
        const QString productId = line.productId.value_or(line.product ? line.product->id.value_or(QString()) : QString());
        line.availableMeasurementValue = Num(mostBack[productId]);
        fiscalCodes = fiscalCodes || carriesFiscalCodes(line);
    }
    // An exchange is ruled out by a payment made wholly by the QR type, or by a fiscal code on a
    // line when the cashbox has the fiscal module. Either one alone is enough.
    cheque.canExchange = !fullyByQr && !(event.hasCashboxEpos && fiscalCodes);
    cheque.debtAmount = Num(debt > 0 ? debt : 0.0);
    cheque.marvoPayRefundableAmount = Num(qrRefundable);
    cheque.parentPayments = parentPayments;
    cheque.parentFullyPaidByMarvoPay = fullyByQr;
    auto next = emit.state();
    placeCheque(next, std::move(cheque));
    emit(std::move(next));
}

void GroceryBloc::_returnQuantity(const GroceryReturnQuantityEvent& event, const Emit& emit) {
    const auto& state = emit.state();
    const auto chequeIndex = state.chequeIndexOf(event.chequeId);
    if (!chequeIndex) return;
    const auto& cheque = state.cheques[*chequeIndex];
    auto found = std::find_if(cheque.returnItems.begin(), cheque.returnItems.end(),
                              [&](const SaleOrderItemEntity& l) { return l.id.value_or(QString()) == event.lineId; });
    if (found == cheque.returnItems.end()) {
        Log::w(QStringLiteral("GroceryBloc: returned line %1 is gone, quantity dropped").arg(event.lineId));
        return;
    }
    // This stands before the branch for zero, so a line of such a cheque cannot be taken out
    // either: the return stays whole.
    if (cheque.parentFullyPaidByMarvoPay) return _raise(emit, GroceryError::marvoPayFullReturnOnly);
    if (event.quantity < 0) {
        Log::w(QStringLiteral("GroceryBloc: a negative returned quantity was refused"));
        return _raise(emit, GroceryError::quantityExceeded, found->product);
    }
    // The state is read-only here, so the change is made on a copy. The position is kept as a
    // number because the found iterator belongs to the original list and cannot be used on the
    // copy.
    auto lines = cheque.returnItems;
    const auto at = static_cast<std::size_t>(found - cheque.returnItems.begin());
    if (event.quantity == 0) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        // A return without lines is not kept: taking out the last one closes the whole cheque
        // through its own event, and the list is not written back.
        if (lines.empty()) {
            add(GroceryDeleteChequeEvent{cheque.chequeId, false});
            return;
        }
    } else {
        auto& line = lines[at];
        const double most = valueOf(line.availableMeasurementValue);
        double quantity = event.quantity;
        // Too much is told and then cut, not refused: with a limit of 3, a request for 5 shows the
        // error and sets 3.
        if (quantity > most) {
            _raise(emit, GroceryError::quantityExceeded, line.product);
            quantity = most;
        }
        const double before = valueOf(line.returnedMeasurementValue);
        // The price follows the quantity at the line's present unit price: 30000 for 3 becomes
        // 20000 for 2. With no earlier quantity there is nothing to divide by, so the total stays
        // as it is.
        if (before != 0) line.totalPrice = Num(valueOf(line.totalPrice) / before * quantity);
        line.returnedMeasurementValue = Num(quantity);
    }
    // The cheque is looked up again by its id, and the lines go in through applyChequeChange like
    // other cheque changes.
    withCheque(emit, event.chequeId, [&](GroceryChequeEntity& changed) {
        ChequeChange change;
        change.returnItems = std::move(lines);
        changed = applyChequeChange(changed, std::move(change));
        return true;
    });
}

}  // namespace marvo
