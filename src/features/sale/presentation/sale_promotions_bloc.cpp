/*
 * Runs the promo-code and gift-card requests with a state separate from the cart's. Order data is
 * pulled through the _cart callback at the moment of a promo-code write, and the resulting lines
 * and codes go back out on the _written stream. Gift-card requests share one status, and their
 * failures meet in giftCardFailed. When followOrder sees another order id, the whole state starts
 * over, so one sale's progress and error text do not show on the next.
 */
#include "features/sale/presentation/sale_promotions_bloc.h"

#include <utility>

#include "core/async/attempt.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "features/sale/presentation/counted_run.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_values.h"

namespace marvo {

using namespace sale_controller;

// Registers a handler for E wrapped in countedRun with _running, the counter runningHandlers()
// reads. Registering through on directly would leave that handler out of the count.
template <typename E, typename F>
void SalePromotionsBloc::handle(F handler, EventMode mode) {
    on<E>([this, handler](E event, Emit emit) { return countedRun(_running, handler(std::move(event), std::move(emit))); },
          mode);
}

SalePromotionsBloc::SalePromotionsBloc(Inputs inputs)
    : Bloc<SalePromotionsState, SaleEffect>(SalePromotionsState{}, inputs.timers ? *inputs.timers : TimerSource::instance()),
      _orders(inputs.orders),
      _cart(std::move(inputs.cart)) {
    // A newer gift-card search supersedes the running one.
    handle<AddPromoCodeEvent>([this](AddPromoCodeEvent e, Emit emit) { return promoCode(std::move(e.promoCode), true, std::move(emit)); });
    handle<DeletePromoCodeEvent>(
        [this](DeletePromoCodeEvent e, Emit emit) { return promoCode(std::move(e.promoCode), false, std::move(emit)); });
    // Promo-code writes and removals keep the default concurrent mode, so a second one does not
    // replace the first.
    handle<SearchGiftCardEvent>([this](SearchGiftCardEvent e, Emit emit) { return searchGiftCard(std::move(e), std::move(emit)); },
                                EventMode::restartable);
    handle<AddGiftCardEvent>([this](const AddGiftCardEvent&, Emit emit) {
        addGiftCard(emit);
        return finished();
    });
    // This event is accepted and finishes at once, without touching the state.
    handle<SetGiftCardEvent>([](const SetGiftCardEvent&, Emit) { return finished(); });
    handle<RemoveGiftCardEvent>([this](RemoveGiftCardEvent e, Emit emit) { return removeGiftCard(std::move(e), std::move(emit)); });
    handle<RemoveGiftCardItemEvent>([](const RemoveGiftCardItemEvent&, Emit) { return finished(); });
}

SalePromotionsBloc::~SalePromotionsBloc() {
    // The order-id listener emits through this object, so it is cut off before the bloc closes.
    _orderFollowed.cancel();
    close();
}

void SalePromotionsBloc::followOrder(Stream<QString> orderIds, QString current) {
    // The last id sits behind a shared_ptr because a lambda that is not mutable cannot assign to
    // its own captures. Starting from "a", the ids "a", "b", "b" cause one reset, at the first
    // "b".
    _orderFollowed = orderIds.listen([this, last = std::make_shared<QString>(std::move(current))](const QString& id) {
        if (*last == id) return;
        *last = id;
        // Resets the statuses and the error text; _awaitedAnswers is left alone, so ids of the
        // previous order's requests stay in it.
        emit(SalePromotionsState{});
    });
    _orderIds = std::move(orderIds);
}

void SalePromotionsBloc::giftCardFailed(const Emit& emit, const QString& where, const std::exception_ptr& error) {
    Log::e(QStringLiteral("SalePromotionsBloc: ") + where, LogError(error));
    _errors.add(SaleControllerError{where, error});
    auto next = emit.state();
    next.giftCardStatus = RequestStatus::failure;
    next.errorMessage = userText(error);
    emit(next);
    // The reference stays valid because next was emitted by name, not moved away.
    const QString& message = next.errorMessage;
    // An empty text gives no notice. A text of 81 characters carries 600, one of exactly 80
    // carries no value.
    if (!message.isEmpty()) emit.effect(SaleNotice{message, true, message.size() > 80 ? std::optional<int>(600) : std::nullopt});
}

QCoro::Task<> SalePromotionsBloc::promoCode(QString code, bool adding, Emit emit) {
    const auto status = adding ? &SalePromotionsState::addPromoCodeStatus : &SalePromotionsState::deletePromoCodeStatus;
    // One call supplies both the order id and the available amounts, so the two belong to the same
    // reading of the cart. The local also keeps the amounts alive across the await.
    const SaleOrderFacts cart = _cart();
    auto promoWrite = adding ? _orders.addPromoCode(cart.orderId, code, cart.availableAmounts)
                             : _orders.deletePromoCode(cart.orderId, code, cart.availableAmounts);
    const QString where = adding ? QStringLiteral("add promo code") : QStringLiteral("delete promo code");
    std::optional<SalePromoCodesWritten> written;
    // The success callback fills written by reference, which holds because the variable lives in
    // this coroutine's frame until the tracking has been awaited. On failure it stays empty and
    // the cart is sent nothing.
    auto tracking = emit.track(
        status, std::move(promoWrite),
        [&written](SalePromotionsState&, const SaleOrderEntity& answer) { written = SalePromoCodesWritten{answer.items, answer.promoCodes}; },
        [this, where](SalePromotionsState& s, const std::exception_ptr& error) {
            _errors.add(SaleControllerError{where, error});
            s.errorMessage = userText(error);
        },
        QStringLiteral("SalePromotionsBloc: ") + where);
    // The cart takes the order's new lines before the request reads as done.
    if (co_await std::move(tracking) && written) _written.add(*written);
}

QCoro::Task<> SalePromotionsBloc::searchGiftCard(SearchGiftCardEvent e, Emit emit) {
    auto running = attempt(findGiftCard(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    giftCardFailed(emit, QStringLiteral("search gift card"), ran.failure);
}

QCoro::Task<> SalePromotionsBloc::findGiftCard(SearchGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.giftCardStatus = RequestStatus::inProgress;
    emit(next);
    auto giftCardSearch = _orders.searchGiftCard(e.code);
    auto card = co_await emit.guard(std::move(giftCardSearch));
    // Queues the found card as an event on this same bloc, where addGiftCard picks it up.
    add(AddGiftCardEvent{card});
}

void SalePromotionsBloc::addGiftCard(const Emit& emit) {
    auto next = emit.state();
    next.giftCardStatus = RequestStatus::inProgress;
    emit(next);
    // Applying a card to the order is not defined in this system.
    giftCardFailed(emit, QStringLiteral("add gift card"),
                   std::make_exception_ptr(SaleOperationUnavailable(QStringLiteral("applying a gift card"))));
}

QCoro::Task<> SalePromotionsBloc::removeGiftCard(RemoveGiftCardEvent e, Emit emit) {
    auto running = attempt(askGiftCardRemoval(std::move(e), emit));
    // An inner step that throws ends up in ran.failure, so the status moves from inProgress to
    // failure through giftCardFailed.
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    giftCardFailed(emit, QStringLiteral("remove gift card"), ran.failure);
}

QCoro::Task<> SalePromotionsBloc::askGiftCardRemoval(RemoveGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.giftCardStatus = RequestStatus::inProgress;
    emit(next);
    bool ok = false;
    const qint64 id = e.id.toLongLong(&ok);
    // An id that does not parse as a 64-bit whole number goes out as 0.
    auto giftCardRemoval = _orders.removeGiftCard(ok ? id : 0);
    const QString correlationId = co_await emit.guard(std::move(giftCardRemoval));
    // What comes back is an id to match the later answer with, so giftCardStatus stays inProgress
    // here.
    _awaitedAnswers.insert(correlationId, text(kRemoveGiftCard));
}

}  // namespace marvo
