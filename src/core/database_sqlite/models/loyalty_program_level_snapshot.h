/*
 * Describes one level of a loyalty programme; an absent discount or purchase price is not equal to
 * 0.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct LoyaltyProgramLevelSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<double> purchasePrice;
    std::optional<double> discount;
    std::optional<qint64> sequenceNumber;
    bool operator==(const LoyaltyProgramLevelSnapshot&) const = default;
};

}  // namespace marvo
