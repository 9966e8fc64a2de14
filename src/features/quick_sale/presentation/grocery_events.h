#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "features/till/public/discount_limit_policy.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

// What the sale page hands the quick sale: its user, shop, cashboxes and users. These win over
// what a restart brings back, and a later change of the sale page's state is told again (the
// stream `GroceryBloc::followSaleContext` follows).
struct GrocerySaleContext {
    std::optional<UserEntity> user;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    std::vector<CashboxEntity> cashBoxes;
    std::vector<UserEntity> users;
    QString userId;
    bool financesEnabled = false;
    bool operator==(const GrocerySaleContext&) const = default;
};

// Events. Lines are named by their id (a product's line carries the product's id), never by a
// position: lines move to the top when added, so a position read earlier may name another line.
struct GroceryInitialEvent {};
struct GroceryCreateChequeEvent {};
struct GrocerySwitchChequeEvent { int index = 0; };
// Closes the cheque `chequeId` (its open order goes with it); the last cheque is replaced by a
// fresh one.
struct GroceryDeleteChequeEvent {
    QString chequeId;
    bool afterSale = false;
};
// The cash shift was closed: the quick sale starts afresh, keeping only the cheques named (those
// the drafts list cannot hold), in their order.
struct GroceryRefreshEvent {
    std::vector<QString> keptChequeIds;
};
struct GroceryAddProductEvent {
    SaleOrderItemEntity line;
    bool fromBookmarked = false;
    std::optional<double> byValue;
    std::optional<std::vector<QString>> markingCodes;
};
struct GrocerySelectLineEvent { QString lineId; };
struct GrocerySelectNextLineEvent {};
struct GrocerySelectPreviousLineEvent {};
struct GroceryIncrementQuantityEvent { QString lineId; };
struct GroceryDecrementQuantityEvent { QString lineId; };
struct GroceryUpdateQuantityEvent {
    QString chequeId;
    QString lineId;
    double quantity = 0;
    bool isSumInput = false;
    std::optional<double> enteredSum;
    std::optional<std::vector<QString>> markingCodes;
};
// Asks the page to confirm deleting the selected line / to open its sheet.
struct GroceryDeleteLinePopupEvent {};
struct GroceryOpenLineSheetEvent {};
struct GroceryDeleteLineEvent {
    QString chequeId;
    QString lineId;
};
struct GrocerySetQuantityErrorEvent { QString productId; };
struct GroceryClearQuantityErrorEvent { QString productId; };
struct GroceryScreenKeyboardToggleEvent {};
// Sets or removes (type none) the cheque discount of the active cheque, within the limits.
struct GroceryChequeDiscountEvent {
    double value = 0;
    DiscountType type = DiscountType::none;
};
// The line sheet's discount or free price for one line, within the limits.
struct GroceryLineDiscountEvent {
    QString chequeId;
    QString lineId;
    double discount = 0;
    DiscountType type = DiscountType::none;
};
struct GroceryFreePriceEvent {
    QString chequeId;
    QString lineId;
    double freePrice = 0;
};
// Checks the cheque discount of `chequeId` against the limits again; one that no longer fits is removed.
struct GroceryRevalidateChequeDiscountEvent { QString chequeId; };
// Parks the active cheque.
struct GroceryPostponeEvent {
    QString comment;
    QString time;
    QString cashboxId;
    QString cashboxName;
    bool showCheque = true;
};
// Opens a postponed order (isPostpone) or a draft in a cheque.
struct GroceryRestoreOrderEvent {
    OrderEntity order;
    bool isPostpone = true;
};
// Opens a return cheque for lines of `order` (each with the quantity to return as measurementValue).
struct GroceryCreateReturnEvent {
    std::vector<OrderItemEntity> returnItems;
    OrderEntity order;
    std::map<QString, std::vector<QString>> labels;
    bool hasCashboxEpos = false;
};
// How much of the returned line `lineId` goes back; 0 removes it. The last returned line of an
// exchange removed, its new goods stay as a sale cheque of their own.
struct GroceryReturnQuantityEvent {
    QString chequeId;
    QString lineId;
    double quantity = 0;
    // The line's marking codes as edited (their count is the quantity); none: the codes stay.
    std::optional<std::vector<QString>> markingCodes;
};
// A tap on a product tile (the grid, an opened category, the search results): adds the product
// or raises its line. `markingCodes` are the codes the cashier entered when they were asked for.
struct GroceryTapProductEvent {
    SaleProductEntity product;
    std::optional<std::vector<QString>> markingCodes;
};
// A scanned or typed code; a blank one looks nothing up.
struct GroceryAddByBarcodeEvent { QString barcode; };
// Codes scanned while the last sale was closing: the next sale's, in the order they came.
struct GroceryAddHeldScansEvent { QStringList codes; };
// A hardware key (Qt::Key) from the application's key stream.
struct GroceryKeyEvent { int key = 0; };
struct GroceryAddClientEvent { CustomerEntity client; };
struct GroceryRemoveClientEvent { QString chequeId; };
struct GroceryGetPaymentTypesEvent { QString cashboxId; };
struct GrocerySelectPaymentTypeEvent { int index = 0; };
struct GrocerySaveNoteEvent { QString note; };
struct GroceryWholeSaleToggleEvent {};
struct GroceryRemoveChequeDiscountEvent {};
// A whole cheque worked out outside a handler (the live-order check), put back by its id.
struct GroceryReplaceChequeEvent {
    QString oldChequeId;
    GroceryChequeEntity cheque;
};

}  // namespace marvo
