#pragma once

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "features/quick_sale/domain/grocery_cheque.h"
#include "features/quick_sale/public/company_bookmark_repository.h"
#include "features/till/public/discount_limit_policy.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/permission_entity.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// The cheques' state, the one of the quick sale that is saved: the open cheques, the selection,
// the switches its live sources tell and the sale context the page hands in (user, shop,
// cashboxes, users: the page's values and its later changes win over what was saved). The
// favourites, the client search and the product search keep states of their own.
enum class GroceryRequestStatus { initial, inProgress, success, failure };

struct GroceryState {
    std::vector<GroceryChequeEntity> cheques;
    int activeChequeIndex = 0;
    int selectedItemIndex = 0;
    std::optional<UserEntity> user;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    std::vector<CashboxEntity> cashBoxes;
    std::vector<UserEntity> users;
    QString userId;
    bool financesEnabled = false;
    bool showScreenKeyboard = false;
    bool wholeSaleEnabled = false;
    bool showCheque = true;
    bool eposEnabled = false;
    std::optional<std::vector<SaleProductEntity>> productsWithSameBarcode;
    // Products whose lines exceed the stock, by product id.
    std::map<QString, bool> quantityErrorProducts;
    // The signed-in user's permissions by key; "discount-limit" lifts the discount limits.
    std::map<QString, PermissionEntity> permissions;
    std::optional<DiscountLimitSettings> discountLimitSettings;
    bool gs1Enabled = false;
    bool multipleBarcodesEnabled = false;
    // A sheet, dialog or other layer is open over the quick sale: hardware keys are not the cart's.
    bool layerOpen = false;
    std::vector<PaymentTypeEntity> paymentTypes;
    // Offered for quick payment: the active cash types, Uzcard and Humo.
    std::vector<PaymentTypeEntity> optionalPaymentTypes;
    int selectedPaymentIndex = 0;

    bool operator==(const GroceryState&) const = default;

    // The cheque on screen, or none when the index points nowhere.
    [[nodiscard]] const GroceryChequeEntity* activeCheque() const;
    [[nodiscard]] std::optional<std::size_t> chequeIndexOf(const QString& chequeId) const;
    // The signed-in user holds `permission` and it is active.
    [[nodiscard]] bool isActive(const QString& permission) const;
};

// Refusals and failures the page tells the cashier about.
enum class GroceryError {
    quantityExceeded,
    orderCannotCreate,
    orderCannotUpdate,
    cannotExchange,
    marvoPayExchangeNotAllowed,
    postponeCannotEdit,
    markingNotSupportedForScalable,
    postponeCannotCreate,
    chequeCannotCreate,
    orderAlreadyInCheque,
    marvoPayFullReturnOnly,
    orderCannotRestore,
    duplicateProducts,
    notExistingProduct,
    paymentTypesCannotFetch,
    // A line or cheque discount asked by a cashier without "manual-discount".
    manualDiscountNotAllowed,
    // A scanned code could not be looked up in the catalogue (logged).
    lookupFailed,
};
template <>
struct EnumDescription<GroceryError> {
    static constexpr auto name = "GrocceryError";
    static constexpr std::array values{
        std::pair{GroceryError::quantityExceeded, "quantityExceeded"},
        std::pair{GroceryError::orderCannotCreate, "orderCannotCreate"},
        std::pair{GroceryError::orderCannotUpdate, "orderCannotUpdate"},
        std::pair{GroceryError::cannotExchange, "cannotExchange"},
        std::pair{GroceryError::marvoPayExchangeNotAllowed, "marvoPayExchangeNotAllowed"},
        std::pair{GroceryError::postponeCannotEdit, "postponeCannotEdit"},
        std::pair{GroceryError::markingNotSupportedForScalable, "markingNotSupportedForScalable"},
        std::pair{GroceryError::postponeCannotCreate, "postponeCannotCreate"},
        std::pair{GroceryError::chequeCannotCreate, "chequeCannotCreate"},
        std::pair{GroceryError::orderAlreadyInCheque, "orderAlreadyInCheque"},
        std::pair{GroceryError::marvoPayFullReturnOnly, "marvoPayFullReturnOnly"},
        std::pair{GroceryError::orderCannotRestore, "orderCannotRestore"},
        std::pair{GroceryError::duplicateProducts, "duplicateProducts"},
        std::pair{GroceryError::notExistingProduct, "notExistingProduct"},
        std::pair{GroceryError::paymentTypesCannotFetch, "paymentTypesCannotFetch"},
        std::pair{GroceryError::manualDiscountNotAllowed, "manualDiscountNotAllowed"},
        std::pair{GroceryError::lookupFailed, "lookupFailed"},
    };
};

