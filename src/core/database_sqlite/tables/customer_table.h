/*
 * Maps a customer to the customers table. Phone numbers and cards live in child tables that
 * reference this one, while the registered shop and the channel are flattened into columns here. A
 * flag beside each of these four parts records whether it was present, so a reader checks the flag
 * before the child rows or the columns. The sync bookkeeping and the search text sit in the same
 * row.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// One customer of the company. The has_ flags tell a missing list or record from an empty one.
struct CustomerTableData {
    QString id;
    // NULL and 0 are different here: NULL means no confirmation time is stored.
    std::optional<qint64> serverConfirmedAtMs;
    qint64 localRevision = 0;
    std::optional<QString> externalId;
    // A plain value without a reference, so deleting the company row leaves its customers.
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    // The table does not compute this: an insert that omits it gets an empty string, and later
    // changes to the customer do not update it. SQLite's built-in lower() folds ASCII letters
    // only, so lowering other alphabets has to happen before the text is stored.
    QString searchTextLower;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    // True with no rows in customer_phone_numbers means an empty list; false means the list was
    // missing. The child rows alone cannot show the difference, so write the flag together with
    // them.
    bool hasPhoneNumbers = false;
    std::optional<QString> maritalStatus;
    // True with both columns below NULL is a shop record without contents; false means there was
    // no record.
    bool hasRegisteredShop = false;
    std::optional<QString> registeredShopId;
    std::optional<QString> registeredShopName;
    std::optional<QString> lastPurchaseDate;
    // Covers the three channel columns that follow, in the same way as the registered shop's flag.
    bool hasChannel = false;
    std::optional<QString> channelId;
    std::optional<QString> channelCompanyId;
    std::optional<QString> channelName;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    // Amounts are binary doubles, so sums can be off in the last digits and should not be compared
    // for exact equality.
    std::optional<double> purchaseAmount;
    std::optional<double> debtAmount;
    std::optional<bool> emailNotification;
    // Creation time is text while deletedAt is an integer, so the two cannot be compared directly.
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<double> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    // Setting this is an update, so the customer's phone numbers and cards stay. Only deleting the
    // row itself triggers their cascade.
    std::optional<qint64> deletedAt;
    // Works like hasPhoneNumbers, for the rows in customer_cards.
    bool hasCards = false;
};

template <>
struct Fields<CustomerTableData> {
    using T = CustomerTableData;
    static constexpr auto name = "CustomerTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("localRevision", &T::localRevision),
        field("externalId", &T::externalId),
        field("companyId", &T::companyId),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("middleName", &T::middleName),
        field("searchTextLower", &T::searchTextLower),
        field("language", &T::language),
        field("dateOfBirth", &T::dateOfBirth),
        field("gender", &T::gender),
        field("hasPhoneNumbers", &T::hasPhoneNumbers),
        field("maritalStatus", &T::maritalStatus),
        field("hasRegisteredShop", &T::hasRegisteredShop),
        field("registeredShopId", &T::registeredShopId),
        field("registeredShopName", &T::registeredShopName),
        field("lastPurchaseDate", &T::lastPurchaseDate),
        field("hasChannel", &T::hasChannel),
        field("channelId", &T::channelId),
        field("channelCompanyId", &T::channelCompanyId),
        field("channelName", &T::channelName),
        field("smsNotification", &T::smsNotification),
        field("phoneNotification", &T::phoneNotification),
        field("socialNetworkNotification", &T::socialNetworkNotification),
        field("purchaseAmount", &T::purchaseAmount),
        field("debtAmount", &T::debtAmount),
        field("emailNotification", &T::emailNotification),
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
        field("hasCards", &T::hasCards)
    );
};
template <>
struct TableOf<CustomerTableData> {
    using R = CustomerTableData;
    static constexpr const char* name = "customers";
    // The SQL defaults match the struct's initialisers: 0 for the revision and the four flags, ''
    // for the search text. An insert that omits them therefore gives the same values as a
    // default-built row. Change both sides together. A default applies only to an omitted column,
    // not to an explicit NULL.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("server_confirmed_at_ms", &R::serverConfirmedAtMs),
        col("local_revision", &R::localRevision).defaultsTo("0"),
        col("external_id", &R::externalId),
        col("company_id", &R::companyId),
        col("first_name", &R::firstName),
        col("last_name", &R::lastName),
        col("middle_name", &R::middleName),
        col("search_text_lower", &R::searchTextLower).defaultsTo("''"),
        col("language", &R::language),
        col("date_of_birth", &R::dateOfBirth),
        col("gender", &R::gender),
        col("has_phone_numbers", &R::hasPhoneNumbers).defaultsTo("0"),
        col("marital_status", &R::maritalStatus),
        col("has_registered_shop", &R::hasRegisteredShop).defaultsTo("0"),
        col("registered_shop_id", &R::registeredShopId),
        col("registered_shop_name", &R::registeredShopName),
        col("last_purchase_date", &R::lastPurchaseDate),
        col("has_channel", &R::hasChannel).defaultsTo("0"),
        col("channel_id", &R::channelId),
        col("channel_company_id", &R::channelCompanyId),
        col("channel_name", &R::channelName),
        col("sms_notification", &R::smsNotification),
        col("phone_notification", &R::phoneNotification),
        col("social_network_notification", &R::socialNetworkNotification),
        col("purchase_amount", &R::purchaseAmount),
        col("debt_amount", &R::debtAmount),
        col("email_notification", &R::emailNotification),
        col("created_at", &R::createdAt),
        col("loyalty_program_id", &R::loyaltyProgramId),
        col("loyalty_program_level_id", &R::loyaltyProgramLevelId),
        col("last_update_date", &R::lastUpdateDate),
        col("balance", &R::balance),
        col("company_name", &R::companyName),
        col("chat_id", &R::chatId),
        col("first_purchase_date", &R::firstPurchaseDate),
        col("source_id", &R::sourceId),
        col("deleted_at", &R::deletedAt),
        col("has_cards", &R::hasCards).defaultsTo("0")
    );
};
using CustomerTableCompanion = Companion<CustomerTableData>;

}  // namespace marvo
