#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

struct CustomerEntity {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<Num> balance;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> dateOfBirth;
    // Nothing in the system fills these three; kept so that the value has its full shape.
    std::optional<QString> gender;
    std::optional<QString> middleName;
    std::optional<Num> purchaseAmount;
    std::optional<QString> registeredShop;

    // Date of birth, gender, middle name and registered shop are not part of the JSON form.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static CustomerEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct EntityOf<CustomerEntity> {
    using T = CustomerEntity;
    static constexpr auto name = "CustomerEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
        entityField("phoneNumbers", &T::phoneNumbers),
        entityField("balance", &T::balance),
        entityField("loyaltyProgramLevelId", &T::loyaltyProgramLevelId),
        entityField("dateOfBirth", &T::dateOfBirth, notInJson),
        entityField("gender", &T::gender, notInJson),
        entityField("middleName", &T::middleName, notInJson),
        entityField("purchaseAmount", &T::purchaseAmount),
        entityField("registeredShop", &T::registeredShop, notInJson),
    };
};

}  // namespace marvo
