/*
 * Describes users, with their shops and roles, and one user's permission tree as they stand in
 * JSON. The structs hold the data, and the Fields specialisations further down pair JSON keys with
 * the members that hold their values. Every member is optional, so an absent value is distinct
 * from an empty text, a zero or an empty list. The two halves are kept in step by hand: a member
 * added to a struct joins its comparison at once, but has no JSON key until it also gets an entry
 * in the Fields of that struct.
 */
#pragma once

#include "core/network/json_record.h"

namespace marvo::users {

struct ShopDto {
    std::optional<QString> name;
    bool operator==(const ShopDto&) const = default;
};
// One entry of UserDto::shops. Its id, shopId and nested shop can each be absent on their own, so
// a reader that wants the shop's name has to test shop first and then shop->name.
struct ShopsDto {
    std::optional<QString> id, shopId;
    std::optional<ShopDto> shop;
    bool operator==(const ShopsDto&) const = default;
};
struct RoleDto {
    std::optional<QString> name;
    bool operator==(const RoleDto&) const = default;
};
// Built like ShopsDto, for UserDto::roles: roleId may be set while role is absent.
struct RolesDto {
    std::optional<QString> id, roleId;
    std::optional<RoleDto> role;
    bool operator==(const RolesDto&) const = default;
};
struct UserDto {
    std::optional<QString> id;
    std::optional<Num> externalId;
    std::optional<QString> companyId, phoneNumber, firstName, lastName, birthDate, gender;
    std::optional<bool> canLoginFromMobileApp, canLoginFromMultipleDevices;
    std::optional<Num> numOfDevices;
    std::optional<QString> statusId, password;
    std::optional<bool> isActive;
    std::optional<QString> image, imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language, theme, currentCashboxId, currentShopId;
    std::optional<std::vector<ShopsDto>> shops;
    std::optional<std::vector<RolesDto>> roles;
    // These two are texts while deletedAt below is a Num, so the three cannot be read or compared
    // as one type.
    std::optional<QString> createdAt, updatedAt;
    std::optional<Num> deletedAt, telegramId;
    // Compares every member, updatedAt as much as the names, and the lists in order: roles [A, B]
    // differ from [B, A], and absent roles differ from an empty list.
    bool operator==(const UserDto&) const = default;
};
struct UsersResponse {
    std::optional<std::vector<UserDto>> users;
    bool operator==(const UsersResponse&) const = default;
};
struct PermissionDto {
    std::optional<QString> id, parentId, sectionId, name, route, description;
    std::optional<Num> sequenceNumber;
    // PermissionDto is still incomplete here. std::vector accepts an incomplete element type,
    // whereas a direct std::optional<PermissionDto> member would not compile.
    std::optional<std::vector<PermissionDto>> children;  // nesting to any depth
    std::optional<bool> isActive;
    std::optional<QString> slug;
    // Descends through children, so two permissions with equal ids still differ when a grandchild
    // does.
    bool operator==(const PermissionDto&) const = default;
};
struct SectionDto {
    std::optional<QString> id, key;
    std::optional<Num> sequenceNumber;
    std::optional<std::vector<PermissionDto>> permissions;
    bool operator==(const SectionDto&) const = default;
};
struct UserPermissionsResponse {
    std::optional<std::vector<SectionDto>> sections;
    std::optional<QString> userId;
    bool operator==(const UserPermissionsResponse&) const = default;
};

}  // namespace marvo::users

namespace marvo {

// The specialisations stand in marvo because a template can be specialised only in a namespace
// that encloses it. Each must be declared before any use that would instantiate Fields for its
// type.
template <>
struct Fields<users::ShopDto> {
    static constexpr auto name = "ShopDto";
    static constexpr auto fields = entries(field("name", &users::ShopDto::name));
};
template <>
struct Fields<users::ShopsDto> {
    using R = users::ShopsDto;
    static constexpr auto name = "ShopsDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("shop_id", &R::shopId), field("shop", &R::shop, omitNull));
};
template <>
struct Fields<users::RoleDto> {
    static constexpr auto name = "RoleDto";
    static constexpr auto fields = entries(field("name", &users::RoleDto::name));
};
template <>
struct Fields<users::RolesDto> {
    using R = users::RolesDto;
    static constexpr auto name = "RolesDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("role_id", &R::roleId), field("role", &R::role, omitNull));
};
template <>
struct Fields<users::UserDto> {
    using R = users::UserDto;
    static constexpr auto name = "UserDto";
    // The key texts are independent of the member names: renaming phoneNumber in C++ leaves
    // "phone_number" as it is, while editing the text changes the JSON key.
    static constexpr auto fields = entries(
        field("id", &R::id), field("external_id", &R::externalId), field("company_id", &R::companyId),
        field("phone_number", &R::phoneNumber), field("first_name", &R::firstName), field("last_name", &R::lastName),
        field("birth_date", &R::birthDate), field("gender", &R::gender),
        field("can_login_from_mobile_app", &R::canLoginFromMobileApp),
        field("can_login_from_multiple_devices", &R::canLoginFromMultipleDevices),
        field("num_of_devices", &R::numOfDevices), field("status_id", &R::statusId), field("password", &R::password),
        field("is_active", &R::isActive), field("image", &R::image), field("image_url", &R::imageUrl),
        field("is_image_avatar", &R::isImageAvatar), field("language", &R::language), field("theme", &R::theme),
        field("current_cashbox_id", &R::currentCashboxId), field("current_shop_id", &R::currentShopId),
        field("shops", &R::shops, omitNull), field("roles", &R::roles, omitNull), field("created_at", &R::createdAt),
        field("updated_at", &R::updatedAt), field("deleted_at", &R::deletedAt), field("telegram_id", &R::telegramId));
};
template <>
struct Fields<users::UsersResponse> {
    static constexpr auto name = "UsersResponse";
    // Only users has a member behind it. The four counts are check entries, a key and the number
    // kind, so a caller cannot get them from UsersResponse and its comparison does not see them.
    static constexpr auto fields = entries(
        field("users", &users::UsersResponse::users), check("current_users_count", JsonKind::number),
        check("blocked_users_count", JsonKind::number), check("deleted_users_count", JsonKind::number),
        check("count", JsonKind::number));
};
template <>
struct Fields<users::PermissionDto> {
    using R = users::PermissionDto;
    static constexpr auto name = "PermissionDto";
    // The children entry points to a list of the very type described here, so this one
    // specialisation describes every level of the tree.
    static constexpr auto fields = entries(
        field("id", &R::id), field("parent_id", &R::parentId), field("section_id", &R::sectionId),
        field("name", &R::name), field("route", &R::route), field("description", &R::description),
        field("sequence_number", &R::sequenceNumber), field("children", &R::children, omitNull),
        field("is_active", &R::isActive), field("slug", &R::slug));
};
template <>
struct Fields<users::SectionDto> {
    using R = users::SectionDto;
    static constexpr auto name = "SectionDto";
    static constexpr auto fields = entries(field("id", &R::id), field("key", &R::key),
                                              field("sequence_number", &R::sequenceNumber),
                                              field("permissions", &R::permissions, omitNull));
};
template <>
struct Fields<users::UserPermissionsResponse> {
    using R = users::UserPermissionsResponse;
    static constexpr auto name = "UserPermissionsResponse";
    // Neither entry carries omitNull, unlike the nested lists in SectionDto and PermissionDto.
    static constexpr auto fields = entries(field("sections", &R::sections), field("user_id", &R::userId));
};

}  // namespace marvo
