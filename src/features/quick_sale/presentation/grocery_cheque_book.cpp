/*
 * Keeps the list of open cheques in step with their stored orders: it checks them at start, opens,
 * switches, closes and replaces them, restores orders, parks them and writes the active one back.
 * State changes follow one pattern: await the store, read the state anew, change a copy and emit
 * it. An index or reference taken before an await is therefore not trusted after it. Follow-up
 * work goes out as events through _shared, which also tells errors to the cashier. currentOrder is
 * the step that postpone and other writers of a cheque build on.
 */
#include "features/quick_sale/presentation/grocery_cheque_book.h"

#include <algorithm>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

namespace {

// The cheque takes its id from the order, and later steps use that id both to find the cheque and
// to address the order in the store. The two must stay equal.
GroceryChequeEntity freshCheque(const SaleOrderEntity& order) {
    GroceryChequeEntity cheque;
    cheque.chequeId = order.orderId.value_or(QString());
    cheque.chequeNumber = order.orderNumber.value_or(QString());
    return cheque;
}

}  // namespace

QCoro::Task<> GroceryChequeBook::restore(GroceryEmit emit) {
    // The named local lives until the coroutine ends, whichever way it ends. Without a name the
    // value would be destroyed at the end of this line, before the first await.
    const auto running = _shared.running();
    // A copy, not a reference: the loop suspends between cheques, and the state's own list may be
    // replaced meanwhile.
    const auto restored = emit.state().cheques;
    std::vector<GroceryChequeEntity> kept;
    for (const auto& cheque : restored) {
        auto checking = attempt(_orders.orderFate(cheque.chequeId));
        const Attempt<TillOrders::OrderFate> order = co_await emit.guard(std::move(checking));
        if (order.failure) {
            Log::e(QStringLiteral("GroceryBloc: checking the cheques' orders failed"), order.failure);
            // Nothing has been emitted yet, so when one check fails the cheques remain as they
            // were. Orders are not taken for gone just because the store could not be read.
            co_return;
        }
        switch (*order.value) {
        case TillOrders::OrderFate::open:
            kept.push_back(cheque);
            break;
        case TillOrders::OrderFate::gone:
            Log::w(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is gone")
                       .arg(cheque.chequeNumber, cheque.chequeId));
            break;
        case TillOrders::OrderFate::parked:
            // The program stopped after the cheque was parked and before it was closed: the order
            // waits in the postponed list, its quantities held aside. As a cheque it would be sold
            // again over its parked stock.
            Log::w(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is postponed")
                       .arg(cheque.chequeNumber, cheque.chequeId));
            break;
        case TillOrders::OrderFate::paid:
            // The program stopped after the payment was stored and before the closed cheque was:
            // the sale is done, and a line added to it would rewrite what was paid.
            Log::w(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is already paid")
                       .arg(cheque.chequeNumber, cheque.chequeId));
            break;
        }
    }
    // The kept cheques go in together once the last check is done. Positions may have shifted, so
    // the active cheque and the selected line start from 0.
    auto next = emit.state();
    next.cheques = kept;
    next.activeChequeIndex = 0;
    next.selectedItemIndex = 0;
    emit(std::move(next));
    // The till needs a cheque to work on, and create gives it one together with its order.
    if (kept.empty()) _shared.send(GroceryCreateChequeEvent{});
}

QCoro::Task<> GroceryChequeBook::create(GroceryEmit emit) {
    const auto running = _shared.running();
    // Any blank last cheque will do here, whatever its sale type; openSaleCheque is stricter. The
    // answer is dropped because openNew has already told a failure.
    auto opening = openNew(std::move(emit), [](const GroceryChequeEntity& last) { return last.isEmptyCart(); });
    co_await std::move(opening);
}

// Answers true when the active cheque can take sale lines, opening one if needed, and false when
// the order could not be created. A return or postponed cheque that is active stays open and is
// merely left.
QCoro::Task<bool> GroceryChequeBook::openSaleCheque(GroceryEmit emit) {
    const auto takesSales = [](const GroceryChequeEntity& cheque) { return cheque.saleType == ChequeSaleType::sale; };
    const auto* active = emit.state().activeCheque();
    if (active && takesSales(*active)) co_return true;
    // The lambda is copied into the rule, not referred to, so the rule stays valid inside the
    // other coroutine.
    auto opening = openNew(std::move(emit), [takesSales](const GroceryChequeEntity& last) {
        return last.isEmptyCart() && takesSales(last);
    });
    co_return co_await std::move(opening);
}

