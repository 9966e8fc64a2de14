#pragma once

#include <memory>

#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_promotions_bloc.h"
#include "features/sale/presentation/sale_shift_gate_bloc.h"

namespace marvo {

class KeyValueStore;
class LocalStorage;
class TillOrders;
class TillShift;
class TimerSource;

// The sale screen's controllers, each with its own state and events; the page shows each in its
// sections.
struct SaleControllers {
    std::shared_ptr<SaleBloc> cart;
    std::shared_ptr<SalePromotionsBloc> promotions;
    std::shared_ptr<SaleShiftGateBloc> shiftGate;
};

// A promotions controller over `orders` tied to `cart`: it reads the cart's order when it writes
// and starts over on another order, and the cart takes the lines and codes it writes. The cart
// outlives it.
[[nodiscard]] SalePromotionsBloc::Inputs promotionsInputsOf(SaleBloc& cart, TillOrders& orders, TimerSource* timers = nullptr);
void tieToCart(SaleBloc& cart, SalePromotionsBloc& promotions);
[[nodiscard]] std::unique_ptr<SalePromotionsBloc> makeSalePromotions(SaleBloc& cart, TillOrders& orders,
                                                                     TimerSource* timers = nullptr);

// A shift gate over `shift` tied to `cart`: it reads the cart's facts when it decides, the cart
// starts a sale through it and follows its state. A start the cart asks for once the gate has
// gone does nothing. The cart outlives it.
[[nodiscard]] SaleShiftGateBloc::Inputs shiftGateInputsOf(SaleBloc& cart, TillShift& shift, LocalStorage& storage,
                                                          KeyValueStore& settings, TimerSource* timers = nullptr);
void tieToCart(SaleBloc& cart, SaleShiftGateBloc& gate);
[[nodiscard]] std::unique_ptr<SaleShiftGateBloc> makeSaleShiftGate(SaleBloc& cart, TillShift& shift, LocalStorage& storage,
                                                                   KeyValueStore& settings, TimerSource* timers = nullptr);

}  // namespace marvo
