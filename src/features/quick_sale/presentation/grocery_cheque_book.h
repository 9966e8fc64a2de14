#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_shared.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"

namespace marvo {

class CompanyBookmarkRepository;

// The customer `customerId` as `lookups` stores it; an empty one when none is named or it cannot
// be read (logged).
QCoro::Task<CustomerEntity> chequeCustomer(TillLookups& lookups, std::optional<QString> customerId, GroceryEmit emit);

// The quick sale's cheque book: the open cheques, each backed by one open local order. It makes,
// switches and closes cheques, brings back the cheques of the last run whose orders are still
// open, parks a cheque and opens a parked order or a draft in one, and writes a cheque into its
// order for payment.
class GroceryChequeBook {
public:
    GroceryChequeBook(TillOrders& orders, TillLookups& lookups, TillReferences& references,
                      CompanyBookmarkRepository& favourites, GroceryShared& shared)
        : _orders(orders), _lookups(lookups), _references(references), _favourites(favourites), _shared(shared) {}

    // The cheques brought back from the last run, kept when their orders are still open.
    QCoro::Task<> restore(GroceryEmit emit);
    QCoro::Task<> create(GroceryEmit emit);
    // See GroceryBloc::openSaleCheque.
    QCoro::Task<bool> openSaleCheque(GroceryEmit emit);
    void switchTo(const GrocerySwitchChequeEvent& event, const GroceryEmit& emit);
    QCoro::Task<> remove(GroceryDeleteChequeEvent event, GroceryEmit emit);
    // After the shift closed: every cheque gone but those the event keeps; the sale context, the
    // permissions, the barcode and fiscal settings and the discount limits stay (their streams
    // deliver only on a change).
    static void reset(const GroceryRefreshEvent& event, const GroceryEmit& emit);
    // The sale page's context; a new cashbox of the user has its payment types read.
    void setSaleContext(const GrocerySaleContext& context, const GroceryEmit& emit);
    static void replace(GroceryReplaceChequeEvent event, const GroceryEmit& emit);
    QCoro::Task<> postpone(GroceryPostponeEvent event, GroceryEmit emit);
    QCoro::Task<> restoreOrder(GroceryRestoreOrderEvent event, GroceryEmit emit);

    // See GroceryBloc::customerDebt.
    QCoro::Task<CustomerDebtEntity> customerDebt(QString customerId);
    // The active cheque (or cheque `chequeId`) written into its order; see GroceryBloc::currentOrder.
    QCoro::Task<std::optional<SaleOrderEntity>> currentOrder(GroceryEmit emit, QString cashboxId, QString cashboxName,
                                                             std::optional<QString> chequeId);

    // Puts `cheque` in place of an empty last cheque, or after the others; it becomes active.
    static void placeCheque(GroceryState& state, GroceryChequeEntity cheque);
    // Whether a cheque with the order number `orderNumber` is open, or a return of that order.
    static bool numberIsOpen(const GroceryState& state, const std::optional<QString>& orderNumber);

private:
    // A new cheque made active (an empty last cheque reused, when `reuse` takes it); false when
    // its order could not be made (told as orderCannotCreate).
    QCoro::Task<bool> openNew(GroceryEmit emit, std::function<bool(const GroceryChequeEntity&)> reuse);

    TillOrders& _orders;
    TillLookups& _lookups;
    TillReferences& _references;
    CompanyBookmarkRepository& _favourites;
    GroceryShared& _shared;
};

}  // namespace marvo
