#pragma once

#include <QString>

#include <vector>

#include "features/quick_sale/domain/grocery_cheque.h"

namespace marvo {

// The money figures of a cheque; missing numbers count as 0.
namespace grocery_totals {

// What one ordinary line charges: an entered sum without discount, else the discount rule, else
// a free price above 0, else price x quantity.
[[nodiscard]] double lineTotal(const SaleOrderItemEntity& line);
// Sum of the line totals of the ordinary lines.
[[nodiscard]] double chequeTotal(const GroceryChequeEntity& cheque);
// Sum of price x quantity of the ordinary lines.
[[nodiscard]] double totalWithoutDiscount(const GroceryChequeEntity& cheque);
// Sum of what the return lines give back, as a non-negative amount.
[[nodiscard]] double returnItemsTotal(const GroceryChequeEntity& cheque);
// Some ordinary line has a discount kind other than none.
[[nodiscard]] bool hasDiscount(const GroceryChequeEntity& cheque);
// (a - b) / a x 100; 0 when a is 0 or less.
[[nodiscard]] double percentageOff(double a, double b);
// Sum of the returned quantities.
[[nodiscard]] double returnedQuantity(const GroceryChequeEntity& cheque);
// The debt handed to payment: |amount| when it is not 0 and below the cheque's debt, else the debt.
[[nodiscard]] double debtAmountForCheque(const GroceryChequeEntity& cheque, double amount);

}  // namespace grocery_totals

// The stock of the current shop is shared by every open cheque.
namespace grocery_stock {

[[nodiscard]] bool isService(const SaleProductEntity& product);
[[nodiscard]] bool isKit(const SaleProductEntity& product);
// Services and kits: never held to a stock.
[[nodiscard]] bool isUnlimited(const SaleProductEntity& product);
// What the stock still allows after the ordinary lines of every cheque; -1 for a service.
[[nodiscard]] double availableAfterCart(const std::vector<GroceryChequeEntity>& cheques, const SaleProductEntity& product);
// Nothing more may be sold (never for services and kits, nor when negative balances are allowed).
[[nodiscard]] bool isStockExceeded(const std::vector<GroceryChequeEntity>& cheques, const SaleProductEntity& product,
                                   bool allowNegativeBalance);
// The largest quantity `line` may take: the stock left plus what the line already holds; none when
// the product is not limited (service, kit, negative balances allowed).
[[nodiscard]] std::optional<double> maxQuantityOf(const std::vector<GroceryChequeEntity>& cheques,
                                                  const SaleOrderItemEntity& line, bool allowNegativeBalance);

// A cart line of `product`: its id as the line's id, the wholesale price when asked for and set
// (not 0), else the retail price.
[[nodiscard]] SaleOrderItemEntity toCartLine(const SaleProductEntity& product, double available, double quantity,
                                             bool wholesale,
                                             std::optional<std::vector<QString>> markingCodes = std::nullopt);

}  // namespace grocery_stock

}  // namespace marvo
