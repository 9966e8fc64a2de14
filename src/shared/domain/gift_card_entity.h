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
struct EntityOf<GiftCardEntity> {
    using T = GiftCardEntity;
    static constexpr auto name = "GiftCardEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("code", &T::code),
        entityField("balance", &T::balance),
        entityField("name", &T::name),
        entityField("status", &T::status),
        entityField("amount", &T::amount),
        entityField("companyId", &T::companyId),
        entityField("shopId", &T::shopId),
        entityField("customerId", &T::customerId),
        entityField("useType", &T::useType),
        entityField("currency", &T::currency),
        entityField("expiresAt", &T::expiresAt),
        entityField("createdAt", &T::createdAt),
        entityField("usedAmount", &T::usedAmount),
    };
};

}  // namespace marvo
