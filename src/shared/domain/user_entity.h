/*
 * Describes the signed-in user together with the shops they belong to, as one record with a field
 * table and a JSON form. The shops are held by value, so the rules of ShopEntity apply inside a
 * user too: shops read back from JSON carry no working hours.
 */
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

#include "shared/domain/record.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

struct UserEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    QString currentCashboxId;  // empty when the user works at no cashbox
    // Optional, unlike the cashbox id above: test this one for presence and that one for
    // emptiness.
    std::optional<QString> currentShopId;
    std::optional<QString> companyId;
    std::optional<QString> shopName;
    std::optional<QString> imageUrl;
    // Not optional, so a user without shops and a user whose shops are unknown both show an empty
    // list.
    std::vector<ShopEntity> shops;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static UserEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct Fields<UserEntity> {
    using T = UserEntity;
    static constexpr auto name = "UserEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber),
        field("currentCashboxId", &T::currentCashboxId),
        field("currentShopId", &T::currentShopId),
        field("companyId", &T::companyId),
        field("shopName", &T::shopName),
        field("imageUrl", &T::imageUrl),
        field("shops", &T::shops)
    );
};

}  // namespace marvo