// Decides between going back to the last cheque and creating an order for a new one. Just the last
// cheque is offered to the rule: with [blank, A] a new cheque is opened at index 2.
QCoro::Task<bool> GroceryChequeBook::openNew(GroceryEmit emit, std::function<bool(const GroceryChequeEntity&)> reuse) {
    const auto& cheques = emit.state().cheques;
    // The test on the empty list has to come first, since back() on an empty vector is undefined.
    if (!cheques.empty() && reuse(cheques.back())) {
        auto next = emit.state();
        next.activeChequeIndex = static_cast<int>(cheques.size()) - 1;
        next.selectedItemIndex = 0;
        emit(std::move(next));
        co_return true;
    }
    const QString cashboxId = emit.state().user ? emit.state().user->currentCashboxId : QString();
    auto creating = attempt(_orders.createOrder(cashboxId, _shared.setting("historyId"), _shared.setting("currentShopId")));
    const Attempt<SaleOrderEntity> created = co_await emit.guard(std::move(creating));
    if (created.failure) {
        Log::e(QStringLiteral("GroceryBloc: creating the cheque's order failed"), created.failure);
        _shared.raise(emit, GroceryError::orderCannotCreate);
        co_return false;
    }
    // The reference to the old list is not used after the await. The new cheque is added to the
    // state as it is now, so cheques opened or closed meanwhile are respected.
    auto next = emit.state();
    next.cheques.push_back(freshCheque(*created.value));
    next.activeChequeIndex = static_cast<int>(next.cheques.size()) - 1;
    next.selectedItemIndex = 0;
    emit(std::move(next));
    co_return true;
}

void GroceryChequeBook::switchTo(const GrocerySwitchChequeEvent& event, const GroceryEmit& emit) {
    auto next = emit.state();
    // Valid positions run from 0 to size - 1: with 3 cheques, -1 and 3 are refused. With no
    // cheques every position is refused.
    if (event.index < 0 || event.index >= static_cast<int>(next.cheques.size())) {
        Log::w(QStringLiteral("GroceryBloc: no cheque at %1 to switch to").arg(event.index));
        return;
    }
    next.activeChequeIndex = event.index;
    next.selectedItemIndex = 0;
    emit(std::move(next));
}

// Closes a cheque in a set order: a replacement first if it is the last one, then the removal from
// the state, then the bookkeeping, and the stored order at the end. A failed replacement stops
// everything, so the cheque stays open with its order.
QCoro::Task<> GroceryChequeBook::remove(GroceryDeleteChequeEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    if (!emit.state().chequeIndexOf(event.chequeId)) {
        Log::w(QStringLiteral("GroceryBloc: no cheque %1 to delete").arg(event.chequeId));
        co_return;
    }
    // A restored draft is the cashier's saved work: its order stays when the cheque closes.
    const bool ownOrder = !emit.state().cheques[*emit.state().chequeIndexOf(event.chequeId)].isDraft;
    // The last cheque gives way to a blank one in a single emit, so the screen is not shown an
    // empty list in between.
    if (emit.state().cheques.size() == 1) {
        const auto& user = emit.state().user;
        auto creating = attempt(_orders.createOrder(user ? user->currentCashboxId : QString(), _shared.setting("historyId"),
                                                    user ? user->currentShopId.value_or(QString()) : QString()));
        const Attempt<SaleOrderEntity> created = co_await emit.guard(std::move(creating));
        if (created.failure) {
            Log::e(QStringLiteral("GroceryBloc: creating the cheque's order failed"), created.failure);
            _shared.raise(emit, GroceryError::orderCannotCreate);
            co_return;
        }
        auto next = emit.state();
        // The position is looked up again because the list may have changed while the order was
        // being created.
        const auto index = next.chequeIndexOf(event.chequeId);
        if (!index) co_return;  // gone meanwhile
        next.cheques.erase(next.cheques.begin() + static_cast<std::ptrdiff_t>(*index));
        next.cheques.push_back(freshCheque(*created.value));
        next.activeChequeIndex = static_cast<int>(next.cheques.size()) - 1;
        next.selectedItemIndex = 0;
        emit(std::move(next));
    } else {
        auto next = emit.state();
        // Nothing was awaited since the check at the top, so the cheque is still there and the
        // optional can be opened without a test.
        const int index = static_cast<int>(*next.chequeIndexOf(event.chequeId));
        next.cheques.erase(next.cheques.begin() + index);
        // Keeps the same cheque active when one before it goes: with A, B, C and C active at 2,
        // closing B makes it 1, which is C again. Closing the active cheque moves to its left
        // neighbour, and closing the first while it is active stays at 0.
        if (index <= next.activeChequeIndex) next.activeChequeIndex = std::max(0, next.activeChequeIndex - 1);
        next.selectedItemIndex = 0;
        emit(std::move(next));
    }
    // A completed sale changes which products sold last.
    if (event.afterSale) _favourites.invalidateLastSoldCache();
    _shared.chequeClosed(event.chequeId);
    // The cheque's open order goes with it; a paid or postponed one stays.
    if (!ownOrder) co_return;
    auto deleting = attempt(_orders.deleteOpenOrder(event.chequeId));
    const Attempt<void> deleted = co_await emit.guard(std::move(deleting));
    // Only logged: the cheque has already left the screen, and there is nothing for the cashier to
    // repeat.
    if (deleted.failure) Log::e(QStringLiteral("GroceryBloc: deleting the open order of a closed cheque failed"), deleted.failure);
}

