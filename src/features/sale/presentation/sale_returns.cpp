/*
 * Opens, edits and clears a return, and parks or restores an order. Opening has two paths: a
 * grocery sale builds the return lines in memory, while other sales write the return through
 * TillOrders first and show what was written. Both paths fill the shared available amounts before
 * mapping the lines, because that map holds the upper limit of each line. Public handlers wrap the
 * throwing steps openReturn and writeReturnItem and turn a failure into state and a message. After
 * parking, the injected _startSale callback begins the next sale.
 */
#include "features/sale/presentation/sale_returns.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "features/till/public/till_values.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"

namespace marvo {

using namespace sale_controller;

SaleReturns::SaleReturns(SaleShared& shared, StartSale startSale)
    : _shared(shared),
      _orders(shared.orders()),
      _references(shared.references()),
      _availableAmounts(shared.availableAmounts()),
      _startSale(std::move(startSale)) {}

void SaleReturns::clearReturn(const Emit& emit) {
    // The debt amount lives in SaleShared and not in the emitted state, so it has to be reset on
    // its own.
    _shared.setReturnableDebtAmount(0);
    auto next = emit.state();
    // Just the total of the current order is zeroed; its id, number and lines stay.
    next.order.totalPrice = Num(0);
    next.customer = CustomerEntity{};
    next.returnOrder = OrderEntity{};
    next.returnItems.clear();
    emit(next);
}

// ---- Returns and postponing -----------------------------------------------------------------

bool SaleReturns::canExchangeReturnItems(const std::vector<SaleOrderItemEntity>& lines, const OrderEntity& parent) {
    // An order paid in full by this method rules out an exchange before any line is looked at.
    if (_references.isFullyPaidByMarvoPay(parent)) return false;
    // The product fields matter only with an epos on the cashbox; without one the exchange is
    // allowed here.
    if (!_shared.state().cashboxHasEpos) return true;
    for (const auto& line : lines) {
        if (!line.product || !line.product->customFields) continue;
        for (const auto& field : *line.product->customFields) {
            const QString name = field.customFieldSystemName.value_or(QString());
            if ((name == u"CLASS_CODE" || name == u"PACKAGE_CODE_OFD") && field.customFieldValue.value_or(QString()) != u"")
                return false;
            // One of these two fields with no value at all also rules out the exchange, for the
            // whole return and not just for its line.
            if ((name == u"CLASS_CODE" || name == u"PACKAGE_CODE_OFD") && !field.customFieldValue) return false;
        }
    }
    return true;
}

QCoro::Task<> SaleReturns::returnOrder(ReturnOrderEvent e, Emit emit) {
    auto running = attempt(openReturn(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.report(QStringLiteral("return order"), ran.failure);
    // openReturn sets the debt amount before its later steps, so a failure there could leave it
    // behind; the reset puts it back to 0 along with the return's fields.
    _shared.setReturnableDebtAmount(0);
    auto next = emit.state();
    next.order.totalPrice = Num(0);
    next.customer = CustomerEntity{};
    next.returnOrder = OrderEntity{};
    next.returnItems.clear();
    SaleShared::actionFailed(emit, std::move(next), userText(ran.failure));
}

QCoro::Task<> SaleReturns::openReturn(ReturnOrderEvent e, Emit emit) {
    const QString parentId = e.order.id.value_or(QString());
    auto debtRead = _orders.getReturnedDebtAmount(parentId);
    const double returned = co_await emit.guard(std::move(debtRead));
    const double debt = e.order.debt ? real(e.order.debt->amount) : 0;
    // What is left of the debt after earlier returns, held at zero or above: a debt of 100 with 30
    // returned gives 70, with 120 returned it gives 0.
    _shared.setReturnableDebtAmount(std::max(0.0, debt - returned));
    std::vector<SaleOrderItemEntity> lines;
    SaleOrderEntity order = emit.state().order;
    if (_shared.isGrocerySale()) {
        std::vector<OrderItemEntity> copies;
        for (auto line : e.returnItems) {
            const auto codes = e.labels.find(line.productId.value_or(QString()));
            // The chosen quantity has to be read before the next line sets measurementValue to
            // zero.
            const double chosen = real(line.measurementValue);
            line.measurementValue = Num(0);
            if (codes != e.labels.end() && !codes->second.empty()) {
                // With marking codes the number of codes decides the quantity: two codes make a
                // returned quantity of 2, whatever was chosen.
                const double count = static_cast<double>(codes->second.size());
                // The price per unit is worked out from the old total, so the new total follows
                // the count of codes. A chosen quantity of zero divides by 1 instead.
                const double per = real(line.totalPrice) / (line.measurementValue && chosen != 0 ? chosen : 1.0);
                line.returnedMeasurementValue = Num(count);
                line.totalPrice = Num(per * count);
                line.markingCodes = codes->second;
            } else {
                // Without codes the chosen quantity becomes the returned one, and the line keeps
                // its total price.
                line.returnedMeasurementValue = Num(chosen);
            }
            copies.push_back(line);
        }
        // The copies keep the sold lines' ids: each goes no higher than what was chosen for it.
        for (const auto& chosen : e.returnItems)
            _availableAmounts.insert(returnLineKey(chosen), Num(real(chosen.measurementValue)));
        // Runs after the limits are inserted, since the mapping is handed the same map.
        lines = mapOrderItemToEntity(copies, _availableAmounts, true);
        order.orderNumber = e.order.orderNumber;
        order.orderType = QStringLiteral("RETURN");
    } else {
        auto returnWrite = _orders.returnOrder(e.cashBoxId, e.returnItems, e.labels, parentId, e.shopId);
        auto written = co_await emit.guard(std::move(returnWrite));
        // Each written line goes no higher than what was chosen for its sold line: two lines of
        // one product were sold apart and go back apart.
        for (std::size_t i = 0; i < e.returnItems.size(); ++i) {
            // Written ids are matched to the chosen items by position. With two items and one
            // written id, the second item falls back to the key of its sold line.
            const QString key = i < written.lineIds.size() && !written.lineIds[i].isEmpty()
                                    ? written.lineIds[i]
                                    : returnLineKey(e.returnItems[i]);
            _availableAmounts.insert(key, Num(real(e.returnItems[i].measurementValue)));
        }
        lines = mapOrderItemToEntity(written.lines, _availableAmounts, true);
        order.orderId = written.orderId;
        order.orderNumber = written.orderNumber;
        order.orderType = written.orderType;
    }
    // The total comes from the mapped lines in both paths, replacing the one copied with the
    // current order.
    order.totalPrice = Num(SaleBloc::calculateTotalPriceReturnItems(lines));
    auto next = emit.state();
    next.order = order;
    next.returnOrder = e.order;
    next.returnItems = lines;
    // The seller choice made for the earlier order does not carry over into the return.
    next.sellers.clear();
    next.selectedSeller = UserEntity{};
    // A sold order without eposInfo leaves the value already in the state.
    if (e.order.eposInfo) next.eposInfo = e.order.eposInfo;
    // The sold order is passed as an argument because the state does not hold it as returnOrder
    // until the emit below.
    next.canExchange = canExchangeReturnItems(lines, e.order);
    emit(next);
}

QCoro::Task<> SaleReturns::putReturnItem(PutReturnItemEvent e, Emit emit) {
    auto running = attempt(writeReturnItem(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    Log::e(QStringLiteral("put return item error"), LogError(ran.failure));
    // The current state is passed on, so the return keeps the quantities it had before the failed
    // change.
    SaleShared::actionFailed(emit, emit.state(), QStringLiteral("put return item error: ") + userText(ran.failure));
}

QCoro::Task<> SaleReturns::writeReturnItem(PutReturnItemEvent e, Emit emit) {
    // Such a payment can be refunded in full only, so the change is refused before anything is
    // written.
    if (_references.isFullyPaidByMarvoPay(emit.state().returnOrder)) {
        SaleShared::actionFailed(emit, emit.state(), l10n(msgKey("MARVO_PAY_REFUND_FULL_ONLY")));
        co_return;
    }
    auto returnLineWrite = _orders.putReturnItem(_shared.orderId(), e.lineId, e.amount.toDouble());
    auto changed = co_await emit.guard(std::move(returnLineWrite));
    auto lines = mapOrderItemToEntity(changed.lines, _availableAmounts, true);
    // Lines brought down to zero leave the list before the fallback total is worked out from it.
    std::erase_if(lines, [](const SaleOrderItemEntity& l) { return real(l.returnedMeasurementValue) <= 0; });
    auto next = emit.state();
    // The total that came with the answer takes precedence; the sum over the remaining lines is
    // used when it is absent.
    next.order.totalPrice = Num(changed.totalPrice.value_or(SaleBloc::calculateTotalPriceReturnItems(lines)));
    next.returnItems = lines;
    emit(next);
}

QCoro::Task<> SaleReturns::createPostpone(CreatePostponeEvent e, Emit emit) {
    auto parking = _orders.createPostpone(e.comment, _shared.orderId(), e.time);
    auto tracking = emit.track(
        &SaleState::createPostponeStatus, std::move(parking), {},
        [](SaleState& s, const std::exception_ptr& error) { s.errorMessage = userText(error); },
        QStringLiteral("SaleBloc: postpone"));
    const bool parked = co_await std::move(tracking);
    // When parking fails the order stays open: nothing below runs, so the state is not cleared and
    // no new sale starts.
    if (!parked) co_return;
    // Taken before clearState, because the notice and the PostponeCreated effect need the parked
    // order's number and id.
    const SaleState next = emit.state();
    // Parked: the cashier is told, and the next sale starts on a fresh order.
    _references.sendAnalytics(QStringLiteral("new_sale_postponed"));
    const QString number = next.order.orderNumber.value_or(QString());
    emit.effect(SaleNotice{Localization::text(QStringLiteral("NEW_SALE_POSTPONE_CREATED"), {{QStringLiteral("number"), number}}),
                           false, 500});
    emit.effect(PostponeCreated{next.order.orderId.value_or(QString()), number});
    _shared.clearState(emit);
    // Follows the clearing so that the new sale does not start on top of the parked order's state.
    auto restart = _startSale(StartSaleEvent{false, std::nullopt}, emit);
    co_await std::move(restart);
}

QCoro::Task<> SaleReturns::setPostponeOrder(SetPostponeOrder e, Emit emit) {
    _references.sendAnalytics(e.isPostpone ? QStringLiteral("new_sale_postpone_restored")
                                         : QStringLiteral("new_sale_draft_restored"));
    // The empty receipt the restored order takes the place of gives its number back.
    if (emit.state().order.orderId != e.order.id) _shared.releaseLeftOrder(emit.state().order);
    // Built from the state as it is after the release above, with the stored order and its
    // customer, if any, put in.
    auto next = _shared.withStoredOrder(emit.state(), e.order, e.customer);
    next.isOrderPostpone = e.isPostpone;
    emit(next);
    co_return;
}

}  // namespace marvo
