/*
 * Builds the sale screen's controllers and ties them to the cart through callbacks and streams, so
 * that none of them needs the others' types. Each Inputs function gathers the ports and cart
 * callbacks a controller takes, and the matching make function constructs it. Promotions and the
 * shift gate need a second step, tieToCart, because there the cart must also receive something
 * from the finished controller. The callbacks hold the cart by reference, so it must outlive them.
 */
#include "features/sale/presentation/sale_controllers.h"

#include <utility>

namespace marvo {

namespace {

// Being a free function, it keeps its arguments in its own coroutine frame, so a start under way
// does not depend on the callback that launched it.
QCoro::Task<> startThrough(std::weak_ptr<const bool> alive, SaleShiftGateBloc* gate, StartSaleEvent event,
                           SaleShiftGateBloc::OpenOrder openOrder) {
    // The raw gate pointer may be used only after this test, since it does not keep the gate alive
    // itself.
    if (alive.expired()) co_return;
    auto starting = gate->start(std::move(event), std::move(openOrder));
    co_await std::move(starting);
}

}  // namespace

SaleCartTie cartTieOf(SaleBloc& cart) {
    return SaleCartTie{
        cart,
        [&cart] { return cart.orderFacts(); },
        [&cart](QCoro::Task<> write) { return cart.countCartWrite(std::move(write)); },
        [&cart](const QHash<QString, Num>& limits) { cart.limitLines(limits); },
        [&cart](double amount) { cart.holdReturnableDebt(amount); },
        [&cart] {
            // The clearing event goes in before the start event, so that the new sale is not wiped
            // by a clear that follows it.
            cart.add(ClearStateEvent{});
            cart.add(StartSaleEvent{false, std::nullopt});
        },
    };
}

SaleCustomerBloc::Inputs customerInputsOf(SaleBloc& cart, TillLookups& lookups, TillOrders& orders, TillReferences& references,
                                          TimerSource* timers) {
    return {lookups, orders, references, cartTieOf(cart), timers};
}

std::unique_ptr<SaleCustomerBloc> makeSaleCustomers(SaleBloc& cart, TillLookups& lookups, TillOrders& orders,
                                                    TillReferences& references, TimerSource* timers) {
    return std::make_unique<SaleCustomerBloc>(customerInputsOf(cart, lookups, orders, references, timers));
}

SaleReturnsBloc::Inputs returnsInputsOf(SaleBloc& cart, TillOrders& orders, TillReferences& references, TimerSource* timers) {
    // The grocery flag is read once, here, while the order's facts are read through a callback on
    // each use.
    return {orders, references, cartTieOf(cart), cart.isGrocerySale(), timers};
}

std::unique_ptr<SaleReturnsBloc> makeSaleReturns(SaleBloc& cart, TillOrders& orders, TillReferences& references,
                                                 TimerSource* timers) {
    return std::make_unique<SaleReturnsBloc>(returnsInputsOf(cart, orders, references, timers));
}

SalePromotionsBloc::Inputs promotionsInputsOf(SaleBloc& cart, TillOrders& orders, TimerSource* timers) {
    return {orders, [&cart] { return cart.orderFacts(); }, timers};
}

// The order id is handed over twice: as a stream for later changes and as its present value to
// start from. Both turn a missing id into an empty string, so the two can be compared.
void tieToCart(SaleBloc& cart, SalePromotionsBloc& promotions) {
    cart.takePromoCodes(promotions.promoCodesWritten());
    promotions.followOrder(cart.stream().map([](const SaleState& s) { return s.order.orderId.value_or(QString()); }),
                           cart.state().order.orderId.value_or(QString()));
}

std::unique_ptr<SalePromotionsBloc> makeSalePromotions(SaleBloc& cart, TillOrders& orders, TimerSource* timers) {
    auto promotions = std::make_unique<SalePromotionsBloc>(promotionsInputsOf(cart, orders, timers));
    // Tying after construction is fine because returning the unique_ptr moves just the pointer;
    // the controller stays at the same address.
    tieToCart(cart, *promotions);
    return promotions;
}

SaleShiftGateBloc::Inputs shiftGateInputsOf(SaleBloc& cart, TillShift& shift, LocalStorage& storage,
                                            KeyValueStore& settings, TimerSource* timers) {
    return {shift, storage, settings, [&cart] { return cart.gateFacts(); }, timers};
}

void tieToCart(SaleBloc& cart, SaleShiftGateBloc& gate) {
    // The callback captures the alive token next to the pointer, and the gate's current state
    // accompanies its stream so the cart has a value before the first change.
    cart.takeShiftGate(SaleShiftGateTie{
        [alive = gate.alive(), gate = &gate](StartSaleEvent event, SaleShiftGateBloc::OpenOrder openOrder) {
            return startThrough(alive, gate, std::move(event), std::move(openOrder));
        },
        gate.stream(), gate.state(), gate.usersLoaded()});
}

std::unique_ptr<SaleShiftGateBloc> makeSaleShiftGate(SaleBloc& cart, TillShift& shift, LocalStorage& storage,
                                                     KeyValueStore& settings, TimerSource* timers) {
    auto gate = std::make_unique<SaleShiftGateBloc>(shiftGateInputsOf(cart, shift, storage, settings, timers));
    tieToCart(cart, *gate);
    return gate;
}

}  // namespace marvo
