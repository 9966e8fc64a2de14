#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sale/presentation/sale_cart_part.h"
#include "features/sale/presentation/sale_events_customer.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

class TillLookups;
class TillOrders;
class TillReferences;
class TimerSource;

// The sale's customer and sellers: the customer on the order and their debt, the sellers the
// cashier picked and whose lines are whose. Its handlers change the cart's state through an
// emitter onto it (`Inputs::cart`), for the life of their own run: once this controller has
// closed, a handler still waiting writes nothing on the cart. Its writes of the order count with
// the cart's own, so that the payment waits for them.
class SaleCustomerBloc : public SaleCartPart {
public:
    struct Inputs {
        TillLookups& lookups;
        TillOrders& orders;
        TillReferences& references;
        SaleCartTie cart;
        TimerSource* timers = nullptr;  // the process's timers when absent
    };

    explicit SaleCustomerBloc(Inputs inputs);
    ~SaleCustomerBloc() override;


private:
    void selectSeller(const SelectSellerEvent& event, const CartEmit& cart);
    static void setSeller(const SetSellerEvent& event, const CartEmit& cart);
    static void deleteSeller(const DeleteSellerEvent& event, const CartEmit& cart);
    QCoro::Task<> changeSeller(ChangeSellerEvent event, CartEmit cart);
    QCoro::Task<> setCustomer(SetCustomerEvent event, CartEmit cart);
    QCoro::Task<> removeCustomer(CartEmit cart);
    QCoro::Task<> getCustomer(GetCustomerEvent event, CartEmit cart);
    QCoro::Task<> getCustomerDebt(GetCustomerDebtEvent event, CartEmit cart);

    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> writeSeller(ChangeSellerEvent event, CartEmit cart);
    QCoro::Task<> writeCustomer(SetCustomerEvent event, CartEmit cart);
    QCoro::Task<> writeNoCustomer(CartEmit cart);
    QCoro::Task<> readCustomer(GetCustomerEvent event, CartEmit cart);
    QCoro::Task<> readCustomerDebt(GetCustomerDebtEvent event, CartEmit cart);

    TillLookups& _lookups;
    TillOrders& _orders;
    TillReferences& _references;
};

}  // namespace marvo
