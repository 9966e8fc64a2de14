/*
 * Decides whether a discount or a free price may stand, must be pulled back to a limit, or is
 * refused. The discount checks first express the request as a percent, cut it to the allowed
 * percent, and then test that cut value against the supply price. A request that fails the supply
 * test is rejected; one that was cut but passes is returned as clamped, in the same kind of value
 * it came in. All of it is computed from the arguments, with no state between calls.
 */
#include "features/till/public/discount_limit_policy.h"

#include <algorithm>
#include <cmath>

namespace marvo {

namespace {

constexpr double eps = DiscountLimitPolicy::epsilon;

void addOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
}

// The largest percent off the unit price that keeps the line at or above the capped reference.
double lineAllowance(const DiscountLimitLine& line, double limit) {
    // With unit price 80, retail price 100 and limit 30 the line may not go below 70, so 12.5
    // percent is left. At unit price 60 the result is negative: the line is already under its
    // floor. A line without both prices sets no bound and gets 100.
    const double u = line.unitPrice, r = line.basis.retailPrice;
    if (u > 0 && r > 0) return (1 - (1 - limit / 100) * r / u) * 100;
    return 100;
}

}  // namespace

double DiscountLimitPolicy::roundUp(int precision, double value) {
    // Prices are rounded up so that rounding cannot push them below a floor: 10.001 at precision 2
    // becomes 10.01. Taking eps off first keeps floating-point noise just above a whole step from
    // adding another step.
    const double scale = std::pow(10.0, precision);
    return std::ceil(value * scale - eps) / scale;
}

DiscountLimitDecision DiscountLimitPolicy::checkItemDiscount(const DiscountPriceBasis& basis, int precision,
                                                             const DiscountLimitSettings& settings,
                                                             DiscountValueKind kind, double value) {
    if (!settings.discountLimitEnabled) return DiscountAllowed{};
    const double limit = settings.productDiscountLimit;
    const double retail = basis.retailPrice;
    // A value that is not a percentage is the price after the discount, not the amount taken off:
    // 150 on a retail price of 200 is a request for 25 percent.
    const double requested =
        kind == DiscountValueKind::percentage ? value : (retail > 0 ? (1 - value / retail) * 100 : 0.0);
    // A limit of zero or less means no cap.
    const double effective = limit > 0 && requested > limit ? limit : requested;
    const double supply = settings.noDiscountBelowCost ? basis.supplyPrice : 0.0;
    if (supply > 0) {
        // The supply test uses the already cut percent. With retail price 200, limit 20 and supply
        // price 170 the allowance is 15, so a request for 25 percent is cut to 20 and still
        // rejected.
        const double allowance = retail <= 0 ? 0.0 : std::max(0.0, (1 - supply / retail) * 100);
        if (effective > allowance + eps)
            return DiscountRejected{DiscountLimitViolation::belowSupplyPrice, {basis.productName}};
    }
    if (requested <= effective + eps) return DiscountAllowed{};
    // The answer keeps the kind of the request: the limit itself for a percentage, otherwise the
    // lowest price allowed, 160 for retail price 200 and limit 20.
    const double clamped =
        kind == DiscountValueKind::percentage ? limit : roundUp(precision, retail * (1 - limit / 100));
    return DiscountClamped{clamped, {basis.productName}};
}

bool DiscountLimitPolicy::isBelowZero(DiscountValueKind kind, double value, double basePrice) {
    if (kind == DiscountValueKind::percentage) return value < -eps;
    // For a price, a negative discount shows as a value above the base: 110 on a base of 100.
    // Without a positive base there is nothing to compare with.
    return basePrice > 0 && value > basePrice + eps;
}

