#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "shared/domain/record.h"

namespace marvo {

// Values the sale keeps beside the cart: the company's loyalty programme, a customer's debt
// summary, the company facts the sale reads and the delivery counts of the local orders.

struct LoyaltyProgramLevelEntity {
    std::optional<QString> id;
    std::optional<Num> discount;
};
template <>
struct Fields<LoyaltyProgramLevelEntity> {
    using T = LoyaltyProgramLevelEntity;
    static constexpr auto name = "LoyaltyProgramLevelEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("discount", &T::discount)
    );
};

struct LoyaltyProgramEntity {
    std::optional<Num> cashbackPaymentPercent;
    std::optional<std::vector<LoyaltyProgramLevelEntity>> loyaltyProgramLevels;
    std::optional<QString> loyaltyProgramType;
};
template <>
struct Fields<LoyaltyProgramEntity> {
    using T = LoyaltyProgramEntity;
    static constexpr auto name = "LoyaltyProgramEntity";
    static constexpr auto fields = entries(
        field("cashbackPaymentPercent", &T::cashbackPaymentPercent),
        field("loyaltyProgramLevels", &T::loyaltyProgramLevels),
        field("loyaltyProgramType", &T::loyaltyProgramType)
    );
};

// A customer's debts as the sale shows them. The empty value (the sale's start) has every field
// absent.
struct CustomerDebtEntity {
    std::optional<qint64> totalUnpaidDebtsCount;
    std::optional<Num> totalActiveDebtAmount;
    std::optional<Num> lastDebtAmount;
    std::optional<QString> lastRepaymentDate;
};
template <>
struct Fields<CustomerDebtEntity> {
    using T = CustomerDebtEntity;
    static constexpr auto name = "CustomerDebtEntity";
    static constexpr auto fields = entries(
        field("totalUnpaidDebtsCount", &T::totalUnpaidDebtsCount),
        field("totalActiveDebtAmount", &T::totalActiveDebtAmount),
        field("lastDebtAmount", &T::lastDebtAmount),
        field("lastRepaymentDate", &T::lastRepaymentDate)
    );
};

// The company as the sale reads it (only financesEnabled is filled from the store).
struct CompanyEntity {
    std::optional<QString> inn;
    std::optional<QString> name;
    bool financesEnabled = false;
};
template <>
struct Fields<CompanyEntity> {
    using T = CompanyEntity;
    static constexpr auto name = "CompanyEntity";
    static constexpr auto fields = entries(
        field("inn", &T::inn),
        field("name", &T::name),
        field("financesEnabled", &T::financesEnabled)
    );
};

// The company's local orders by delivery state: `synced` delivered, `needsAttention` failed or
// blocked by a conflict, `onItsWay` being sent or blocked, `beingSent` those of `onItsWay` that
// the outbound queue still shows as being sent or blocked. Orders never queued count nowhere.
struct OrderSyncCounts {
    int beingSent = 0;
    int needsAttention = 0;
    int onItsWay = 0;
    int synced = 0;
    bool operator==(const OrderSyncCounts&) const = default;
};

}  // namespace marvo
