#pragma once

#include <qcoro/qcorotask.h>

#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

// The sale's customer and sellers: the customer on the order and their debt, the sellers the
// cashier picked and whose lines are whose, and clearing the cart's lines.
class SaleCustomers {
public:
    using Emit = SaleEmit;

    explicit SaleCustomers(SaleShared& shared);

    void selectSeller(const SelectSellerEvent& event, const Emit& emit);
    static void setSeller(const SetSellerEvent& event, const Emit& emit);
    static void deleteSeller(const DeleteSellerEvent& event, const Emit& emit);
    QCoro::Task<> changeSeller(ChangeSellerEvent event, Emit emit);
    QCoro::Task<> setCustomer(SetCustomerEvent event, Emit emit);
    QCoro::Task<> removeCustomer(Emit emit);
    QCoro::Task<> getCustomer(GetCustomerEvent event, Emit emit);
    QCoro::Task<> getCustomerDebt(GetCustomerDebtEvent event, Emit emit);
    QCoro::Task<> clearItems(ClearItemsEvent event, Emit emit);

private:
    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> writeSeller(ChangeSellerEvent event, Emit emit);
    QCoro::Task<> writeCustomer(SetCustomerEvent event, Emit emit);
    QCoro::Task<> writeNoCustomer(Emit emit);
    QCoro::Task<> readCustomer(GetCustomerEvent event, Emit emit);
    QCoro::Task<> readCustomerDebt(GetCustomerDebtEvent event, Emit emit);
    QCoro::Task<> writeNoItems(ClearItemsEvent event, Emit emit);

    SaleShared& _shared;
    TillLookups& _lookups;
    TillOrders& _orders;
    TillReferences& _references;
    QHash<QString, Num>& _availableAmounts;
};

}  // namespace marvo
