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
struct Fields<CustomerEntity> {
    using T = CustomerEntity;
    static constexpr auto name = "CustomerEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumbers", &T::phoneNumbers),
        field("balance", &T::balance),
        field("loyaltyProgramLevelId", &T::loyaltyProgramLevelId),
        field("dateOfBirth", &T::dateOfBirth, notInJson),
        field("gender", &T::gender, notInJson),
        field("middleName", &T::middleName, notInJson),
        field("purchaseAmount", &T::purchaseAmount),
        field("registeredShop", &T::registeredShop, notInJson)
    );
};

}  // namespace marvo
