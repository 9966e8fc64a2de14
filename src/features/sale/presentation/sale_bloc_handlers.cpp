#include <utility>

#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/sale/presentation/sale_cart.h"
#include "features/sale/presentation/sale_references.h"

namespace marvo {

using namespace sale_controller;

void SaleBloc::registerHandlers() {
    // Every kind starts its handler at once (handlers overlap), except: a second prefetch of the
    // payment service's shops while one runs is dropped; a newer payment-type request supersedes
    // the running one; scans are looked up one after another.
    registerCartHandlers();
    registerStartHandlers();
    registerReferenceHandlers();
}

// The order, its lines and scans, the note, the wholesale switch, discounts, quick cash payment.
void SaleBloc::registerCartHandlers() {
    handle<CreateOrderEvent>([this](CreateOrderEvent e, Emit emit) { return _cart->createOrder(std::move(e), std::move(emit)); });
    handleCartWrite<AddItemEvent>([this](AddItemEvent e, Emit emit) { return _cart->addItem(std::move(e), std::move(emit)); });
    handle<ChangeWholesaleSwitchEvent>([this](const ChangeWholesaleSwitchEvent& e, Emit emit) {
        _cart->setWholesale(e, emit);
        return finished();
    });
    handleCartWrite<SetCommentEvent>([this](SetCommentEvent e, Emit emit) { return _cart->setComment(std::move(e), std::move(emit)); });
    handleCartWrite<AddByBarcode>([this](AddByBarcode e, Emit emit) { return _cart->addByBarcode(std::move(e), std::move(emit)); },
                                  EventMode::sequential);
    handleCartWrite<ClearItemsEvent>([this](ClearItemsEvent e, Emit emit) { return _cart->clearItems(std::move(e), std::move(emit)); });
    handle<ClearStateEvent>([this](const ClearStateEvent&, Emit emit) {
        _shared.clearState(emit);
        return finished();
    });
    handle<QuickCashPayStartedEvent>([](const QuickCashPayStartedEvent&, Emit emit) {
        auto next = emit.state();
        next.quickCashPayInFlight = true;
        emit(next);
        return finished();
    });
    handle<QuickCashPayFinishedEvent>([](const QuickCashPayFinishedEvent&, Emit emit) {
        auto next = emit.state();
        next.quickCashPayInFlight = false;
        emit(next);
        return finished();
    });
    handleCartWrite<SetDiscountEvent>([this](SetDiscountEvent e, Emit emit) { return _cart->setDiscount(std::move(e), std::move(emit)); });
    handleCartWrite<SetTotalDiscountEvent>(
        [this](SetTotalDiscountEvent e, Emit emit) { return _cart->setTotalDiscount(std::move(e), std::move(emit)); });
}

// The start of a sale (the shift gate's steps, then the order).
void SaleBloc::registerStartHandlers() {
    handle<StartSaleEvent>([this](StartSaleEvent e, Emit emit) { return startSale(std::move(e), std::move(emit)); });
}

// Payment types and the payment service (the settings and reference data come from their live
// sources: watchLocalData).
void SaleBloc::registerReferenceHandlers() {
    handle<PrefetchMarvoPayShopsEvent>(
        [this](const PrefetchMarvoPayShopsEvent&, Emit emit) { return _referenceData->prefetchMarvoPayShops(std::move(emit)); },
        EventMode::droppable);
    handle<GetSalePaymentTypesEvent>(
        [this](GetSalePaymentTypesEvent e, Emit emit) { return _referenceData->getPaymentTypes(std::move(e), std::move(emit)); },
        EventMode::restartable);
}

}  // namespace marvo
