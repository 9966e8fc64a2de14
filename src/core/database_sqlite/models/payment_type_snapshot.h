#pragma once

#include <QString>

#include <optional>

namespace marvo {

// The back office's base payment type of a company payment type.
struct PaymentTypeSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const PaymentTypeSnapshot&) const = default;
};

}  // namespace marvo