std::optional<double> DiscountLimitPolicy::chequeCap(const std::vector<DiscountLimitLine>& lines,
                                                     DiscountValueKind capKind, double limit) {
    if (!(limit > 0)) return std::nullopt;
    if (capKind == DiscountValueKind::percentage) return limit;
    // Starting from the limit means a line sold above its retail price cannot raise the cap. The
    // tightest line decides: allowances of 12.5 and 30 under a limit of 30 give 12.5.
    double cap = limit;
    for (const auto& line : lines)
        if (line.unitPrice > 0 && line.basis.retailPrice > 0) cap = std::min(cap, lineAllowance(line, limit));
    // A line already under its floor gives a negative allowance, which becomes a cap of zero,
    // meaning no further discount.
    return std::max(0.0, cap);
}

DiscountLimitDecision DiscountLimitPolicy::checkChequeDiscount(DiscountValueKind capKind,
                                                               const std::vector<DiscountLimitLine>& lines,
                                                               int precision, const DiscountLimitSettings& settings,
                                                               DiscountValueKind kind, double value) {
    if (!settings.discountLimitEnabled || lines.empty()) return DiscountAllowed{};
    const double limit = settings.productDiscountLimit;
    double base = 0;
    for (const auto& line : lines) base += line.unitPrice * line.quantity;
    // As with a single item, a value that is not a percentage is the total after the discount,
    // here measured against the sum of all lines.
    const double requested =
        kind == DiscountValueKind::percentage ? value : (base > 0 ? (1 - value / base) * 100 : 0.0);
    const auto cap = chequeCap(lines, capKind, limit);
    // With no room left there is nothing to clamp to, so the request is refused, naming only the
    // lines that have used up their allowance.
    if (cap && *cap <= eps && requested > eps) {
        QStringList names;
        for (const auto& line : lines)
            if (lineAllowance(line, limit) <= eps) addOnce(names, line.basis.productName);
        return DiscountRejected{DiscountLimitViolation::maxDiscountExceeded, names};
    }
    const double effective = !cap || requested <= *cap ? requested : *cap;
    if (settings.noDiscountBelowCost) {
        QStringList names;
        for (const auto& line : lines) {
            const double supply = line.basis.supplyPrice;
            if (!(supply > 0)) continue;
            // The cheque discount comes on top of the line's current price, so the allowance is
            // measured from the unit price and not from retail.
            const double allowance = line.unitPrice <= 0 ? 0.0 : std::max(0.0, (1 - supply / line.unitPrice) * 100);
            if (effective > allowance + eps) addOnce(names, line.basis.productName);
        }
        // Raised only after the loop, so the refusal names every line that would fall below its
        // supply price.
        if (!names.isEmpty()) return DiscountRejected{DiscountLimitViolation::belowSupplyPrice, names};
    }
    if (requested <= effective + eps) return DiscountAllowed{};
    QStringList names;
    for (const auto& line : lines) addOnce(names, line.basis.productName);
    // A sum of 200 with 12.5 percent allowed is clamped to a total of 175.
    const double clamped =
        kind == DiscountValueKind::percentage ? effective : roundUp(precision, base * (1 - effective / 100));
    return DiscountClamped{clamped, names};
}

DiscountLimitDecision DiscountLimitPolicy::checkFreePrice(const DiscountPriceBasis& basis, int precision,
                                                          const DiscountLimitSettings& settings, double price) {
    // Free prices have their own switch; discountLimitEnabled plays no part here.
    if (!settings.freePriceLimit) return DiscountAllowed{};
    const double limit = settings.productDiscountLimit;
    const double floor = limit > 0 ? basis.retailPrice * (1 - limit / 100) : 0.0;
    // The supply price is compared with the price that would result after clamping. For retail
    // price 100, limit 30 and an entered 50 that is 70: supply price 75 rejects it, supply price
    // 60 lets it be clamped to 70.
    const double effective = std::max(price, floor);
    const double supply = settings.noDiscountBelowCost ? basis.supplyPrice : 0.0;
    if (supply > 0 && effective < supply)
        return DiscountRejected{DiscountLimitViolation::belowSupplyPrice, {basis.productName}};
    if (price >= floor) return DiscountAllowed{};
    return DiscountClamped{roundUp(precision, floor), {basis.productName}};
}

}  // namespace marvo
