/*
 * Models a customer with its shop, channel, phones and cards as one value that is compared member
 * by member. Nearly every member is optional, which lets a reader tell a field that was not given
 * from one that is empty, 0 or false.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace marvo {

struct CustomerRegisteredShopRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const CustomerRegisteredShopRecord&) const = default;
};

struct CustomerChannelRecord {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool operator==(const CustomerChannelRecord&) const = default;
};

struct CustomerCardRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<bool> isActive;
    bool operator==(const CustomerCardRecord&) const = default;
};

// One customer with its phones and cards. An absent list or record stays distinct from an empty
// one through the store's has_ columns.
struct CustomerSnapshot {
    std::optional<QString> id;
    std::optional<qint64> serverConfirmedAtMs;
    // The only member that is never absent; it starts at 0 and takes part in ==, so two customers
    // alike in all but the revision are unequal.
    qint64 localRevision = 0;
    std::optional<QString> externalId;
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    // Three states: absent, present but empty, and filled. Test the optional before reading the
    // list, and do not replace an absent list by an empty one, since they compare unequal.
    std::optional<QStringList> phoneNumbers;
    std::optional<QString> maritalStatus;
    std::optional<CustomerRegisteredShopRecord> registeredShop;
    std::optional<QString> lastPurchaseDate;
    std::optional<CustomerChannelRecord> channel;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    // A NaN here would make the customer unequal to its own copy, as the defaulted == uses plain
    // double comparison.
    std::optional<double> purchaseAmount;
    std::optional<double> debtAmount;
    std::optional<bool> emailNotification;
    std::optional<QString> createdAt;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<double> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    std::optional<qint64> deletedAt;
    std::optional<std::vector<CustomerCardRecord>> cards;
    bool operator==(const CustomerSnapshot&) const = default;
};

}  // namespace marvo
