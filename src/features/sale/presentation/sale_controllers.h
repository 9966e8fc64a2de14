#pragma once

#include <memory>

#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_promotions_bloc.h"

namespace marvo {

class TillOrders;
class TimerSource;

// The sale screen's controllers, each with its own state and events; the page shows each in its
// sections.
struct SaleControllers {
    std::shared_ptr<SaleBloc> cart;
    std::shared_ptr<SalePromotionsBloc> promotions;
};

// A promotions controller over `orders` tied to `cart`: it reads the cart's order when it writes
// and starts over on another order, and the cart takes the lines and codes it writes. The cart
// outlives it.
[[nodiscard]] SalePromotionsBloc::Inputs promotionsInputsOf(SaleBloc& cart, TillOrders& orders, TimerSource* timers = nullptr);
void tieToCart(SaleBloc& cart, SalePromotionsBloc& promotions);
[[nodiscard]] std::unique_ptr<SalePromotionsBloc> makeSalePromotions(SaleBloc& cart, TillOrders& orders,
                                                                     TimerSource* timers = nullptr);

}  // namespace marvo
