/*
 * Handles promo codes and gift cards directly on the sale controller's own state. The order id,
 * the available amounts and the awaited answers come from SaleShared, so this class keeps no data
 * of its own. A promo code is one tracked write whose answer replaces the order's lines and codes.
 * The gift-card handlers are split in two: an inner step that throws, and an outer one that turns
 * the failure into orderActionStatus. A found card goes on as a new event, while a removal leaves
 * a correlation id behind for its answer.
 */
#include "features/sale/presentation/sale_promotions.h"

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

// The members are references into shared, which therefore has to outlive this object.
SalePromotions::SalePromotions(SaleShared& shared)
    : _shared(shared), _orders(shared.orders()), _availableAmounts(shared.availableAmounts()) {}

void SalePromotions::addGiftCard(const Emit& emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    // Applying a card to the order is not defined in this system.
    _shared.fail(emit, QStringLiteral("add gift card"), &SaleState::orderActionStatus,
                 std::make_exception_ptr(SaleOperationUnavailable(QStringLiteral("applying a gift card"))));
}

// ---- Promo codes and gift cards -------------------------------------------------------------

QCoro::Task<> SalePromotions::promoCode(QString code, bool adding, Emit emit) {
    // A pointer to the status member lets one coroutine serve both requests without the two
    // sharing a progress flag.
    const auto status = adding ? &SaleState::addPromoCodeStatus : &SaleState::deletePromoCodeStatus;
    auto promoWrite = adding ? _orders.addPromoCode(_shared.orderId(), code, _availableAmounts)
                             : _orders.deletePromoCode(_shared.orderId(), code, _availableAmounts);
    const QString where = adding ? QStringLiteral("add promo code") : QStringLiteral("delete promo code");
    // On success just the lines and promo codes are taken from the answer; the rest of the order
    // in the state stays as it is.
    auto tracking = emit.track(
        status, std::move(promoWrite),
        [](SaleState& s, const SaleOrderEntity& answer) {
            s.order.items = answer.items;
            s.order.promoCodes = answer.promoCodes;
        },
        [this, where](SaleState& s, const std::exception_ptr& error) { _shared.noteFailure(where, error, s); },
        QStringLiteral("SaleBloc: ") + where);
    co_await std::move(tracking);
}

QCoro::Task<> SalePromotions::searchGiftCard(SearchGiftCardEvent e, Emit emit) {
    // attempt holds the exception of the inner step as a value, so the failure can be reported
    // here after the await.
    auto running = attempt(findGiftCard(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.fail(emit, QStringLiteral("search gift card"), &SaleState::orderActionStatus, ran.failure);
}

QCoro::Task<> SalePromotions::findGiftCard(SearchGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    auto giftCardSearch = _orders.searchGiftCard(e.code);
    auto card = co_await emit.guard(std::move(giftCardSearch));
    // The card is passed on as an event, so applying it runs as a handler of its own and not
    // inside the search.
    _shared.send(AddGiftCardEvent{card});
}

QCoro::Task<> SalePromotions::removeGiftCard(RemoveGiftCardEvent e, Emit emit) {
    auto running = attempt(askGiftCardRemoval(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.fail(emit, QStringLiteral("remove gift card"), &SaleState::orderActionStatus, ran.failure);
}

QCoro::Task<> SalePromotions::askGiftCardRemoval(RemoveGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    bool ok = false;
    const qint64 id = e.id.toLongLong(&ok);
    // Text that is not a whole number, or does not fit 64 bits, is sent as id 0: "12" gives 12,
    // "12a" gives 0.
    auto giftCardRemoval = _orders.removeGiftCard(ok ? id : 0);
    const QString correlationId = co_await emit.guard(std::move(giftCardRemoval));
    // The call returns a correlation id, not the outcome, so orderActionStatus is still inProgress
    // when this handler ends.
    _shared.awaitedAnswers().insert(correlationId, text(kRemoveGiftCard));
}

}  // namespace marvo
