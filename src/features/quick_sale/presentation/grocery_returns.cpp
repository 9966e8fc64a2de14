/*
 * Opens a return cheque for a sold order and lets its line quantities be changed afterwards.
 * createReturn checks the request, reads the debt already returned, writes the return order and
 * builds a cheque from what was written; setQuantity then edits that cheque's lines within the
 * caps set here. When the last returned line goes, the cheque is deleted, or keepNewGoods turns it
 * into a plain sale if it holds new goods. Failures of the order store arrive as Attempt values,
 * so each step decides whether to stop with an error or to log and go on.
 */
#include "features/quick_sale/presentation/grocery_returns.h"

#include <QHash>

#include <algorithm>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/till/public/parent_payment_entity.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_cheque_book.h"
#include "shared/domain/fiscal_codes.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {

namespace {

// Caps each written return line at what was chosen of its own sold line (`chosen` and `lineIds`
// are in step; a line without its own choice holds what was chosen of its product), and says
// whether any of them has a fiscal code: such a line needs the fiscal module's own exchange rules,
// which this mode does not follow.
bool capEachLine(std::vector<SaleOrderItemEntity>& lines, const std::vector<OrderItemEntity>& chosen,
                 const std::vector<QString>& lineIds, std::map<QString, double>& mostOfProduct) {
    QHash<QString, double> mostOfLine;
    // Chosen items and line ids are paired by position, up to the shorter list. With 2 chosen for
    // line a and 5 for line b of the same product, a is capped at 2 and b at 5.
    for (std::size_t i = 0; i < chosen.size() && i < lineIds.size(); ++i)
        mostOfLine.insert(lineIds[i], valueOf(chosen[i].measurementValue));
    bool fiscalCodes = false;
    for (auto& line : lines) {
        const QString productId = line.productId.value_or(line.product ? line.product->id.value_or(QString()) : QString());
        // The line's own figure wins over the product's. A line matching neither gets a cap of 0,
        // since operator[] adds a zero entry for an unknown product; that is also why the map is
        // not const.
        line.availableMeasurementValue = Num(mostOfLine.value(line.id.value_or(QString()), mostOfProduct[productId]));
        fiscalCodes = fiscalCodes || hasFiscalCode(line.product);
    }
    return fiscalCodes;
}

}  // namespace

