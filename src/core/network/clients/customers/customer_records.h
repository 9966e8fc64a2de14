#pragma once

#include "core/network/json_record.h"

// The customer resource's records. Same-named records of the debts client are different records.
namespace marvo::customers {

struct CardDto {
    std::optional<QString> id, name, code;
    std::optional<bool> isActive;
    bool operator==(const CardDto&) const = default;
};
struct ChannelDto {
    std::optional<QString> id, companyId, name;
    bool operator==(const ChannelDto&) const = default;
};
struct RegisteredShopDto {
    std::optional<QString> id, name;
    bool operator==(const RegisteredShopDto&) const = default;
};
struct GroupsDto {
    std::optional<QString> id, companyId, name, sessionId, loyaltyLevelId, groupType;
    std::optional<bool> active, isAuto;
    std::optional<QString> description, externalId, createdAt;
    std::optional<Num> discountPercent;
    std::optional<QString> customerGroupId;
    Json segmentConditions;  // kept and written back exactly as received
    std::optional<Num> customerQty;
    std::optional<bool> worksOnRetailPrice, worksOnFreePrice, worksOnWholesalePrice;
    bool operator==(const GroupsDto&) const = default;
};
struct CustomerDto {
    std::optional<QString> id, externalId, companyId, firstName, lastName, middleName, language, dateOfBirth, gender;
    std::vector<QString> phoneNumbers;
    std::optional<QString> maritalStatus;
    std::optional<RegisteredShopDto> registeredShop;
    std::optional<QString> lastPurchaseDate;
    std::optional<ChannelDto> channel;
    std::optional<bool> smsNotification, phoneNotification, socialNetworkNotification;
    std::optional<Num> purchaseAmount, debtAmount;
    std::optional<bool> emailNotification;
    std::optional<std::vector<GroupsDto>> groups;
    std::optional<QString> createdAt, loyaltyProgramId, loyaltyProgramLevelId, lastUpdateDate;
    std::optional<Num> balance;
    std::optional<QString> companyName, chatId, firstPurchaseDate, sourceId;
    std::optional<Num> deletedAt;  // a number on this resource, not a timestamp text
    std::optional<std::vector<CardDto>> cards;
    bool operator==(const CustomerDto&) const = default;
};
struct CustomersResponse {
    std::optional<qint64> count;
    std::vector<CustomerDto> customers;
    bool operator==(const CustomersResponse&) const = default;
};
struct CreateCustomerRequest {
    std::optional<QString> id, dateOfBirth;
    std::optional<bool> emailNotification;
    std::optional<QString> firstName, gender, lastName, middleName;
    std::optional<bool> phoneNotification;
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<bool> smsNotification, socialNetworkNotification;
    std::optional<QString> shopId;
    std::optional<RegisteredShopDto> registeredShop;
    bool operator==(const CreateCustomerRequest&) const = default;
};
struct CustomerCacheDto {
    std::optional<QString> companyId, createdAt;
    std::optional<Num> currentRecords, id;
    std::optional<QString> method;
    std::optional<Num> totalRecords;
    std::optional<QString> unionId, updatedAt, url;
    bool operator==(const CustomerCacheDto&) const = default;
};
// The data of the websocket answer that announces a prepared customer cache; only the list is kept.
struct CustomerCacheResponse {
    std::optional<std::vector<CustomerCacheDto>> customerCache;
    bool operator==(const CustomerCacheResponse&) const = default;
};

}  // namespace marvo::customers

