#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace marvo {

// The company's discount limits as the sale follows them.
struct DiscountLimitSettings {
    bool discountLimitEnabled = false;
    double productDiscountLimit = 0;  // percent of the reference price; <= 0: no percentage cap
    bool freePriceLimit = false;
    bool noDiscountBelowCost = false;
    std::vector<double> quickDiscounts;
    bool operator==(const DiscountLimitSettings&) const = default;
};

// Price facts of one product in the current shop; retailPrice is the reference of every limit.
struct DiscountPriceBasis {
    QString productId;
    QString productName;
    double retailPrice = 0;
    double supplyPrice = 0;
    bool operator==(const DiscountPriceBasis&) const = default;
};

// One cart line fed to the receipt check.
struct DiscountLimitLine {
    DiscountPriceBasis basis;
    double unitPrice = 0;
    double quantity = 0;
    bool operator==(const DiscountLimitLine&) const = default;
};

// percentage: percent off. amount: the price (line) or total (receipt) after the discount.
enum class DiscountValueKind { percentage, amount };
enum class DiscountLimitViolation { maxDiscountExceeded, belowSupplyPrice, chequeDiscountReset, negativeDiscount };

struct DiscountAllowed {
    bool operator==(const DiscountAllowed&) const = default;
};
struct DiscountClamped {
    double value = 0;  // same kind as the entered value
    QStringList productNames;
    bool operator==(const DiscountClamped&) const = default;
};
struct DiscountRejected {
    DiscountLimitViolation violation = DiscountLimitViolation::maxDiscountExceeded;
    QStringList productNames;
    bool operator==(const DiscountRejected&) const = default;
};
using DiscountLimitDecision = std::variant<DiscountAllowed, DiscountClamped, DiscountRejected>;

// Judges line discounts, receipt discounts and entered free prices against the limits. Stateless;
// never touches the cart: the caller applies the decision.
class DiscountLimitPolicy {
public:
    static constexpr double epsilon = 1e-9;

    [[nodiscard]] static DiscountLimitDecision checkItemDiscount(const DiscountPriceBasis& basis, int precision,
                                                                 const DiscountLimitSettings& settings,
                                                                 DiscountValueKind kind, double value);
    [[nodiscard]] static DiscountLimitDecision checkChequeDiscount(DiscountValueKind capKind,
                                                                   const std::vector<DiscountLimitLine>& lines,
                                                                   int precision, const DiscountLimitSettings& settings,
                                                                   DiscountValueKind kind, double value);
    [[nodiscard]] static DiscountLimitDecision checkFreePrice(const DiscountPriceBasis& basis, int precision,
                                                              const DiscountLimitSettings& settings, double price);

    // ceil(x * 10^p - epsilon) / 10^p: a value already on the grid stays where it is.
    [[nodiscard]] static double roundUp(int precision, double value);
    // A discount below zero: a percentage under 0, or an amount (the price after the discount)
    // above the base price. It would raise the price while showing a discount.
    [[nodiscard]] static bool isBelowZero(DiscountValueKind kind, double value, double basePrice);
    // The receipt cap in percent, none without a limit.
    [[nodiscard]] static std::optional<double> chequeCap(const std::vector<DiscountLimitLine>& lines,
                                                         DiscountValueKind capKind, double limit);
};

}  // namespace marvo
