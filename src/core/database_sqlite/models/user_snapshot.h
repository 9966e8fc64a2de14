/*
 * Gathers a user's own fields and its shop and role links in one plain value with public members.
 * The single fields are optional, so an absent flag stays distinct from false.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/user_role_snapshot.h"
#include "core/database_sqlite/models/user_shop_snapshot.h"

namespace marvo {

// One company user with its shops and roles, in the order they were written.
struct UserSnapshot {
    std::optional<QString> id;
    std::optional<qint64> externalId;
    std::optional<QString> companyId;
    std::optional<QString> phoneNumber;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<bool> canLoginFromMobileApp;
    std::optional<bool> canLoginFromMultipleDevices;
    std::optional<qint64> numOfDevices;
    std::optional<QString> statusId;
    std::optional<bool> isActive;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language;
    std::optional<QString> theme;
    std::optional<QString> currentCashboxId;
    std::optional<QString> currentShopId;
    // Not optional: an empty list cannot tell "no shops" from "shops not filled in". Order counts
    // in the comparison, here and for roles.
    std::vector<UserShopSnapshot> shops;
    std::vector<UserRoleSnapshot> roles;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    // A number, unlike the two text times above, so they cannot be compared directly.
    std::optional<qint64> deletedAt;
    std::optional<qint64> telegramId;
    bool operator==(const UserSnapshot&) const = default;
};

}  // namespace marvo
