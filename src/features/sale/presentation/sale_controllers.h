#pragma once

#include <memory>

#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_customer_bloc.h"
#include "features/sale/presentation/sale_promotions_bloc.h"
#include "features/sale/presentation/sale_returns_bloc.h"
#include "features/sale/presentation/sale_shift_gate_bloc.h"

namespace marvo {

class KeyValueStore;
class LocalStorage;
class TillLookups;
class TillOrders;
class TillReferences;
class TillShift;
class TimerSource;

// The sale screen's controllers, each with its own state and events; the page shows each in its
// sections and sends each event to the controller that handles it. The cart is declared first:
// it outlives the others.
struct SaleControllers {
    std::shared_ptr<SaleBloc> cart;
    std::shared_ptr<SalePromotionsBloc> promotions;
    std::shared_ptr<SaleShiftGateBloc> shiftGate;
    std::shared_ptr<SaleCustomerBloc> customers;
    std::shared_ptr<SaleReturnsBloc> returns;
};

// What the customer and returns controllers take of `cart`: its state to change, its order's
// facts, its count of writes, the stock limits and returnable debt of a return, its next sale.
[[nodiscard]] SaleCartTie cartTieOf(SaleBloc& cart);

// The customer and sellers controller over the till's ports, tied to `cart`. The cart outlives it.
[[nodiscard]] SaleCustomerBloc::Inputs customerInputsOf(SaleBloc& cart, TillLookups& lookups, TillOrders& orders,
                                                        TillReferences& references, TimerSource* timers = nullptr);
[[nodiscard]] std::unique_ptr<SaleCustomerBloc> makeSaleCustomers(SaleBloc& cart, TillLookups& lookups, TillOrders& orders,
                                                                  TillReferences& references, TimerSource* timers = nullptr);

// The returns and postponing controller over the till's ports, tied to `cart` (a grocery sale's
// when the cart is): a parked order starts the cart's next sale. The cart outlives it.
[[nodiscard]] SaleReturnsBloc::Inputs returnsInputsOf(SaleBloc& cart, TillOrders& orders, TillReferences& references,
                                                      TimerSource* timers = nullptr);
[[nodiscard]] std::unique_ptr<SaleReturnsBloc> makeSaleReturns(SaleBloc& cart, TillOrders& orders, TillReferences& references,
                                                               TimerSource* timers = nullptr);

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
