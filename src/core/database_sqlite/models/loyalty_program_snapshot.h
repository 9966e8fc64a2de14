/*
 * Holds the rules of a loyalty programme together with its levels, so both travel and compare as
 * one value.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/loyalty_program_level_snapshot.h"

namespace marvo {

// The company's loyalty programme with its levels, in the order they were written.
struct LoyaltyProgramSnapshot {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> loyaltyProgramType;
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<double> oneTimePurchaseAmount;
    std::optional<bool> notifyOnEntrance;
    std::optional<bool> notifyOnNewLevel;
    std::optional<double> cashbackPaymentPercent;
    std::optional<double> bonusExpirePeriod;
    std::optional<double> joiningPoint;
    // Equality follows the vector's order and not sequenceNumber: levels 1, 2 and levels 2, 1 make
    // two different programmes.
    std::vector<LoyaltyProgramLevelSnapshot> loyaltyProgramLevels;
    bool operator==(const LoyaltyProgramSnapshot&) const = default;
};

}  // namespace marvo
