#include "features/sale/presentation/sale_controllers.h"

namespace marvo {

SalePromotionsBloc::Inputs promotionsInputsOf(SaleBloc& cart, TillOrders& orders, TimerSource* timers) {
    return {orders, [&cart] { return cart.orderFacts(); }, timers};
}

void tieToCart(SaleBloc& cart, SalePromotionsBloc& promotions) {
    cart.takePromoCodes(promotions.promoCodesWritten());
    promotions.followOrder(cart.stream().map([](const SaleState& s) { return s.order.orderId.value_or(QString()); }),
                           cart.state().order.orderId.value_or(QString()));
}

std::unique_ptr<SalePromotionsBloc> makeSalePromotions(SaleBloc& cart, TillOrders& orders, TimerSource* timers) {
    auto promotions = std::make_unique<SalePromotionsBloc>(promotionsInputsOf(cart, orders, timers));
    tieToCart(cart, *promotions);
    return promotions;
}

}  // namespace marvo
