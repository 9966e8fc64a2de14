#pragma once

#include <QString>

#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// A gift card as the sale and payment screens carry it through their events and states.
// Nothing fills or reads it yet (the local gift-card lookup always fails), so the fields are
// those a working lookup would need; numbers sit first, third, sixth and last.
struct GiftCardEntity {
    std::optional<qint64> id;
    std::optional<QString> code;
    std::optional<Num> balance;
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<Num> amount;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> customerId;
    std::optional<QString> useType;
    std::optional<QString> currency;
    std::optional<QString> expiresAt;
    std::optional<QString> createdAt;
    std::optional<Num> usedAmount;
};
template <>
struct Fields<GiftCardEntity> {
    using T = GiftCardEntity;
    static constexpr auto name = "GiftCardEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("code", &T::code),
        field("balance", &T::balance),
        field("name", &T::name),
        field("status", &T::status),
        field("amount", &T::amount),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("customerId", &T::customerId),
        field("useType", &T::useType),
        field("currency", &T::currency),
        field("expiresAt", &T::expiresAt),
        field("createdAt", &T::createdAt),
        field("usedAmount", &T::usedAmount)
    );
};

}  // namespace marvo
