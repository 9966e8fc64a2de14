/*
 * Builds the sale's controllers over the till's ports and ties their lifetimes together. Each
 * owning class derives from a controller that works through dereferenced ports, and itself keeps
 * the shared pointers behind them. The cart's controller is made first, because the other four are
 * built over it. Each owning class closes its controller in its own destructor, while the ports
 * are still held.
 */
#include "features/sale/di/sale_controller_registration.h"

#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_controllers.h"
#include "features/till/public/di/till_session_ports.h"

namespace marvo {

namespace {

// The controller with the ports it was made with (the ports outlive it).
class OwningSaleBloc final : public SaleBloc {
public:
    OwningSaleBloc(TillSessionPorts ports, Inputs inputs) : SaleBloc(std::move(inputs)), _ports(std::move(ports)) {}
    // Members are destroyed after this body but before the base class, so closing here is the last
    // moment at which the ports are surely alive. Closing in the base destructor would come after
    // `_ports` is gone.
    ~OwningSaleBloc() override { close(); }

private:
    TillSessionPorts _ports;
};

// The promotions controller with the orders port it writes through.
class OwningSalePromotionsBloc final : public SalePromotionsBloc {
public:
    // The base is initialised before the member, so `*orders` is read before the pointer is moved
    // from. The move leaves the object itself in place, and what the base was given stays valid.
    OwningSalePromotionsBloc(std::shared_ptr<TillOrders> orders, SaleBloc& cart)
        : SalePromotionsBloc(promotionsInputsOf(cart, *orders)), _orders(std::move(orders)) {}
    ~OwningSalePromotionsBloc() override { close(); }

private:
    std::shared_ptr<TillOrders> _orders;
};

// The shift gate with the shift port it works through.
class OwningSaleShiftGateBloc final : public SaleShiftGateBloc {
public:
    OwningSaleShiftGateBloc(std::shared_ptr<TillShift> shift, SaleBloc& cart, LocalStorage& storage, KeyValueStore& settings)
        : SaleShiftGateBloc(shiftGateInputsOf(cart, *shift, storage, settings)), _shift(std::move(shift)) {}
    ~OwningSaleShiftGateBloc() override { close(); }

private:
    std::shared_ptr<TillShift> _shift;
};

// The customer controller with the ports it works through.
class OwningSaleCustomerBloc final : public SaleCustomerBloc {
public:
    OwningSaleCustomerBloc(TillSessionPorts ports, SaleBloc& cart)
        : SaleCustomerBloc(customerInputsOf(cart, *ports.lookups, *ports.orders, *ports.references)), _ports(std::move(ports)) {}
    ~OwningSaleCustomerBloc() override { close(); }

private:
    TillSessionPorts _ports;
};

// The returns controller with the ports it works through.
class OwningSaleReturnsBloc final : public SaleReturnsBloc {
public:
    OwningSaleReturnsBloc(TillSessionPorts ports, SaleBloc& cart)
        : SaleReturnsBloc(returnsInputsOf(cart, *ports.orders, *ports.references)), _ports(std::move(ports)) {}
    ~OwningSaleReturnsBloc() override { close(); }

private:
    TillSessionPorts _ports;
};

}  // namespace

std::unique_ptr<SaleBloc> makeSaleBloc(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale) {
    TillSessionPorts ports = tillSessionPorts(scope);
    // The inputs must be built before `ports` is moved below. The storage and the settings are not
    // kept by the owning class, so the scope has to keep them alive.
    SaleBloc::Inputs inputs{*ports.lookups, *ports.orders, *ports.references, *ports.shift, *scope.get<LocalStorage>(),
                            *scope.get<KeyValueStore>(), financeEnabled, isGrocerySale, nullptr};
    return std::make_unique<OwningSaleBloc>(std::move(ports), std::move(inputs));
}

SaleControllers makeSaleControllers(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale) {
    SaleControllers made;
    made.cart = makeSaleBloc(scope, financeEnabled, isGrocerySale);
    auto promotions = std::make_shared<OwningSalePromotionsBloc>(tillSessionPorts(scope).orders, *made.cart);
    // Tied while the pointer still has its concrete type; the next line moves it away, so the
    // order matters.
    tieToCart(*made.cart, *promotions);
    made.promotions = std::move(promotions);
    auto gate = std::make_shared<OwningSaleShiftGateBloc>(tillSessionPorts(scope).shift, *made.cart, *scope.get<LocalStorage>(),
                                                          *scope.get<KeyValueStore>());
    tieToCart(*made.cart, *gate);
    made.shiftGate = std::move(gate);
    // The customer and returns controllers only receive the cart, with no tieToCart call here.
    made.customers = std::make_shared<OwningSaleCustomerBloc>(tillSessionPorts(scope), *made.cart);
    made.returns = std::make_shared<OwningSaleReturnsBloc>(tillSessionPorts(scope), *made.cart);
    return made;
}

}  // namespace marvo
