/*
 * Gives the loyalty programme its struct, its list of named members and its table
 * loyalty_programs. The level table refers to this one with a cascading delete, so a row here owns
 * its levels.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// The company's loyalty programme; a programme without an id is stored under the empty text.
struct LoyaltyProgramTableData {
    // The id is the whole key, so at most one programme can be stored under the empty text.
    QString id;
    std::optional<QString> companyId;
    std::optional<QString> loyaltyProgramType;
    // The optional flags have three states: true, false and not given. Reading them with
    // value_or(false) merges the last two.
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<double> oneTimePurchaseAmount;
    std::optional<bool> notifyOnEntrance;
    std::optional<bool> notifyOnNewLevel;
    std::optional<double> cashbackPaymentPercent;
    std::optional<double> bonusExpirePeriod;
    std::optional<double> joiningPoint;
};

template <>
struct Fields<LoyaltyProgramTableData> {
    using T = LoyaltyProgramTableData;
    static constexpr auto name = "LoyaltyProgramTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("loyaltyProgramType", &T::loyaltyProgramType),
        field("isAddedByOneTimePurchase", &T::isAddedByOneTimePurchase),
        field("oneTimePurchaseAmount", &T::oneTimePurchaseAmount),
        field("notifyOnEntrance", &T::notifyOnEntrance),
        field("notifyOnNewLevel", &T::notifyOnNewLevel),
        field("cashbackPaymentPercent", &T::cashbackPaymentPercent),
        field("bonusExpirePeriod", &T::bonusExpirePeriod),
        field("joiningPoint", &T::joiningPoint)
    );
};
template <>
struct TableOf<LoyaltyProgramTableData> {
    using R = LoyaltyProgramTableData;
    static constexpr const char* name = "loyalty_programs";
    // With SQLite foreign keys enforced, INSERT OR REPLACE on an existing id first deletes the old
    // row, which takes its levels along. Updating the row in place keeps them.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId),
        col("loyalty_program_type", &R::loyaltyProgramType),
        col("is_added_by_one_time_purchase", &R::isAddedByOneTimePurchase),
        col("one_time_purchase_amount", &R::oneTimePurchaseAmount),
        col("notify_on_entrance", &R::notifyOnEntrance),
        col("notify_on_new_level", &R::notifyOnNewLevel),
        col("cashback_payment_percent", &R::cashbackPaymentPercent),
        col("bonus_expire_period", &R::bonusExpirePeriod),
        col("joining_point", &R::joiningPoint)
    );
};
using LoyaltyProgramTableCompanion = Companion<LoyaltyProgramTableData>;

}  // namespace marvo