// Starts from a default state and carries over what is named here, so everything else falls back
// to its default. A new state field that should survive a refresh has to be added to this list.
void GroceryChequeBook::reset(const GroceryRefreshEvent& event, const GroceryEmit& emit) {
    const auto& current = emit.state();
    GroceryState next;
    // The cheques come back in the order of the event's ids, not in their old order, and an id
    // that is no longer open is skipped.
    for (const QString& id : event.keptChequeIds)
        if (const auto index = current.chequeIndexOf(id)) next.cheques.push_back(current.cheques[*index]);
    next.user = current.user;
    next.shop = current.shop;
    next.loyaltyProgram = current.loyaltyProgram;
    next.cashBoxes = current.cashBoxes;
    next.users = current.users;
    next.userId = current.userId;
    next.financesEnabled = current.financesEnabled;
    next.permissions = current.permissions;
    next.gs1Enabled = current.gs1Enabled;
    next.multipleBarcodesEnabled = current.multipleBarcodesEnabled;
    next.eposEnabled = current.eposEnabled;
    next.discountLimitSettings = current.discountLimitSettings;
    next.layerOpen = current.layerOpen;
    next.showScreenKeyboard = true;
    emit(std::move(next));
}

void GroceryChequeBook::setSaleContext(const GrocerySaleContext& context, const GroceryEmit& emit) {
    // The old cashbox has to be read before the emit below replaces the user.
    const QString before = emit.state().user ? emit.state().user->currentCashboxId : QString();
    const QString cashboxId = context.user ? context.user->currentCashboxId : QString();
    auto next = emit.state();
    next.user = context.user;
    next.shop = context.shop;
    next.loyaltyProgram = context.loyaltyProgram;
    next.cashBoxes = context.cashBoxes;
    next.users = context.users;
    next.userId = context.userId;
    next.financesEnabled = context.financesEnabled;
    emit(std::move(next));
    // Payment types are asked for when the cashbox has really changed. The same context set twice
    // sends one request, and a context without a cashbox sends none.
    if (!cashboxId.isEmpty() && cashboxId != before) _shared.send(GroceryGetPaymentTypesEvent{cashboxId});
}

// Swaps the whole cheque in place, so its position in the list stays. It is found by its old id
// because the new cheque may carry another, as when currentOrder re-creates an order.
void GroceryChequeBook::replace(GroceryReplaceChequeEvent event, const GroceryEmit& emit) {
    withCheque(emit, event.oldChequeId, [&](GroceryChequeEntity& cheque) {
        cheque = std::move(event.cheque);
        return true;
    });
}

