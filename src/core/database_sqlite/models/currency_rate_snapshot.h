/*
 * Pairs two currencies with a rate; an absent rate is not equal to 0.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct CurrencyRateSnapshot {
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    std::optional<double> rate;
    bool operator==(const CurrencyRateSnapshot&) const = default;
};

}  // namespace marvo
