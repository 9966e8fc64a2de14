#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "core/utils/num.h"
#include "features/sale/presentation/sale_cart_tie.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "features/sale/presentation/sale_effect.h"
#include "features/sale/presentation/sale_events_promotions.h"
#include "features/sale/presentation/sale_shared.h"
#include "features/till/public/sale_order_entity.h"

namespace marvo {

class TillOrders;
class TimerSource;

// A promo code written on the order: the lines and codes the store answered with, which the cart
// takes and nothing else.
struct SalePromoCodesWritten {
    std::vector<SaleOrderItemEntity> items;
    std::optional<std::vector<QString>> promoCodes;
    bool operator==(const SalePromoCodesWritten&) const = default;
};

// What the promo-code and gift-card part of the sale screen shows: each request's progress and the
// text of the last failure.
struct SalePromotionsState {
    RequestStatus addPromoCodeStatus = RequestStatus::initial;
    RequestStatus deletePromoCodeStatus = RequestStatus::initial;
    // A gift-card search, removal or application.
    RequestStatus giftCardStatus = RequestStatus::initial;
    QString errorMessage;

    bool operator==(const SalePromotionsState&) const = default;
};
template <>
struct Fields<SalePromotionsState> {
    using T = SalePromotionsState;
    static constexpr auto name = "SalePromotionsState";
    static constexpr auto fields = entries(
        field("addPromoCodeStatus", &T::addPromoCodeStatus),
        field("deletePromoCodeStatus", &T::deletePromoCodeStatus),
        field("giftCardStatus", &T::giftCardStatus),
        field("errorMessage", &T::errorMessage)
    );
};

// Promo codes and gift cards on the sale's order. It reads the cart's order when it writes
// (`Inputs::cart`) and hands what a promo code changed of the order out on promoCodesWritten(),
// which the cart folds into its own state.
class SalePromotionsBloc : public Bloc<SalePromotionsState, SaleEffect> {
public:
    struct Inputs {
        TillOrders& orders;
        std::function<SaleOrderFacts()> cart;
        TimerSource* timers = nullptr;  // the process's timers when absent
    };

    explicit SalePromotionsBloc(Inputs inputs);
    ~SalePromotionsBloc() override;

    [[nodiscard]] Stream<SalePromoCodesWritten> promoCodesWritten() const { return _written; }
    // The cart's order id as it changes, from `current`: another order (the next sale) starts the
    // requests' steps and the failure's text over.
    void followOrder(Stream<QString> orderIds, QString current);
    [[nodiscard]] Stream<SaleControllerError> errors() const { return _errors; }
    // The correlation ids of the websocket answers still awaited, with what each answers.
    [[nodiscard]] const QHash<QString, QString>& awaitedAnswers() const { return _awaitedAnswers; }
    // Handlers started and not yet finished.
    [[nodiscard]] int runningHandlers() const { return *_running; }

private:
    using Emit = Emitter<SalePromotionsState, SaleEffect>;

    template <typename E, typename F>
    void handle(F handler, EventMode mode = EventMode::concurrent);

    QCoro::Task<> promoCode(QString code, bool adding, Emit emit);
    QCoro::Task<> searchGiftCard(SearchGiftCardEvent event, Emit emit);
    void addGiftCard(const Emit& emit);
    QCoro::Task<> removeGiftCard(RemoveGiftCardEvent event, Emit emit);
    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> findGiftCard(SearchGiftCardEvent event, Emit emit);
    QCoro::Task<> askGiftCardRemoval(RemoveGiftCardEvent event, Emit emit);
    // A gift-card request failed: reported, the state says so and the cashier reads why once.
    void giftCardFailed(const Emit& emit, const QString& where, const std::exception_ptr& error);

    TillOrders& _orders;
    std::function<SaleOrderFacts()> _cart;
    Stream<SalePromoCodesWritten> _written;
    Stream<SaleControllerError> _errors;
    QHash<QString, QString> _awaitedAnswers;
    std::shared_ptr<int> _running = std::make_shared<int>(0);
    Stream<QString> _orderIds;  // held while _orderFollowed listens
    Subscription _orderFollowed;
};

}  // namespace marvo
