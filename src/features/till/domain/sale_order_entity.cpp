/*
 * Answers questions about a sale's lines: what a returned quantity is worth, which lines hold a
 * product and how much of it they hold. Missing numbers count as zero throughout, through real.
 * The queries by product scan the items on each call and keep no index, so they reflect the lines
 * as they are at that moment.
 */
#include "features/till/public/sale_order_entity.h"

#include <cmath>

namespace marvo {

// A line with no product type is not exempt, so it gives false.
bool soldWithoutStockCheck(const std::optional<QString>& productTypeId) {
    return productTypeId &&
           (*productTypeId == QLatin1String(kServiceProductTypeId) || *productTypeId == QLatin1String(kSetProductTypeId));
}

namespace {

double real(const std::optional<Num>& n) { return n ? n->toDouble() : 0.0; }

}  // namespace

double returnedTotalPrice(const SaleOrderItemEntity& line) {
    const double returned = real(line.returnedMeasurementValue);
    const double price = real(line.price);
    const QString unit = line.discountUnit.value_or(QString());
    if (unit == u"percent" || unit == u"PERCENTAGE") {
        // A stored total takes precedence over the computed one. Without it, price 200 with 10
        // percent off and 3 returned gives 540.
        if (line.totalPrice) return line.totalPrice->toDouble();
        return (price - price * real(line.discountPercent) / 100.0) * returned;
    }
    if (unit == u"amount" || unit == u"CURRENCY" || unit == u"currency") {
        if (line.totalPrice) return line.totalPrice->toDouble();
        return real(line.discountPercent) * returned;
    }
    // With no known discount unit, the free price replaces the normal price only when the line is
    // flagged for it.
    const double unitPrice = line.freePrice.value_or(false) ? real(line.freePriceValue) : price;
    return unitPrice * returned;
}

double returnedUnitPrice(const SaleOrderItemEntity& line) {
    const double returned = real(line.returnedMeasurementValue);
    // Guards the division below; with nothing returned there is no unit price.
    if (returned <= 0) return 0.0;
    // The sign of the total is dropped, so -540 for 3 returned still gives 180.
    return std::abs(returnedTotalPrice(line)) / returned;
}

// The pointers lead into items and stay valid only until that vector is changed or destroyed.
std::vector<const SaleOrderItemEntity*> SaleOrderEntity::linesOf(const QString& productId) const {
    std::vector<const SaleOrderItemEntity*> out;
    for (const auto& line : items)
        if (line.productId == productId) out.push_back(&line);
    return out;
}

const SaleOrderItemEntity* SaleOrderEntity::lastLineOf(const QString& productId) const {
    const SaleOrderItemEntity* found = nullptr;
    // The scan runs to the end so that a later line of the same product wins; the result is null
    // when there is none.
    for (const auto& line : items)
        if (line.productId == productId) found = &line;
    return found;
}

double SaleOrderEntity::quantityOf(const QString& productId) const {
    double sum = 0;
    for (const auto& line : items)
        if (line.productId == productId) sum += real(line.measurementValue);
    return sum;
}

}  // namespace marvo
