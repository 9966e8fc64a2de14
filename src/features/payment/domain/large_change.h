#pragma once

#include <QString>

#include <optional>

namespace marvo {

// The largest banknote in circulation of a currency (its ISO code), in its units; none for a
// currency the till does not know.
[[nodiscard]] std::optional<double> largestBanknote(const QString& currency);

// Whether the change of a sale is so far above the sale that the tendered amount is more likely
// mistyped than handed over, and the cashier is asked before paying: the change is more than the
// sale's total and more than one largest banknote of the currency (a customer hands over at most
// one note the sale does not need). For a currency without a known banknote the first half alone
// decides. No change, or a total of 0 or less, never asks.
[[nodiscard]] bool changeAsksFirst(double total, double change, const QString& currency);

}  // namespace marvo
