/*
 * Works out the money and stock figures of quick sale cheques as pure functions over the values
 * passed in, holding no state between calls. The cheque total rests on the per-line rule in
 * lineTotal, so a change there reaches every total built from it. The stock half subtracts what
 * all open cheques hold from a product's active stock, and the exceeded check and the quantity
 * limit both build on that one figure. toCartLine turns a catalogue product into the line these
 * functions later read.
 */
#include "features/quick_sale/domain/grocery_totals.h"

#include <cmath>

namespace marvo {

namespace grocery_totals {

double lineTotal(const SaleOrderItemEntity& line) {
    const double q = valueOf(line.measurementValue);
    const double p = valueOf(line.price);
    const DiscountType kind = discountTypeOf(line.discountUnit);
    const double sum = valueOf(line.enteredSum);
    // The sum typed by the cashier wins over price x quantity, so rounding of the quantity cannot
    // shift it: 50 entered at price 30 with quantity 1.667 charges 50, not 50.01. Any discount on
    // the line switches this off, and the price rules below apply.
    if (line.isSumInput.value_or(false) && sum > 0 && kind == DiscountType::none) return sum;
    if (kind == DiscountType::percent) return (p - p * valueOf(line.discountPercent) / 100.0) * q;
    // For an amount discount, discountPercent holds the unit price to charge, not a percentage: 80
    // on a line priced 100 with quantity 3 charges 240.
    if (kind == DiscountType::amount) return valueOf(line.discountPercent) * q;
    const double free = valueOf(line.freePriceValue);
    if (line.freePrice.value_or(false) && free > 0) return free * q;
    return p * q;
}

double chequeTotal(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& line : cheque.items) total += lineTotal(line);
    return total;
}

double totalWithoutDiscount(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& line : cheque.items) total += valueOf(line.price) * valueOf(line.measurementValue);
    return total;
}

double returnItemsTotal(const GroceryChequeEntity& cheque) {
    double total = 0;
    // The absolute value is taken line by line, so return lines of opposite sign add up instead of
    // cancelling out.
    for (const auto& line : cheque.returnItems) total += std::abs(returnedTotalPrice(line));
    return total;
}

bool hasDiscount(const GroceryChequeEntity& cheque) {
    for (const auto& line : cheque.items)
        if (discountTypeOf(line.discountUnit) != DiscountType::none) return true;
    return false;
}

// For a = 200 and b = 150 this gives 25. The guard avoids dividing by zero, and a b above a gives
// a negative result.
double percentageOff(double a, double b) { return a <= 0 ? 0.0 : (a - b) / a * 100.0; }

double returnedQuantity(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& line : cheque.returnItems) total += valueOf(line.returnedMeasurementValue);
    return total;
}

double debtAmountForCheque(const GroceryChequeEntity& cheque, double amount) {
    const double debt = std::abs(cheque.debtAmount.toDouble());
    const double asked = std::abs(amount);
    // With a debt of 500, an amount of -200 gives 200, while 700 or 0 gives the full 500. Both
    // sides are made absolute first, so the sign of either does not matter.
    return asked != 0 && asked < debt ? asked : debt;
}

}  // namespace grocery_totals

namespace grocery_stock {

bool isService(const SaleProductEntity& product) { return product.productTypeId == QLatin1String(kServiceProductTypeId); }
bool isKit(const SaleProductEntity& product) { return product.productTypeId == QLatin1String(kSetProductTypeId); }
bool isUnlimited(const SaleProductEntity& product) { return isService(product) || isKit(product); }

double availableAfterCart(const std::vector<GroceryChequeEntity>& cheques, const SaleProductEntity& product) {
    // Kits are not caught here: they get a real computed figure, and it is the callers below that
    // exempt them from the limit.
    if (isService(product)) return -1;
    static const QString none;
    const QString& id = product.id ? *product.id : none;
    // A line counts for its product: a continued draft may hold several lines of one product,
    // only the first under the product's id.
    const auto productOf = [](const SaleOrderItemEntity& line) -> const QString& {
        // The line's own id comes last because a second line of the same product may carry a
        // stored id or a suffixed one, which would not match the product.
        if (line.productId && !line.productId->isEmpty()) return *line.productId;
        if (line.product && line.product->id && !line.product->id->isEmpty()) return *line.product->id;
        return line.id ? *line.id : none;
    };
    double inCart = 0;
    for (const auto& cheque : cheques)
        for (const auto& line : cheque.items)
            if (productOf(line) == id) inCart += valueOf(line.measurementValue);
    return valueOf(product.totalActiveMeasurementValue) - inCart;
}

bool isStockExceeded(const std::vector<GroceryChequeEntity>& cheques, const SaleProductEntity& product,
                     bool allowNegativeBalance) {
    if (isService(product) || isKit(product) || allowNegativeBalance) return false;
    return availableAfterCart(cheques, product) <= 0;
}

std::optional<double> maxQuantityOf(const std::vector<GroceryChequeEntity>& cheques, const SaleOrderItemEntity& line,
                                    bool allowNegativeBalance) {
    const SaleProductEntity product = line.product.value_or(SaleProductEntity{});
    if (isService(product) || isKit(product) || allowNegativeBalance) return std::nullopt;
    // The line's own quantity is already inside the cart sum, so it is added back. With stock 10
    // and 4 in the carts, 3 of them on this line, 6 are left and the line may go up to 9.
    return availableAfterCart(cheques, product) + valueOf(line.measurementValue);
}

SaleOrderItemEntity toCartLine(const SaleProductEntity& product, double available, double quantity, bool wholesale,
                               std::optional<std::vector<QString>> markingCodes) {
    // A wholesale price of 0 counts as not set, otherwise the line would be sold for nothing.
    const bool useWholesale = wholesale && product.wholesalePrice && product.wholesalePrice->toDouble() != 0;
    const Num price = useWholesale ? *product.wholesalePrice : product.retailPrice.value_or(Num(0));
    SaleOrderItemEntity line;
    line.id = product.id;
    line.measurementValue = Num(quantity);
    line.price = price;
    line.freePriceValue = price;
    line.usedWholesalePrice = useWholesale;
    line.product = product;
    // The available figure is stored as the caller gave it; it is a snapshot and does not follow
    // later changes to the carts.
    line.availableMeasurementValue = Num(available);
    line.freePrice = product.freePrice;
    line.isGiftCard = false;
    line.markingCodes = std::move(markingCodes);
    return line;
}

}  // namespace grocery_stock

}  // namespace marvo
