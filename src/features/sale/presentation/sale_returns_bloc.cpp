/*
 * Turns return and postpone events into order writes and new cart states. Each handler reads the
 * current state through its emitter and order facts through `_cart`, waits on `_orders` where
 * something has to be stored, then emits one changed copy of the state. The returnable debt and
 * the line limits live in `_cart` outside that state, so they are set or cleared beside it.
 * Opening a return and changing a returned line are each split in two: an inner step that throws,
 * and an outer handler that turns the failure into state and a message for the cashier.
 */
#include "features/sale/presentation/sale_returns_bloc.h"

#include <algorithm>
#include <utility>

#include "core/async/attempt.h"
#include "core/async/timer_source.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/sale/presentation/counted_run.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/till/public/till_values.h"
#include "shared/domain/fiscal_codes.h"

namespace marvo {

using namespace sale_controller;

SaleReturnsBloc::SaleReturnsBloc(Inputs inputs)
    : SaleCartPart(std::move(inputs.cart), inputs.timers, QStringLiteral("SaleReturnsBloc")),
      _orders(inputs.orders),
      _references(inputs.references),
      _isGrocerySale(inputs.isGrocerySale) {
    // Every kind starts its handler at once (handlers overlap).
    handle<ReturnOrderEvent>([this](ReturnOrderEvent e, CartEmit cart) { return returnOrder(std::move(e), std::move(cart)); });
    // Clearing and restoring do their work without waiting, so they run in place and hand back a
    // finished task to fit the handler's signature.
    handle<ClearReturnEvent>([this](const ClearReturnEvent&, CartEmit cart) {
        clearReturn(cart);
        return finished();
    });
    handle<PutReturnItemEvent>(
        [this](PutReturnItemEvent e, CartEmit cart) { return putReturnItem(std::move(e), std::move(cart)); }, true);
    handle<CreatePostponeEvent>(
        [this](CreatePostponeEvent e, CartEmit cart) { return createPostpone(std::move(e), std::move(cart)); });
    handle<SetPostponeOrder>([this](const SetPostponeOrder& e, CartEmit cart) {
        setPostponeOrder(e, cart);
        return finished();
    });
}

SaleReturnsBloc::~SaleReturnsBloc() {
    // Handlers still waiting stop here, while the controller's fields are still there.
    SaleReturnsBloc::close();
}

// ---- Returns ----------------------------------------------------------------------------------

void SaleReturnsBloc::clearReturn(const CartEmit& cart) {
    // The held debt is not part of `SaleState`, so emitting a cleared state alone would leave the
    // old return's debt behind. The order keeps its id, number and type here; only its total goes
    // to zero.
    _cart.holdReturnableDebt(0);
    auto next = cart.state();
    next.order.totalPrice = Num(0);
    next.customer = CustomerEntity{};
    next.returnOrder = OrderEntity{};
    next.returnItems.clear();
    cart(next);
}

// A parent order paid in full by Marvo Pay rules out an exchange whatever the lines are. Otherwise
// the lines matter only when the cashbox has an EPOS: one line with a fiscal code among three is
// enough to refuse, while an empty list passes.
bool SaleReturnsBloc::canExchangeReturnItems(const std::vector<SaleOrderItemEntity>& lines, const OrderEntity& parent,
                                             bool cashboxHasEpos) const {
    if (_references.isFullyPaidByMarvoPay(parent)) return false;
    if (!cashboxHasEpos) return true;
    return std::none_of(lines.begin(), lines.end(), [](const SaleOrderItemEntity& line) { return hasFiscalCode(line.product); });
}

// `attempt` catches what the opening throws, so the failure arrives as a value and can be shown.
// The reset and the failure then go out in a single state, and no half-opened return stays in the
// cart.
QCoro::Task<> SaleReturnsBloc::returnOrder(ReturnOrderEvent e, CartEmit cart) {
    auto running = attempt(openReturn(std::move(e), cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    report(QStringLiteral("return order"), ran.failure);
    _cart.holdReturnableDebt(0);
    auto next = cart.state();
    next.order.totalPrice = Num(0);
    next.customer = CustomerEntity{};
    next.returnOrder = OrderEntity{};
    next.returnItems.clear();
    SaleShared::actionFailed(cart, std::move(next), userText(ran.failure));
}

// Sets the debt and the line limits in the cart first and emits the state last, so the lines never
// appear before the limits that bind them. An exception at any step skips the emit and is dealt
// with in `returnOrder`.
QCoro::Task<> SaleReturnsBloc::openReturn(ReturnOrderEvent e, CartEmit cart) {
    const QString parentId = e.order.id.value_or(QString());
    auto debtRead = _orders.getReturnedDebtAmount(parentId);
    const double returned = co_await cart.guard(std::move(debtRead));
    const double debt = e.order.debt ? real(e.order.debt->amount) : 0;
    // What earlier returns already took off the debt can't be returned twice. A debt of 100 with
    // 30 returned leaves 70; with 120 returned it leaves 0 rather than a negative amount.
    _cart.holdReturnableDebt(std::max(0.0, debt - returned));
    std::vector<SaleOrderItemEntity> lines;
    SaleOrderEntity order = cart.state().order;
    QHash<QString, Num> limits;
    // The quick sale builds its return in memory and keeps the cart's current order id. The other
    // branch writes the return order first and takes id, number and type from what was written.
    if (_isGrocerySale) {
        std::vector<OrderItemEntity> copies;
        // Each line is taken by value because the loop sets its amount to zero, while the limits
        // below still need the chosen amounts in `e.returnItems`.
        for (auto line : e.returnItems) {
            const auto codes = e.labels.find(line.productId.value_or(QString()));
            const double chosen = real(line.measurementValue);
            line.measurementValue = Num(0);
            // For a line with marking codes the number of codes decides how much goes back, not
            // the chosen amount: three codes give a returned amount of 3, and the line's total is
            // rebuilt from that count. The limit still follows the chosen amount.
            if (codes != e.labels.end() && !codes->second.empty()) {
                const double count = static_cast<double>(codes->second.size());
                const double per = real(line.totalPrice) / (line.measurementValue && chosen != 0 ? chosen : 1.0);
                line.returnedMeasurementValue = Num(count);
                line.totalPrice = Num(per * count);
                line.markingCodes = codes->second;
            } else {
                line.returnedMeasurementValue = Num(chosen);
            }
            copies.push_back(line);
        }
        // The copies keep the sold lines' ids: each goes no higher than what was chosen for it.
        for (const auto& chosen : e.returnItems) limits.insert(returnLineKey(chosen), Num(real(chosen.measurementValue)));
        _cart.limitLines(limits);
        lines = mapOrderItemToEntity(copies, _cart.facts().availableAmounts, true);
        order.orderNumber = e.order.orderNumber;
        order.orderType = QStringLiteral("RETURN");
    } else {
        auto returnWrite = _orders.returnOrder(e.cashBoxId, e.returnItems, e.labels, parentId, e.shopId);
        auto written = co_await cart.guard(std::move(returnWrite));
        // Each written line goes no higher than what was chosen for its sold line: two lines of
        // one product were sold apart and go back apart.
        for (std::size_t i = 0; i < e.returnItems.size(); ++i) {
            // `lineIds` runs parallel to `e.returnItems` but may be shorter or hold empty ids.
            // With three chosen lines and the ids "a" and "", the first is limited under "a" and
            // the other two under their sold line's own key.
            const QString key = i < written.lineIds.size() && !written.lineIds[i].isEmpty()
                                    ? written.lineIds[i]
                                    : returnLineKey(e.returnItems[i]);
            limits.insert(key, Num(real(e.returnItems[i].measurementValue)));
        }
        _cart.limitLines(limits);
        lines = mapOrderItemToEntity(written.lines, _cart.facts().availableAmounts, true);
        order.orderId = written.orderId;
        order.orderNumber = written.orderNumber;
        order.orderType = written.orderType;
    }
    order.totalPrice = Num(SaleBloc::calculateTotalPriceReturnItems(lines));
    // The state is read again after the waits, so what other handlers changed meanwhile outside
    // the fields set here is kept.
    auto next = cart.state();
    next.order = order;
    next.returnOrder = e.order;
    next.returnItems = lines;
    next.sellers.clear();
    next.selectedSeller = UserEntity{};
    // Without EPOS details on the parent order, those already in the state stay.
    if (e.order.eposInfo) next.eposInfo = e.order.eposInfo;
    next.canExchange = canExchangeReturnItems(lines, e.order, next.cashboxHasEpos);
    cart(next);
}

// On failure the current state is emitted with its returned lines unchanged, so the page keeps
// showing the last amounts that were stored.
QCoro::Task<> SaleReturnsBloc::putReturnItem(PutReturnItemEvent e, CartEmit cart) {
    auto running = attempt(writeReturnItem(std::move(e), cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    Log::e(QStringLiteral("put return item error"), LogError(ran.failure));
    SaleShared::actionFailed(cart, cart.state(), QStringLiteral("put return item error: ") + userText(ran.failure));
}

QCoro::Task<> SaleReturnsBloc::writeReturnItem(PutReturnItemEvent e, CartEmit cart) {
    // This refusal ends normally instead of throwing, so `putReturnItem` doesn't add a second
    // message to the one shown here.
    if (_references.isFullyPaidByMarvoPay(cart.state().returnOrder)) {
        SaleShared::actionFailed(cart, cart.state(), l10n(msgKey("MARVO_PAY_REFUND_FULL_ONLY")));
        co_return;
    }
    auto returnLineWrite = _orders.putReturnItem(_cart.facts().orderId, e.lineId, e.amount.toDouble());
    auto changed = co_await cart.guard(std::move(returnLineWrite));
    auto lines = mapOrderItemToEntity(changed.lines, _cart.facts().availableAmounts, true);
    // Setting a line's amount to zero is how it leaves the return: returned amounts of 2, 0 and 1
    // leave two lines. This runs before the total below, whose fallback sums only the lines that
    // remain.
    std::erase_if(lines, [](const SaleOrderItemEntity& l) { return real(l.returnedMeasurementValue) <= 0; });
    auto next = cart.state();
    // The stored total wins; the sum over the lines serves only when the write gave none.
    next.order.totalPrice = Num(changed.totalPrice.value_or(SaleBloc::calculateTotalPriceReturnItems(lines)));
    next.returnItems = lines;
    cart(next);
}

// ---- Postponing -------------------------------------------------------------------------------

QCoro::Task<> SaleReturnsBloc::createPostpone(CreatePostponeEvent e, CartEmit cart) {
    auto parking = _orders.createPostpone(e.comment, _cart.facts().orderId, e.time);
    // `track` keeps `createPostponeStatus` in step with the write and puts the error's text in the
    // state, so a failed write needs nothing more here and the order stays in the cart.
    auto tracking = cart.track(
        &SaleState::createPostponeStatus, std::move(parking), {},
        [](SaleState& s, const std::exception_ptr& error) { s.errorMessage = userText(error); },
        QStringLiteral("SaleReturnsBloc: postpone"));
    const bool parked = co_await std::move(tracking);
    if (!parked) co_return;
    // The id and number for both effects are read before `startNextSale`, which has to come last
    // because it puts another order in the cart.
    const SaleState next = cart.state();
    // Parked: the cashier is told, and the next sale starts on a fresh order.
    _references.sendAnalytics(QStringLiteral("new_sale_postponed"));
    const QString number = next.order.orderNumber.value_or(QString());
    cart.effect(SaleNotice{Localization::text(QStringLiteral("NEW_SALE_POSTPONE_CREATED"), {{QStringLiteral("number"), number}}),
                           false, 500});
    cart.effect(PostponeCreated{next.order.orderId.value_or(QString()), number});
    _cart.startNextSale();
}

// Serves parked orders and drafts alike; `isPostpone` picks the analytics event and is kept in the
// state. Restoring the order already in the cart skips the release, which would otherwise give up
// the very order being opened.
void SaleReturnsBloc::setPostponeOrder(const SetPostponeOrder& e, const CartEmit& cart) {
    _references.sendAnalytics(e.isPostpone ? QStringLiteral("new_sale_postpone_restored")
                                           : QStringLiteral("new_sale_draft_restored"));
    // The empty receipt the restored order takes the place of gives its number back.
    if (cart.state().order.orderId != e.order.id) SaleShared::releaseLeftOrder(_orders, _isGrocerySale, cart.state().order);
    auto next = SaleShared::withStoredOrder(cart.state(), e.order, e.customer, _cart.facts().availableAmounts);
    next.isOrderPostpone = e.isPostpone;
    cart(next);
}

}  // namespace marvo