// One-shot effects. Every error is numbered, so the same error twice in a row reaches the page twice.
struct GroceryErrorRaised {
    GroceryError error;
    int sequence = 0;
    // The product whose stock ran out (quantityExceeded on an addition).
    std::optional<SaleProductEntity> product;
    // A held code (scanned while the last sale closed) that this refusal left in no cheque; the
    // cashier is told it by its code, since its scan was long before.
    QString notAdded;
    bool operator==(const GroceryErrorRaised&) const = default;
};
// A line was added or raised by an addition: the search field takes the focus.
struct GroceryProductAdded {
    QString lineId;
    bool operator==(const GroceryProductAdded&) const = default;
};
// The page is to ask for the marking codes of `item` before it goes into cheque `chequeId`.
struct GroceryMarkingRequested {
    SaleOrderItemEntity item;
    QString chequeId;
    std::vector<QString> seedCodes;
    bool operator==(const GroceryMarkingRequested&) const = default;
};
// The page is to confirm deleting the selected line / open its sheet.
struct GroceryConfirmLineDelete {
    QString chequeId;
    QString lineId;
    bool operator==(const GroceryConfirmLineDelete&) const = default;
};
struct GroceryOpenLineSheet {
    QString chequeId;
    QString lineId;
    bool operator==(const GroceryOpenLineSheet&) const = default;
};
// A discount was refused or cut by the company's limits (or a cheque discount no longer fitted);
// numbered, so two equal notices both reach the page.
struct GroceryDiscountLimitNotice {
    int sequence = 0;
    DiscountLimitViolation violation = DiscountLimitViolation::maxDiscountExceeded;
    QStringList productNames;
    bool operator==(const GroceryDiscountLimitNotice&) const = default;
};
// The active cheque was parked: the page tells so, prints it when asked and closes the cheque.
struct GroceryPostponed {
    QString chequeId;
    bool showCheque = true;
    bool operator==(const GroceryPostponed&) const = default;
};
// A scanned code found no product; `createBarcode` is set when the cashier may create one for it.
struct GroceryUnknownBarcode {
    QString barcode;
    std::optional<QString> createBarcode;
    // What the cashier may do with it: create a card ("product-create"), link the barcode to a
    // card ("product-edit", multiple barcodes on, online).
    bool canCreate = false;
    bool canLink = false;
    bool operator==(const GroceryUnknownBarcode&) const = default;
};
// A tapped product needs its marking codes: the page asks for them (seeded with the codes its
// line carries) and sends the tap again with them; a dismissed sheet sends nothing.
struct GroceryTapCodesRequested {
    SaleProductEntity product;
    std::vector<QString> seedCodes;
    bool operator==(const GroceryTapCodesRequested&) const = default;
};
// A submitted client search found exactly this customer: the client section chooses it.
struct GroceryClientFound {
    CustomerEntity client;
    bool operator==(const GroceryClientFound&) const = default;
};
using GroceryEffect = std::variant<GroceryErrorRaised, GroceryProductAdded, GroceryMarkingRequested, GroceryConfirmLineDelete,
                                   GroceryOpenLineSheet, GroceryDiscountLimitNotice, GroceryPostponed, GroceryUnknownBarcode,
                                   GroceryTapCodesRequested>;

}  // namespace marvo
