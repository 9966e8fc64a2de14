#pragma once

// The inbound customer entity family, declared once through their field lists.

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// The shop where the customer was registered.
struct SyncCustomerRegisteredShopEntity {
    std::optional<QString> id;
    std::optional<QString> name;
};

// The channel the customer came through.
struct SyncCustomerChannelEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
};

// One card of the customer.
struct SyncCustomerCardEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<bool> isActive;
};

// A customer group; `segmentConditions` is carried as sent. The store keeps no groups.
struct SyncCustomerGroupsEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> sessionId;
    std::optional<QString> loyaltyLevelId;
    std::optional<QString> groupType;
    std::optional<bool> active;
    std::optional<bool> isAuto;
    std::optional<QString> description;
    std::optional<QString> externalId;
    std::optional<QString> createdAt;
    std::optional<Num> discountPercent;
    std::optional<QString> customerGroupId;
    JsonValue segmentConditions;
    std::optional<Num> customerQty;
    std::optional<bool> worksOnRetailPrice;
    std::optional<bool> worksOnFreePrice;
    std::optional<bool> worksOnWholesalePrice;
};

// The customer as inbound synchronisation holds it between the server's answer and the customer
// store. Times stay the server's texts; `phoneNumbers` is never absent.
struct SyncCustomerEntity {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    std::vector<QString> phoneNumbers;
    std::optional<QString> maritalStatus;
    std::optional<SyncCustomerRegisteredShopEntity> registeredShop;
    std::optional<QString> lastPurchaseDate;
    std::optional<SyncCustomerChannelEntity> channel;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    std::optional<Num> purchaseAmount;
    std::optional<Num> debtAmount;
    std::optional<bool> emailNotification;
    std::optional<std::vector<SyncCustomerGroupsEntity>> groups;
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<Num> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    std::optional<Num> deletedAt;
    std::optional<std::vector<SyncCustomerCardEntity>> cards;
};

template <>
struct Fields<SyncCustomerRegisteredShopEntity> {
    using T = SyncCustomerRegisteredShopEntity;
    static constexpr auto name = "SyncCustomerRegisteredShopEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<SyncCustomerChannelEntity> {
    using T = SyncCustomerChannelEntity;
    static constexpr auto name = "SyncCustomerChannelEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name)
    );
};

template <>
struct Fields<SyncCustomerCardEntity> {
    using T = SyncCustomerCardEntity;
    static constexpr auto name = "SyncCustomerCardEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("code", &T::code),
        field("isActive", &T::isActive)
    );
};

template <>
struct Fields<SyncCustomerGroupsEntity> {
    using T = SyncCustomerGroupsEntity;
    static constexpr auto name = "SyncCustomerGroupsEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("sessionId", &T::sessionId),
        field("loyaltyLevelId", &T::loyaltyLevelId),
        field("groupType", &T::groupType),
        field("active", &T::active),
        field("isAuto", &T::isAuto),
        field("description", &T::description),
        field("externalId", &T::externalId),
        field("createdAt", &T::createdAt),
        field("discountPercent", &T::discountPercent),
        field("customerGroupId", &T::customerGroupId),
        field("segmentConditions", &T::segmentConditions),
        field("customerQty", &T::customerQty),
        field("worksOnRetailPrice", &T::worksOnRetailPrice),
        field("worksOnFreePrice", &T::worksOnFreePrice),
        field("worksOnWholesalePrice", &T::worksOnWholesalePrice)
    );
};

template <>
struct Fields<SyncCustomerEntity> {
    using T = SyncCustomerEntity;
    static constexpr auto name = "SyncCustomerEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("companyId", &T::companyId),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("middleName", &T::middleName),
        field("language", &T::language),
        field("dateOfBirth", &T::dateOfBirth),
        field("gender", &T::gender),
        field("phoneNumbers", &T::phoneNumbers),
        field("maritalStatus", &T::maritalStatus),
        field("registeredShop", &T::registeredShop),
        field("lastPurchaseDate", &T::lastPurchaseDate),
        field("channel", &T::channel),
        field("smsNotification", &T::smsNotification),
        field("phoneNotification", &T::phoneNotification),
        field("socialNetworkNotification", &T::socialNetworkNotification),
        field("purchaseAmount", &T::purchaseAmount),
        field("debtAmount", &T::debtAmount),
        field("emailNotification", &T::emailNotification),
        field("groups", &T::groups),
        field("createdAt", &T::createdAt),
        field("loyaltyProgramId", &T::loyaltyProgramId),
        field("loyaltyProgramLevelId", &T::loyaltyProgramLevelId),
        field("lastUpdateDate", &T::lastUpdateDate),
        field("balance", &T::balance),
        field("companyName", &T::companyName),
        field("chatId", &T::chatId),
        field("firstPurchaseDate", &T::firstPurchaseDate),
        field("sourceId", &T::sourceId),
        field("deletedAt", &T::deletedAt),
        field("cards", &T::cards)
    );
};

}  // namespace marvo
