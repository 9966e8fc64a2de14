#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// One user of the company as the back office describes it. No secret of the user is kept here.
struct UserTableData {
    QString id;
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
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<qint64> deletedAt;
    std::optional<qint64> telegramId;
};

template <>
struct Fields<UserTableData> {
    using T = UserTableData;
    static constexpr auto name = "UserTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("companyId", &T::companyId),
        field("phoneNumber", &T::phoneNumber),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("birthDate", &T::birthDate),
        field("gender", &T::gender),
        field("canLoginFromMobileApp", &T::canLoginFromMobileApp),
        field("canLoginFromMultipleDevices", &T::canLoginFromMultipleDevices),
        field("numOfDevices", &T::numOfDevices),
        field("statusId", &T::statusId),
        field("isActive", &T::isActive),
        field("image", &T::image),
        field("imageUrl", &T::imageUrl),
        field("isImageAvatar", &T::isImageAvatar),
        field("language", &T::language),
        field("theme", &T::theme),
        field("currentCashboxId", &T::currentCashboxId),
        field("currentShopId", &T::currentShopId),
        field("createdAt", &T::createdAt),
        field("updatedAt", &T::updatedAt),
        field("deletedAt", &T::deletedAt),
        field("telegramId", &T::telegramId)
    );
};
template <>
struct TableOf<UserTableData> {
    using R = UserTableData;
    static constexpr const char* name = "users";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("external_id", &R::externalId),
        col("company_id", &R::companyId),
        col("phone_number", &R::phoneNumber),
        col("first_name", &R::firstName),
        col("last_name", &R::lastName),
        col("birth_date", &R::birthDate),
        col("gender", &R::gender),
        col("can_login_from_mobile_app", &R::canLoginFromMobileApp),
        col("can_login_from_multiple_devices", &R::canLoginFromMultipleDevices),
        col("num_of_devices", &R::numOfDevices),
        col("status_id", &R::statusId),
        col("is_active", &R::isActive),
        col("image", &R::image),
        col("image_url", &R::imageUrl),
        col("is_image_avatar", &R::isImageAvatar),
        col("language", &R::language),
        col("theme", &R::theme),
        col("current_cashbox_id", &R::currentCashboxId),
        col("current_shop_id", &R::currentShopId),
        col("created_at", &R::createdAt),
        col("updated_at", &R::updatedAt),
        col("deleted_at", &R::deletedAt),
        col("telegram_id", &R::telegramId)
    );
};

}  // namespace marvo