QCoro::Task<> GroceryChequeBook::postpone(GroceryPostponeEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    // Without a cheque id the active cheque is written. It goes to the store before it is parked,
    // so the postponed order holds the lines and the discount of this moment.
    auto writing = currentOrder(emit, event.cashboxId, event.cashboxName, std::nullopt);
    const std::optional<SaleOrderEntity> order = co_await emit.guard(std::move(writing));
    if (!order) co_return;  // already told as orderCannotUpdate
    auto parking = attempt(_orders.createPostpone(event.comment, order->orderId.value_or(QString()), event.time));
    const Attempt<void> parked = co_await emit.guard(std::move(parking));
    if (parked.failure) {
        Log::e(QStringLiteral("GroceryBloc: postponing the cheque failed"), parked.failure);
        _shared.raise(emit, GroceryError::postponeCannotCreate);
        co_return;
    }
    auto next = emit.state();
    next.showCheque = event.showCheque;
    emit(std::move(next));
    // The cheque is still in the list at this point; the effect carries the order id to whoever
    // goes on from here.
    emit.effect(GroceryPostponed{order->orderId.value_or(QString()), event.showCheque});
}

// Maps the stored lines, puts their discounts right, joins them by product and then loads the
// customer. The cheque reaches the state in the last step, so a failure on the way leaves the open
// cheques untouched.
QCoro::Task<> GroceryChequeBook::restoreOrder(GroceryRestoreOrderEvent event, GroceryEmit emit) {
    const auto running = _shared.running();
    if (numberIsOpen(emit.state(), event.order.orderNumber)) {
        _shared.raise(emit, GroceryError::orderAlreadyInCheque);
        co_return;
    }
    const OrderDetailEntity detail = event.order.orderDetail.value_or(OrderDetailEntity{});
    const auto orderItems = detail.orderItems.value_or(std::vector<OrderItemEntity>{});
    std::vector<SaleOrderItemEntity> lines;
    // The try holds the mapping alone. The await further down lies outside it, so a handler that
    // ends there is not reported as an order that cannot be restored.
    try {
        lines = mapOrderItemToEntity(orderItems, grocery_helpers::quantitiesByProduct(orderItems));
    } catch (const std::exception& e) {
        // Told, not only logged: the cashier chose an order and nothing opened.
        Log::e(QStringLiteral("GroceryBloc: restoring the order failed"), e);
        _shared.raise(emit, GroceryError::orderCannotRestore);
        co_return;
    }
    // Each line its own amount off (two lines of one product may carry different ones); the
    // mapping gives one line per stored line, in stored order.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& line = lines[i];
        if (discountTypeOf(line.discountUnit) != DiscountType::amount) continue;
        // Lines and stored items are matched by position, and the bound keeps an extra line from
        // reading past the end. Such a line loses its amount discount.
        const auto value = i < orderItems.size() ? orderItems[i].discountValue : std::nullopt;
        if (value) {
            line.discountUnit = QStringLiteral("amount");
            line.discountPercent = value;
        } else {
            line.discountUnit = QString();
            line.discountPercent = std::nullopt;
        }
    }
    // A product's first line under the product's id, as lines scanned here are: a later scan
    // finds it there. Its later lines join it where they cost the same, else stay lines of their
    // own at their own money; the stock rule counts every line of the product.
    lines = linesOnePerProduct(std::move(lines));
    auto finding = chequeCustomer(_lookups, detail.customerId, emit);
    const CustomerEntity customer = co_await std::move(finding);

    GroceryChequeEntity cheque;
    cheque.chequeId = event.order.id.value_or(QString());
    cheque.chequeNumber = event.order.orderNumber.value_or(QString());
    if (valueOf(detail.discountValue) > 0) {
        cheque.discountType = discountTypeOf(detail.discountUnit);
        cheque.discountValue = *detail.discountValue;
    }
    cheque.customer = customer;
    cheque.note = detail.comment.value_or(QString());
    cheque.saleType = event.isPostpone ? ChequeSaleType::postponeSale : ChequeSaleType::sale;
    cheque.items = std::move(lines);
    // The flag has effects later: remove keeps the order of a draft in the store, and currentOrder
    // does not create a new order for one.
    cheque.isDraft = !event.isPostpone;
    auto next = emit.state();
    placeCheque(next, std::move(cheque));
    emit(std::move(next));
}