QCoro::Task<> GroceryReturns::createReturn(GroceryCreateReturnEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    if (GroceryChequeBook::numberIsOpen(emit.state(), event.order.orderNumber)) {
        _shared.raise(emit, GroceryError::orderAlreadyInCheque);
        co_return;
    }
    std::map<QString, double> mostBack;
    for (const auto& item : event.returnItems) {
        const double quantity = valueOf(item.measurementValue);
        // Checked while nothing has been read or written yet, so a refusal leaves no return order
        // behind.
        if (quantity < 0) {
            Log::w(QStringLiteral("GroceryBloc: a negative returned quantity was refused"));
            _shared.raise(emit, GroceryError::chequeCannotCreate);
            co_return;
        }
        mostBack[item.productId.value_or(QString())] = quantity;
    }
    const OrderDetailEntity detail = event.order.orderDetail.value_or(OrderDetailEntity{});
    const auto parentPayments = toParentPayments(detail.orderPayments.value_or(std::vector<OrderPaymentEntity>{}));
    // Uses the debt of the sold order itself, not the part still open: an order sold partly on
    // debt or loyalty does not count as fully paid by QR, even once that debt has been returned.
    const bool fullyByQr = valueOf(event.order.debt ? event.order.debt->amount : std::nullopt) <= 0 &&
                           valueOf(detail.loyaltyPayment) <= 0 && isFullyPaidByMarvoPay(parentPayments);
    double qrRefundable = 0;
    for (const auto& payment : parentPayments)
        if (payment.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId)) qrRefundable += payment.paidAmount.toDouble();

    const QString parentId = event.order.id.value_or(QString());
    // Read ahead of the write on purpose of order: if this fails, the run ends with no return
    // order created.
    auto reading = attempt(_orders.getReturnedDebtAmount(parentId));
    const Attempt<double> returnedDebt = co_await emit.guard(std::move(reading));
    if (returnedDebt.failure) {
        Log::e(QStringLiteral("GroceryBloc: reading the debt already returned failed"), returnedDebt.failure);
        _shared.raise(emit, GroceryError::chequeCannotCreate);
        co_return;
    }
    // What is left of the order's debt: 100 owed with 30 already returned gives 70. The result may
    // fall below zero, and the cheque then gets 0.
    const double debt = valueOf(event.order.debt ? event.order.debt->amount : std::nullopt) - *returnedDebt.value;

    // The return order belongs to the cashbox of the order it returns.
    auto writing = attempt(_orders.returnOrder(detail.cashboxId.value_or(QString()), event.returnItems, event.labels, parentId,
                                               _shared.setting("currentShopId")));
    const Attempt<WrittenReturnOrder> written = co_await emit.guard(std::move(writing));
    if (written.failure) {
        Log::e(QStringLiteral("GroceryBloc: writing the return order failed"), written.failure);
        _shared.raise(emit, GroceryError::chequeCannotCreate);
        co_return;
    }
    auto finding = chequeCustomer(_lookups, detail.customerId, emit);
    const CustomerEntity customer = co_await std::move(finding);
    // The customer's debts as they stand now, for the payment screen of this cheque alone.
    CustomerDebtEntity customerDebt;
    if (const QString customerId = detail.customerId.value_or(QString()); !customerId.isEmpty()) {
        auto debtReading = attempt(_references.getClientDebt(customerId));
        const Attempt<CustomerDebtEntity> debts = co_await emit.guard(std::move(debtReading));
        // The return order is already written by now, so a failure here does not stop the run; the
        // cheque opens with default debt figures.
        if (debts.failure) Log::e(QStringLiteral("GroceryBloc: reading the returning customer's debts failed"), debts.failure);
        else customerDebt = *debts.value;
    }

    GroceryChequeEntity cheque;
    // A written order without an id leaves the cheque under the id of the order being returned.
    cheque.chequeId = written.value->orderId.isEmpty() ? parentId : written.value->orderId;
    cheque.chequeNumber = written.value->orderNumber;
    cheque.customer = customer;
    cheque.saleType = ChequeSaleType::returnSale;
    // The written lines as cheque lines, each holding at most what was chosen of its own sold line:
    // two lines of one product were sold apart, at their own money, and go back apart.
    cheque.returnItems = mapOrderItemToEntity(written.value->lines, grocery_helpers::quantitiesByProduct(event.returnItems), true);
    // Runs after the mapping because it overwrites the available quantity of each mapped line, the
    // cap that setQuantity later enforces.
    const bool fiscalCodes = capEachLine(cheque.returnItems, event.returnItems, written.value->lineIds, mostBack);
    // Fiscal codes bar an exchange only together with hasCashboxEpos; full payment by QR bars it
    // in either case.
    cheque.canExchange = !fullyByQr && !(event.hasCashboxEpos && fiscalCodes);
    cheque.debtAmount = Num(debt > 0 ? debt : 0.0);
    cheque.marvoPayRefundableAmount = Num(qrRefundable);
    cheque.parentPayments = parentPayments;
    cheque.parentFullyPaidByMarvoPay = fullyByQr;
    cheque.parentEposInfo = event.order.eposInfo;
    cheque.parentLoyaltyPayment = detail.loyaltyPayment.value_or(Num(0));
    cheque.parentCustomerDebt = customerDebt;
    cheque.returnedOrderNumber = event.order.orderNumber.value_or(QString());
    // The state is taken afresh after the awaits, so changes made to other cheques in the meantime
    // are kept.
    auto next = emit.state();
    GroceryChequeBook::placeCheque(next, std::move(cheque));
    emit(std::move(next));
}

