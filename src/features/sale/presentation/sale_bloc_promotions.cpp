/*
 * Connects promo code and gift card events to handlers that call the order service and fold its
 * answers into SaleState. Adding and deleting a promo code share one coroutine, told apart by a
 * flag. A gift card search ends by posting AddGiftCardEvent, so applying the card is a separate
 * event with its own handler. A removal ends by keeping a correlation id in _awaitedAnswers
 * instead of changing the order. The search, add and removal of a gift card share
 * orderActionStatus for progress and failure.
 */
#include "features/sale/presentation/sale_bloc.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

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
#include "features/sale/presentation/sale_bloc_support.h"

namespace marvo {

using namespace sale_controller;

// Promo codes and gift cards.
void SaleBloc::registerPromotionHandlers() {
    handle<AddPromoCodeEvent>(
        [this](AddPromoCodeEvent e, Emit emit) { return onPromoCode(std::move(e.promoCode), true, std::move(emit)); });
    handle<DeletePromoCodeEvent>(
        [this](DeletePromoCodeEvent e, Emit emit) { return onPromoCode(std::move(e.promoCode), false, std::move(emit)); });
    // Restartable, so when the cashier searches again the card of the earlier code is not posted
    // after the newer one.
    handle<SearchGiftCardEvent>(
        [this](SearchGiftCardEvent e, Emit emit) { return onSearchGiftCard(std::move(e), std::move(emit)); },
        EventMode::restartable);
    handle<AddGiftCardEvent>([this](const AddGiftCardEvent&, Emit emit) {
        auto next = emit.state();
        next.orderActionStatus = RequestStatus::inProgress;
        emit(next);
        // Applying a card to the order is not defined in this system.
        try {
            // Thrown and caught on the spot so that fail runs with a current exception, just as it
            // does in the catch blocks of the coroutines below.
            throw SaleOperationUnavailable(QStringLiteral("applying a gift card"));
        } catch (...) {
            fail(emit, QStringLiteral("add gift card"), &SaleState::orderActionStatus);
        }
        return finished();
    });
    handle<SetGiftCardEvent>([](const SetGiftCardEvent&, Emit) { return finished(); });
    handle<RemoveGiftCardEvent>(
        [this](RemoveGiftCardEvent e, Emit emit) { return onRemoveGiftCard(std::move(e), std::move(emit)); });
    handle<RemoveGiftCardItemEvent>([](const RemoveGiftCardItemEvent&, Emit) { return finished(); });
}

// ---- Promo codes and gift cards -------------------------------------------------------------

QCoro::Task<> SaleBloc::onPromoCode(QString code, bool adding, Emit emit) {
    // The pointer to member picks the status field that track drives, so adding and deleting a
    // code show their progress separately.
    const auto status = adding ? &SaleState::addPromoCodeStatus : &SaleState::deletePromoCodeStatus;
    auto promoWrite = adding ? _orders.addPromoCode(orderId(), code, _availableAmounts)
                             : _orders.deletePromoCode(orderId(), code, _availableAmounts);
    const QString where = adding ? QStringLiteral("add promo code") : QStringLiteral("delete promo code");
    // Just the items and promo codes are taken from the answer. The other fields of the order,
    // such as the comment, stay as they are in the state.
    auto tracking = emit.track(
        status, std::move(promoWrite),
        [](SaleState& s, const SaleOrderEntity& answer) {
            s.order.items = answer.items;
            s.order.promoCodes = answer.promoCodes;
        },
        [this, where](SaleState& s, const std::exception_ptr& error) { noteFailure(where, error, s); },
        QStringLiteral("SaleBloc: ") + where);
    co_await std::move(tracking);
}

QCoro::Task<> SaleBloc::onSearchGiftCard(SearchGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    try {
        auto giftCardSearch = _orders.searchGiftCard(e.code);
        auto card = co_await emit.guard(std::move(giftCardSearch));
        // The order is unchanged at this point and orderActionStatus is still inProgress; the
        // handler of AddGiftCardEvent continues from there.
        add(AddGiftCardEvent{card});
    } catch (...) {
        // Called before fail so that the end of this handler, for example through a newer search,
        // is not shown as a failed search.
        stopIfEnded(emit);
        fail(emit, QStringLiteral("search gift card"), &SaleState::orderActionStatus);
    }
}

QCoro::Task<> SaleBloc::onRemoveGiftCard(RemoveGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    try {
        bool ok = false;
        const qint64 id = e.id.toLongLong(&ok);
        auto giftCardRemoval = _orders.removeGiftCard(ok ? id : 0);
        const QString correlationId = co_await emit.guard(std::move(giftCardRemoval));
        // The service returns a correlation id, not a changed order, so the id is kept with the
        // kRemoveGiftCard tag. orderActionStatus remains inProgress when this handler ends.
        _awaitedAnswers.insert(correlationId, text(kRemoveGiftCard));
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("remove gift card"), &SaleState::orderActionStatus);
    }
}

}  // namespace marvo
