/*
 * Carries a currency's type and code, without a precision, as one comparable value.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct SupplyCurrencySnapshot {
    std::optional<QString> type;
    std::optional<QString> code;
    bool operator==(const SupplyCurrencySnapshot&) const = default;
};

}  // namespace marvo