QCoro::Task<> GroceryReturns::setQuantity(GroceryReturnQuantityEvent event, GroceryEmit emit) {
    const auto& state = emit.state();
    const auto chequeIndex = state.chequeIndexOf(event.chequeId);
    if (!chequeIndex) co_return;
    const auto& cheque = state.cheques[*chequeIndex];
    auto found = std::find_if(cheque.returnItems.begin(), cheque.returnItems.end(),
                              [&](const SaleOrderItemEntity& l) { return l.id.value_or(QString()) == event.lineId; });
    if (found == cheque.returnItems.end()) {
        Log::w(QStringLiteral("GroceryBloc: returned line %1 is gone, quantity dropped").arg(event.lineId));
        co_return;
    }
    // Stands before the quantity checks, so on such a cheque even removing a line by entering 0 is
    // refused.
    if (cheque.parentFullyPaidByMarvoPay) co_return _shared.raise(emit, GroceryError::marvoPayFullReturnOnly);
    if (event.quantity < 0) {
        Log::w(QStringLiteral("GroceryBloc: a negative returned quantity was refused"));
        co_return _shared.raise(emit, GroceryError::quantityExceeded, found->product);
    }
    auto lines = cheque.returnItems;
    const auto at = static_cast<std::size_t>(found - cheque.returnItems.begin());
    if (event.quantity == 0) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        // The last returned line is gone. Without new goods the whole cheque is deleted by its own
        // event; otherwise keepNewGoods replaces it, so the shortened list is not stored on either
        // path.
        if (lines.empty()) {
            if (cheque.items.empty()) co_return _shared.send(GroceryDeleteChequeEvent{cheque.chequeId, false});
            auto keeping = keepNewGoods(cheque.chequeId, emit);
            co_await std::move(keeping);
            co_return;
        }
    } else {
        auto& line = lines[at];
        const double most = valueOf(line.availableMeasurementValue);
        double quantity = event.quantity;
        // Too large a quantity is reported but not dropped: asking for 5 where 3 may go back
        // raises the error and stores 3.
        if (quantity > most) {
            _shared.raise(emit, GroceryError::quantityExceeded, line.product);
            quantity = most;
        }
        const double before = valueOf(line.returnedMeasurementValue);
        // Scales the total by the old quantity, so it must run before that quantity is
        // overwritten: 300 for 3 becomes 200 for 2. From a quantity of 0 there is no unit price to
        // derive, and the total stays as it is.
        if (before != 0) line.totalPrice = Num(valueOf(line.totalPrice) / before * quantity);
        line.returnedMeasurementValue = Num(quantity);
        if (event.markingCodes) line.markingCodes = event.markingCodes;
    }
    withCheque(emit, event.chequeId, [&](GroceryChequeEntity& changed) {
        ChequeChange change;
        change.returnItems = std::move(lines);
        changed = applyChequeChange(changed, std::move(change));
        return true;
    });
}

// Moves the new goods of an emptied exchange to an order of their own. The new order is created
// first: if that fails, the return cheque stays as it was, its last line included.
QCoro::Task<> GroceryReturns::keepNewGoods(QString returnChequeId, GroceryEmit emit) {
    const auto running = _shared.running();
    const auto& user = emit.state().user;
    auto creating = attempt(_orders.createOrder(user ? user->currentCashboxId : QString(), _shared.setting("historyId"),
                                                _shared.setting("currentShopId")));
    const Attempt<SaleOrderEntity> created = co_await emit.guard(std::move(creating));
    if (created.failure) {
        Log::e(QStringLiteral("GroceryBloc: creating the order of an exchange's new goods failed"), created.failure);
        _shared.raise(emit, GroceryError::orderCannotCreate);
        co_return;
    }
    const bool replaced = withCheque(emit, returnChequeId, [&](GroceryChequeEntity& cheque) {
        // Built from a blank cheque, so returned lines, debt and parent payments fall away and
        // just the fields copied below carry over. They are read before the old cheque is
        // overwritten.
        GroceryChequeEntity sale;
        sale.chequeId = created.value->orderId.value_or(QString());
        sale.chequeNumber = created.value->orderNumber.value_or(QString());
        sale.items = cheque.items;
        sale.customer = cheque.customer;
        sale.note = cheque.note;
        sale.discountType = cheque.discountType;
        sale.discountValue = cheque.discountValue;
        cheque = std::move(sale);
        return true;
    });
    // Exactly one of the two orders is left over. Normally it is the emptied return order; if the
    // cheque was not replaced, it is the new order, which no cheque took up.
    const QString goneOrder = replaced ? returnChequeId : created.value->orderId.value_or(QString());
    auto deleting = attempt(_orders.deleteOpenOrder(goneOrder));
    const Attempt<void> deleted = co_await emit.guard(std::move(deleting));
    // The cheque is already settled at this point, so a failed deletion is logged without an error
    // to the cashier.
    if (deleted.failure) Log::e(QStringLiteral("GroceryBloc: deleting an emptied return order failed"), deleted.failure);
}

GroceryReturnsBloc::GroceryReturnsBloc(std::shared_ptr<GroceryBloc> cheques, TillOrders& orders, TillLookups& lookups,
                                       TillReferences& references, TimerSource& timers)
    : GroceryChequesPart(std::move(cheques), timers), _returns(orders, lookups, references, _shared) {
    // Both handlers take the event by value and move it on, since the coroutines still need it
    // after their first suspension.
    onCheques<GroceryCreateReturnEvent>(
        [this](GroceryCreateReturnEvent e, ChequesEmit emit) { return _returns.createReturn(std::move(e), std::move(emit)); });
    onCheques<GroceryReturnQuantityEvent>(
        [this](GroceryReturnQuantityEvent e, ChequesEmit emit) { return _returns.setQuantity(std::move(e), std::move(emit)); });
}

}  // namespace marvo