namespace marvo {

template <>
struct Fields<customers::CardDto> {
    using R = customers::CardDto;
    static constexpr auto name = "CardDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name), field("code", &R::code),
                                              field("is_active", &R::isActive));
};
template <>
struct Fields<customers::ChannelDto> {
    using R = customers::ChannelDto;
    static constexpr auto name = "ChannelDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("company_id", &R::companyId), field("name", &R::name));
};
template <>
struct Fields<customers::RegisteredShopDto> {
    using R = customers::RegisteredShopDto;
    static constexpr auto name = "RegisteredShopDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};
template <>
struct Fields<customers::GroupsDto> {
    using R = customers::GroupsDto;
    static constexpr auto name = "GroupsDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("company_id", &R::companyId),
        field("name", &R::name),
        field("session_id", &R::sessionId),
        field("loyalty_level_id", &R::loyaltyLevelId),
        field("group_type", &R::groupType),
        field("active", &R::active),
        field("is_auto", &R::isAuto),
        field("description", &R::description),
        field("external_id", &R::externalId),
        field("created_at", &R::createdAt),
        field("discount_percent", &R::discountPercent),
        field("customer_group_id", &R::customerGroupId),
        field("segment_conditions", &R::segmentConditions),
        field("customer_qty", &R::customerQty),
        field("works_on_retail_price", &R::worksOnRetailPrice),
        field("works_on_free_price", &R::worksOnFreePrice),
        field("works_on_wholesale_price", &R::worksOnWholesalePrice)
    );
};
template <>
struct Fields<customers::CustomerDto> {
    using R = customers::CustomerDto;
    static constexpr auto name = "CustomerDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("external_id", &R::externalId),
        field("company_id", &R::companyId),
        field("first_name", &R::firstName),
        field("last_name", &R::lastName),
        field("middle_name", &R::middleName),
        field("language", &R::language),
        field("date_of_birth", &R::dateOfBirth),
        field("gender", &R::gender),
        field("phone_numbers", &R::phoneNumbers),
        field("marital_status", &R::maritalStatus),
        field("registered_shop", &R::registeredShop, omitNull),
        field("last_purchase_date", &R::lastPurchaseDate),
        field("channel", &R::channel, omitNull),
        field("sms_notification", &R::smsNotification),
        field("phone_notification", &R::phoneNotification),
        field("social_network_notification", &R::socialNetworkNotification),
        field("purchase_amount", &R::purchaseAmount),
        field("debt_amount", &R::debtAmount),
        field("email_notification", &R::emailNotification),
        field("groups", &R::groups, omitNull),
        field("created_at", &R::createdAt),
        field("loyalty_program_id", &R::loyaltyProgramId),
        field("loyalty_program_level_id", &R::loyaltyProgramLevelId),
        field("last_update_date", &R::lastUpdateDate),
        field("balance", &R::balance),
        field("company_name", &R::companyName),
        field("chat_id", &R::chatId),
        field("first_purchase_date", &R::firstPurchaseDate),
        field("source_id", &R::sourceId),
        field("deleted_at", &R::deletedAt),
        field("cards", &R::cards, omitNull)
    );
};
template <>
struct Fields<customers::CustomersResponse> {
    using R = customers::CustomersResponse;
    static constexpr auto name = "CustomersResponse";
    static constexpr auto fields = entries(field("count", &R::count), field("customers", &R::customers));
};
template <>
struct Fields<customers::CreateCustomerRequest> {
    using R = customers::CreateCustomerRequest;
    static constexpr auto name = "CreateCustomerRequest";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("date_of_birth", &R::dateOfBirth),
        field("email_notification", &R::emailNotification),
        field("first_name", &R::firstName),
        field("gender", &R::gender),
        field("last_name", &R::lastName),
        field("middle_name", &R::middleName),
        field("phone_notification", &R::phoneNotification),
        field("phone_numbers", &R::phoneNumbers),
        field("sms_notification", &R::smsNotification),
        field("social_network_notification", &R::socialNetworkNotification),
        field("shop_id", &R::shopId),
        field("registered_shop", &R::registeredShop, omitNull)
    );
};
template <>
struct Fields<customers::CustomerCacheDto> {
    using R = customers::CustomerCacheDto;
    static constexpr auto name = "CustomerCacheDto";
    static constexpr auto fields = entries(
        field("company_id", &R::companyId),       field("created_at", &R::createdAt),
        field("current_records", &R::currentRecords), field("id", &R::id),
        field("method", &R::method),              field("total_records", &R::totalRecords),
        field("union_id", &R::unionId),           field("updated_at", &R::updatedAt),
        field("url", &R::url));
};
// The three checked keys are not kept: a wrongly typed one is logged and ignored.
template <>
struct Fields<customers::CustomerCacheResponse> {
    using R = customers::CustomerCacheResponse;
    static constexpr auto name = "CustomerCacheResponse";
    static constexpr auto fields = entries(
        check("current_records", JsonKind::number, lenient), field("customer_cache", &R::customerCache),
        check("total_records", JsonKind::number, lenient), check("union_id", JsonKind::text, lenient));
};

}  // namespace marvo