// Writes a cheque to its stored order and gives back what was written, or nothing. It picks the
// cheque, makes sure its order exists, re-creates it for a plain sale, then sends lines, type,
// discount and total in one update.
QCoro::Task<std::optional<SaleOrderEntity>> GroceryChequeBook::currentOrder(GroceryEmit emit, QString cashboxId,
                                                                            QString cashboxName,
                                                                            std::optional<QString> chequeId) {
    // A failed step is told as orderCannotUpdate; a controller that closed meanwhile answers
    // nothing without a word.
    auto failed = [this, emit](const std::exception_ptr& failure) -> std::optional<SaleOrderEntity> {
        if (emit.isDone()) return std::nullopt;
        Log::e(QStringLiteral("currentOrder error"), failure);
        _shared.raise(emit, GroceryError::orderCannotUpdate);
        return std::nullopt;
    };
    const auto named = chequeId ? emit.state().chequeIndexOf(*chequeId) : std::nullopt;
    // A cheque asked for by id is not replaced by the active one when it is gone. The answer is
    // empty and no error is shown.
    if (chequeId && !named) co_return std::nullopt;
    const auto* active = named ? &emit.state().cheques[*named] : emit.state().activeCheque();
    if (!active) co_return std::nullopt;
    // A copy, because the pointer leads into the state's list and may dangle once the first await
    // lets another event change it.
    GroceryChequeEntity cheque = *active;
    auto checking = attempt(_orders.orderExists(cheque.chequeId));
    const Attempt<bool> exists = co_await std::move(checking);
    // The awaits in this method do not go through emit.guard, so a closed controller has to be
    // checked by hand after each of them, before the state is touched again.
    if (exists.failure || emit.isDone()) co_return failed(exists.failure);
    if (!*exists.value) {
        // Only a sale without returned lines that is not a draft may get a new order. A return or
        // a postponed cheque depends on an order stored earlier, which an empty new one would not
        // replace.
        const bool plainSale = cheque.saleType == ChequeSaleType::sale && cheque.returnItems.empty() && !cheque.isDraft;
        if (!plainSale) {
            Log::w(QStringLiteral("GrocceryBloc: the order %1 of %2 cheque %3 is gone and cannot be re-created")
                       .arg(cheque.chequeId, QString::fromLatin1(enumName(cheque.saleType)), cheque.chequeNumber));
            _shared.raise(emit, GroceryError::orderCannotUpdate);
            co_return std::nullopt;
        }
        Log::w(QStringLiteral("GrocceryBloc: the order %1 of cheque %2 is gone — re-creating it")
                   .arg(cheque.chequeId, cheque.chequeNumber));
        const auto& user = emit.state().user;
        auto creating = attempt(_orders.createOrder(user ? user->currentCashboxId : QString(), _shared.setting("historyId"),
                                                    _shared.setting("currentShopId")));
        const Attempt<SaleOrderEntity> created = co_await std::move(creating);
        if (created.failure || emit.isDone()) co_return failed(created.failure);
        // The old id has to be saved before the cheque is pointed at the new order, because the
        // event below finds the open cheque by it.
        const QString oldId = cheque.chequeId;
        ChequeChange repoint;
        repoint.chequeId = created.value->orderId.value_or(QString());
        repoint.chequeNumber = created.value->orderNumber.value_or(QString());
        repoint.updateDiscount = false;
        cheque = applyChequeChange(cheque, std::move(repoint));
        // This method goes on with its own changed copy at once, while the list gets the same
        // cheque through the event. Without it the next write would look for the lost order again.
        _shared.send(GroceryReplaceChequeEvent{oldId, cheque});
    }
    std::vector<SaleOrderItemEntity> lines;
    auto priced = [](SaleOrderItemEntity line) {
        // A price set by hand takes the place of the list price, but only when flag and value are
        // both there. The flag itself is then made definite, so the store gets false and not an
        // empty value.
        if (line.freePrice.value_or(false) && line.freePriceValue) line.price = line.freePriceValue;
        line.freePrice = line.freePrice.value_or(false);
        return line;
    };
    // Sold and returned lines travel in one list, sold ones first.
    for (const auto& line : cheque.items) lines.push_back(priced(line));
    for (const auto& line : cheque.returnItems) lines.push_back(priced(line));

    SaleOrderEntity order;
    order.orderId = cheque.chequeId;
    order.orderNumber = cheque.chequeNumber;
    // The postponed type is tested first and so wins over any returned lines. After it, returned
    // lines alone make a RETURN, returned and sold lines together an EXCHANGE, and sold lines
    // alone a SALE.
    if (cheque.saleType == ChequeSaleType::postponeSale) {
        order.orderType = QStringLiteral("POSTPONE");
    } else if (!cheque.returnItems.empty()) {
        order.orderType = cheque.items.empty() ? QStringLiteral("RETURN") : QStringLiteral("EXCHANGE");
    } else {
        order.orderType = QStringLiteral("SALE");
    }
    order.discountUnit = cheque.discountType == DiscountType::percent  ? QStringLiteral("PERCENTAGE")
                         : cheque.discountType == DiscountType::amount ? QStringLiteral("CURRENCY")
                                                                       : QString();
    order.discountValue = cheque.discountValue;
    order.customer = cheque.customer;
    order.customerId = cheque.customer.id;
    // Returned goods lower the total and can take it below zero: 50000 sold against 80000 returned
    // gives -30000.
    order.totalPrice = Num(grocery_totals::chequeTotal(cheque) - grocery_totals::returnItemsTotal(cheque));
    order.comment = cheque.note;
    auto writing = attempt(_orders.updateOrder(order, _shared.setting("historyId"), cashboxId, cashboxName, std::move(lines),
                                               _shared.setting("currentShopId"), _shared.setting("currentShopName")));
    Attempt<SaleOrderEntity> written = co_await std::move(writing);
    if (written.failure || emit.isDone()) co_return failed(written.failure);
    // The attempt is deliberately not const like the others, so the order can be moved out instead
    // of copied.
    co_return std::move(written.value);
}

