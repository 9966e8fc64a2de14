/*
 * Carries a currency's type, code and precision as one comparable value, each field optional.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct RetailCurrencySnapshot {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<qint64> precision;
    bool operator==(const RetailCurrencySnapshot&) const = default;
};

}  // namespace marvo
