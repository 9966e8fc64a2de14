#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "features/quick_sale/presentation/grocery_state.h"
#include "shared/domain/order_item_entity.h"

namespace marvo {

// Operations the quick-sale screens share; none keeps state.
namespace grocery_helpers {

// Each product's quantity in `items` (the last line's when it has several): what a stored order's
// lines may hold at most when they come back as cheque lines.
[[nodiscard]] QHash<QString, Num> quantitiesByProduct(const std::vector<OrderItemEntity>& items);

// What a tap on a product tile comes to.
struct TapRefused {};  // the stock is spent
struct TapNeedsCodes {
    std::vector<QString> seedCodes;  // the codes the existing line carries
};
struct TapAddsLine {
    SaleOrderItemEntity line;
    std::optional<std::vector<QString>> markingCodes;
};
struct TapRaisesLine {
    QString chequeId;
    QString lineId;
    double quantity = 0;
    std::optional<std::vector<QString>> markingCodes;
};
using TapOutcome = std::variant<TapRefused, TapNeedsCodes, TapAddsLine, TapRaisesLine>;

// A tap on `product` in the active cheque of `state`. Codes are needed when the product's line
// carries marking codes, or else when the fiscal module is on and the product is marked; `codes`
// are those the cashier entered (none yet: the outcome asks for them).
[[nodiscard]] TapOutcome onTapItem(const GroceryState& state, const SaleProductEntity& product, bool negativeAllowed,
                                   const std::optional<std::vector<QString>>& codes);

// The quantity a favourite tile or hot key adds: 1, or what is left of ordinary goods when less
// than one unit is (and negative balances are not allowed).
[[nodiscard]] double favouriteQuantity(const SaleProductEntity& product, double stock, bool negativeAllowed);

// One icon of the quick-payment row.
struct PaymentTypeIcon {
    enum class Kind { cash, uzcard, humo, none };
    Kind kind = Kind::none;
    // The localisation key of the cash tooltip, or the card's own name.
    QString tooltip;
    // The chosen payment type.
    bool lit = false;
    bool operator==(const PaymentTypeIcon&) const = default;
};
// One icon per type in list order; the one at `selectedIndex` (a position in `types`) is lit.
[[nodiscard]] std::vector<PaymentTypeIcon> paymentTypeIcons(const std::vector<PaymentTypeEntity>& types, int selectedIndex);

// "<cashbox> • <shop> • <first> <last>", without the cashbox part when there are no cashboxes.
[[nodiscard]] QString actionMenuSubtitle(const std::optional<UserEntity>& user, const std::vector<CashboxEntity>& cashboxes,
                                         const ShopEntity& shop);

// The text cut into runs around every non-overlapping, case-insensitive occurrence of the
// query, left to right; each run keeps the text's own case.
struct HighlightRun {
    QString text;
    bool highlighted = false;
    bool operator==(const HighlightRun&) const = default;
};
[[nodiscard]] std::vector<HighlightRun> highlightSearchText(const QString& text, const QString& query);

}  // namespace grocery_helpers

// The cart-line sheet's answer for one line.
struct ProductSheetResponse {
    double quantity = 0;
    double discount = 0;
    DiscountType discountType = DiscountType::none;
    double freePrice = 0;
    bool isSumInput = false;
    double enteredSum = 0;
    bool operator==(const ProductSheetResponse&) const = default;
};

}  // namespace marvo