// An empty id and a failed read both give an empty debt, so the caller cannot tell them from a
// customer without debts; the failure is in the log.
QCoro::Task<CustomerDebtEntity> GroceryChequeBook::customerDebt(QString customerId) {
    if (customerId.isEmpty()) co_return CustomerDebtEntity{};
    auto reading = attempt(_references.getClientDebt(customerId));
    const Attempt<CustomerDebtEntity> read = co_await std::move(reading);
    if (read.failure) {
        Log::e(QStringLiteral("GroceryBloc: the debts of customer %1 could not be read").arg(customerId), read.failure);
        co_return CustomerDebtEntity{};
    }
    co_return *read.value;
}

void GroceryChequeBook::placeCheque(GroceryState& state, GroceryChequeEntity cheque) {
    // Reuses the slot of a blank last cheque: [A, blank] becomes [A, new] with 1 active, and [A,
    // B] becomes [A, B, new] with 2 active. This works on the caller's copy, so nothing shows
    // until the caller emits it.
    if (!state.cheques.empty() && state.cheques.back().isEmptyCart()) {
        state.cheques.back() = std::move(cheque);
    } else {
        state.cheques.push_back(std::move(cheque));
    }
    state.activeChequeIndex = static_cast<int>(state.cheques.size()) - 1;
    state.selectedItemIndex = 0;
}

bool GroceryChequeBook::numberIsOpen(const GroceryState& state, const std::optional<QString>& orderNumber) {
    const QString number = orderNumber.value_or(QString());
    return std::any_of(state.cheques.begin(), state.cheques.end(),
                       [&](const GroceryChequeEntity& c) {
                           // An order also counts as open while a cheque returning it is open. The
                           // test for an empty number belongs to that second half: cheques that
                           // return nothing have no such number and would otherwise match an order
                           // without one.
                           return c.chequeNumber == number || (!number.isEmpty() && c.returnedOrderNumber == number);
                       });
}

// The cheque opens with or without its customer: a failed load is logged and gives an empty
// entity, just as a missing id does. The lookups are taken by reference and must outlive the
// await.
QCoro::Task<CustomerEntity> chequeCustomer(TillLookups& lookups, std::optional<QString> customerId, GroceryEmit emit) {
    if (!customerId || customerId->isEmpty()) co_return CustomerEntity{};
    auto loading = attempt(lookups.getCustomer(*customerId));
    const Attempt<CustomerEntity> found = co_await emit.guard(std::move(loading));
    if (found.failure) {
        Log::e(QStringLiteral("GroceryBloc: loading the cheque's customer failed"), found.failure);
        co_return CustomerEntity{};
    }
    // A customer the store does not hold comes back without an id: none.
    co_return found.value->id ? *found.value : CustomerEntity{};
}

}  // namespace marvo
