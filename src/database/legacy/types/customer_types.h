/*
 * Describes each record twice: as a plain struct whose data members are all std::optional, and as
 * a Fields specialisation that pairs a text name with a pointer to each member. Generic code can
 * thus walk a record through its entries without naming the members. Records hold other records by
 * value, so an inner struct stands above the one that uses it. The types with a LegacyCollection
 * specialisation also yield a key text made from their id. The type list at the end must follow
 * the specialisations, and it feeds both the extern declarations here and the instantiations in
 * customer_types.cpp.
 */
#pragma once

// The legacy customer, client debt, gift card and loyalty programme collections with their
// embedded types.

#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "database/legacy/legacy_type.h"

namespace marvo {

namespace legacy {

// A default-built Card has every member empty, so a missing value can be told apart from an empty
// string or false. The same holds for the other structs below.
struct Card {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> code;
    // Has three states: absent, false and true. Testing the optional itself asks only about
    // presence, so a card whose isActive holds false still passes a bare if on it; use value_or or
    // a dereference to get the flag.
    std::optional<bool> isActive;
};

struct Channel {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
};

// Has the same two members as DebtShop but is a separate type with its own Fields name and
// schemaId, so one cannot be assigned to the other.
struct RegisteredShop {
    std::optional<QString> id;
    std::optional<QString> name;
};

// Owns its shop, channel and cards by value, so copying a customer copies them as well.
// std::optional needs a complete type, which is why RegisteredShop and Channel must stay above
// this struct.
struct IsarCustomer {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> companyId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> middleName;
    std::optional<QString> language;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    // Can be empty in two ways: no list at all, or a list with no numbers. Check the optional
    // before looping, since dereferencing an absent one is undefined behaviour.
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<QString> maritalStatus;
    std::optional<RegisteredShop> registeredShop;
    std::optional<QString> lastPurchaseDate;
    std::optional<Channel> channel;
    std::optional<bool> smsNotification;
    std::optional<bool> phoneNotification;
    std::optional<bool> socialNetworkNotification;
    // Amounts are binary doubles, so sums can miss an exact decimal value: 0.1 + 0.2 does not
    // equal 0.3. Compare with a tolerance rather than with ==.
    std::optional<double> purchaseAmount;
    std::optional<double> debtAmount;
    std::optional<bool> emailNotification;
    std::optional<QString> createdAt;
    // This and the level id are text, like IsarLoyaltyProgram::id and LoyaltyProgramLevel::id, so
    // they compare directly. Two absent optionals compare equal, so check for presence before
    // treating a match as a link.
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> lastUpdateDate;
    std::optional<double> balance;
    std::optional<QString> companyName;
    std::optional<QString> chatId;
    std::optional<QString> firstPurchaseDate;
    std::optional<QString> sourceId;
    // An integer, unlike the other dates of this struct, which are text; the two kinds cannot be
    // compared without a conversion.
    std::optional<qint64> deletedAt;
    std::optional<std::vector<Card>> cards;
    std::optional<QString> syncStatus;
    std::optional<QString> syncError;
};

// The customer shape embedded in IsarClientDebt and taken by copyWith. There is no conversion from
// IsarCustomer or CustomerDetailIsar, so a caller holding one of those has to copy the members
// across one by one.
struct CustomerIsar {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

struct DebtShop {
    std::optional<QString> id;
    std::optional<QString> name;
};

// Shared by IsarClientDebt and ClientDebtIsarTransaction, as DebtShop is, so a member added here
// appears in both. Its members match CustomerIsar in type and order, so a positional brace list
// meant for one also compiles for the other.
struct CreatedDebtBy {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

// Carries both id and paymentTypeId. Both are optional text, so swapping them compiles without a
// warning.
struct ClientIsarDebtPaymentType {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
};

// The innermost list of a debt: IsarClientDebt::transactions, then payments, then paymentType.
// Each step is optional, so a reader has to test each one before going deeper.
struct ClientIsarDebtPayment {
    std::optional<QString> id;
    std::optional<double> amount;
    std::optional<ClientIsarDebtPaymentType> paymentType;
};

// Used by transactions, where the debt itself uses CustomerIsar. The third member is customerType
// here but firstName there, so positional brace lists are not interchangeable between the two.
struct CustomerDetailIsar {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<std::vector<QString>> phoneNumbers;
};

struct ClientDebtIsarTransaction {
    std::optional<QString> id;
    std::optional<QString> externalId;
    // Plain text with no tie to the enclosing debt. IsarClientDebt::copyWith leaves it alone, so a
    // transaction in the copy keeps the debtId it had.
    std::optional<QString> debtId;
    std::optional<QString> comment;
    std::optional<DebtShop> shop;
    std::optional<CreatedDebtBy> createdBy;
    std::optional<QString> createdAt;
    // Full payment objects, unlike IsarClientDebt::payments, which is a list of strings under the
    // same name.
    std::optional<std::vector<ClientIsarDebtPayment>> payments;
    std::optional<double> amount;
    std::optional<CustomerDetailIsar> customer;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
};

// Owns its customer, shop and transactions by value, so a copy shares no mutable state with its
// source. CustomerIsar, DebtShop and CreatedDebtBy must be complete before this point.
struct IsarClientDebt {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedDebtBy> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<CustomerIsar> customer;
    // An absent optional orders below every value. With paidAmount absent and amount 50.0,
    // paidAmount < amount is true; with both absent it is false. Use value_or when absent should
    // count as a number.
    std::optional<double> paidAmount;
    std::optional<DebtShop> shop;
    std::optional<QString> updatedAt;
    std::optional<std::vector<QString>> payments;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<std::vector<QString>> contactPhones;
    std::optional<QString> syncStatus;
    std::optional<std::vector<ClientDebtIsarTransaction>> transactions;

    // A copy under another id and customer; every other field (nested objects and lists included)
    // is that of this debt, which stays unchanged.
    [[nodiscard]] IsarClientDebt copyWith(const CustomerIsar& newCustomer, const QString& newId) const {
        // Copying the whole object first means a member added later is carried over without
        // touching this method. Only the two assignments below need to know which members differ.
        IsarClientDebt copy = *this;
        // Gives the copy a customer even when this debt has none. The customer inside each
        // transaction is a separate CustomerDetailIsar and keeps its values.
        copy.customer = newCustomer;
        // Replaces only the top-level id. With id "A" and newId "B", the copy has id "B", while
        // externalId, orderId and each transaction's debtId stay as they were in "A".
        copy.id = newId;
        return copy;
    }
};

// One object is one gift card, despite the plural name. It is the only struct here whose id is an
// integer, so its key text is built differently from the other collections.
struct IsarGiftCards {
    std::optional<QString> activatedAt;
    std::optional<double> amount;
    std::optional<QString> code;
    std::optional<QString> companyId;
    std::optional<QString> createdAt;
    std::optional<qint64> deletedAt;
    std::optional<QString> errorMsg;
    // Text here, whereas IsarLoyaltyProgram::bonusExpirePeriod is a double, so code for one period
    // does not fit the other.
    std::optional<QString> expirePeriod;
    std::optional<QString> expireType;
    std::optional<QString> expiredAt;
    std::optional<QString> giftCardType;
    std::optional<qint64> id;
    std::optional<QString> lastUseDate;
    std::optional<QString> lastUseOrderNumber;
    std::optional<QString> lastUsedAt;
    // Stored separately from amount. Nothing in this struct derives one from the other, so code
    // that changes one has to set the other itself.
    std::optional<double> leftAmount;
    std::optional<qint64> listId;
    std::optional<QString> saleOrderId;
    std::optional<QString> saleOrderNumber;
    std::optional<QString> sellerId;
    std::optional<QString> soldAt;
    std::optional<QString> status;
    std::optional<QString> useType;
    std::optional<QString> userId;
    std::optional<bool> withNominal;
};

// The first member is discount, not id, so a positional brace list such as {5.0} sets the
// discount. Reordering the members would change what such lists mean.
struct LoyaltyProgramLevel {
    std::optional<double> discount;
    std::optional<QString> id;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> name;
    std::optional<double> purchasePrice;
    // Nothing here keeps loyaltyProgramLevels sorted by this number, so a level's index in the
    // list cannot stand in for it.
    std::optional<qint64> sequenceNumber;
};

// Member for member the same as LoyaltyEntranceNotification, yet a distinct type, so each can have
// its own Fields name and schemaId. A member added to one does not appear in the other.
struct NewLevelNotification {
    std::optional<QString> id;
    std::optional<QString> image;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> message;
    std::optional<QString> notificationSenderId;
    std::optional<QString> notificationTypeId;
    std::optional<QString> preview;
};

struct LoyaltyEntranceNotification {
    std::optional<QString> id;
    std::optional<QString> image;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> message;
    std::optional<QString> notificationSenderId;
    std::optional<QString> notificationTypeId;
    std::optional<QString> preview;
};

// Both notification structs and LoyaltyProgramLevel are held in lists by value, so copying a
// programme copies its levels and messages too.
struct IsarLoyaltyProgram {
    std::optional<double> bonusExpirePeriod;
    std::optional<double> cashbackPaymentPercent;
    std::optional<QString> companyId;
    std::optional<QString> id;
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<double> joiningPoint;
    // A list despite the singular name, as is newLevelNotification, so it can be absent, empty or
    // hold several entries.
    std::optional<std::vector<LoyaltyEntranceNotification>> loyaltyEntranceNotification;
    std::optional<std::vector<LoyaltyProgramLevel>> loyaltyProgramLevels;
    std::optional<QString> loyaltyProgramType;
    std::optional<std::vector<NewLevelNotification>> newLevelNotification;
    std::optional<bool> notifyOnEntrance;
    std::optional<bool> notifyOnNewLevel;
    std::optional<double> oneTimePurchaseAmount;
};

}  // namespace legacy

// Each entry takes the address of a member, so the compiler rejects an entry whose member was
// renamed or removed. This header has no check for a member missing from the list, so a new one
// has to be added to both the struct and its entries.
template <>
struct Fields<legacy::Card> {
    using T = legacy::Card;
    static constexpr auto name = "Card";
    // Every type here has its own id. The values are signed 64-bit, up to 9223372036854775807, and
    // several below are negative, so they must not be narrowed or treated as unsigned.
    static constexpr qint64 schemaId = 2706062385186124215LL;
    // Card is the only specialisation here that declares this member; the others leave it out, so
    // it should not be copied along when Card serves as a pattern for a new type.
    static constexpr bool braces = true;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("code", &T::code),
        field("isActive", &T::isActive)
    );
};

template <>
struct Fields<legacy::Channel> {
    using T = legacy::Channel;
    static constexpr auto name = "Channel";
    static constexpr qint64 schemaId = 3096422491918372507LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::RegisteredShop> {
    using T = legacy::RegisteredShop;
    static constexpr auto name = "RegisteredShop";
    static constexpr qint64 schemaId = 1730362804727482527LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::IsarCustomer> {
    using T = legacy::IsarCustomer;
    static constexpr auto name = "IsarCustomer";
    static constexpr qint64 schemaId = 8715750983423314922LL;
    // The entries cover text, bool, double and qint64 values, a list of strings, a list of Card,
    // and embedded RegisteredShop and Channel. Those three structs have their own Fields above, so
    // nested values can be described in the same way.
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
        field("cards", &T::cards),
        field("syncStatus", &T::syncStatus),
        field("syncError", &T::syncError)
    );
};

template <>
struct Fields<legacy::CustomerIsar> {
    using T = legacy::CustomerIsar;
    static constexpr auto name = "CustomerIsar";
    static constexpr qint64 schemaId = -6720746904522364322LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName)
    );
};

template <>
struct Fields<legacy::DebtShop> {
    using T = legacy::DebtShop;
    static constexpr auto name = "DebtShop";
    static constexpr qint64 schemaId = -3200678294941126422LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::CreatedDebtBy> {
    using T = legacy::CreatedDebtBy;
    static constexpr auto name = "CreatedDebtBy";
    static constexpr qint64 schemaId = -3063436557530387997LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName)
    );
};

template <>
struct Fields<legacy::ClientIsarDebtPaymentType> {
    using T = legacy::ClientIsarDebtPaymentType;
    static constexpr auto name = "ClientIsarDebtPaymentType";
    static constexpr qint64 schemaId = 8665585196739266144LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("paymentTypeId", &T::paymentTypeId)
    );
};

template <>
struct Fields<legacy::ClientIsarDebtPayment> {
    using T = legacy::ClientIsarDebtPayment;
    static constexpr auto name = "ClientIsarDebtPayment";
    static constexpr qint64 schemaId = 7451552020729099560LL;
    // The paymentType entry points to a struct rather than a plain value, and that struct's
    // entries are in the specialisation above.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("amount", &T::amount),
        field("paymentType", &T::paymentType)
    );
};

template <>
struct Fields<legacy::CustomerDetailIsar> {
    using T = legacy::CustomerDetailIsar;
    static constexpr auto name = "CustomerDetailIsar";
    static constexpr qint64 schemaId = 5601944744685296314LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("customerType", &T::customerType),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumbers", &T::phoneNumbers)
    );
};

template <>
struct Fields<legacy::ClientDebtIsarTransaction> {
    using T = legacy::ClientDebtIsarTransaction;
    static constexpr auto name = "ClientDebtIsarTransaction";
    static constexpr qint64 schemaId = -5175994513336434344LL;
    // The customer entry has type CustomerDetailIsar here and CustomerIsar in IsarClientDebt, so
    // the same entry name does not imply the same nested entries.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("debtId", &T::debtId),
        field("comment", &T::comment),
        field("shop", &T::shop),
        field("createdBy", &T::createdBy),
        field("createdAt", &T::createdAt),
        field("payments", &T::payments),
        field("amount", &T::amount),
        field("customer", &T::customer),
        field("sourceType", &T::sourceType),
        field("sourceId", &T::sourceId),
        field("cashboxId", &T::cashboxId)
    );
};

template <>
struct Fields<legacy::IsarClientDebt> {
    using T = legacy::IsarClientDebt;
    static constexpr auto name = "IsarClientDebt";
    static constexpr qint64 schemaId = -8213039597936155352LL;
    // Only data members are listed; copyWith is a function and has no entry. The payments entry is
    // a list of strings, while objects of type ClientIsarDebtPayment are reached through
    // transactions.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("orderId", &T::orderId),
        field("orderNumber", &T::orderNumber),
        field("externalId", &T::externalId),
        field("amount", &T::amount),
        field("comment", &T::comment),
        field("repaymentDate", &T::repaymentDate),
        field("createdBy", &T::createdBy),
        field("createdAt", &T::createdAt),
        field("status", &T::status),
        field("customer", &T::customer),
        field("paidAmount", &T::paidAmount),
        field("shop", &T::shop),
        field("updatedAt", &T::updatedAt),
        field("payments", &T::payments),
        field("createdAtTz", &T::createdAtTz),
        field("repaymentAtTz", &T::repaymentAtTz),
        field("contactPhones", &T::contactPhones),
        field("syncStatus", &T::syncStatus),
        field("transactions", &T::transactions)
    );
};

template <>
struct Fields<legacy::IsarGiftCards> {
    using T = legacy::IsarGiftCards;
    static constexpr auto name = "IsarGiftCards";
    static constexpr qint64 schemaId = -5981092933719844469LL;
    // The id entry is a qint64 and sits among the others instead of first, so code must find it by
    // name or member, not by position.
    static constexpr auto fields = entries(
        field("activatedAt", &T::activatedAt),
        field("amount", &T::amount),
        field("code", &T::code),
        field("companyId", &T::companyId),
        field("createdAt", &T::createdAt),
        field("deletedAt", &T::deletedAt),
        field("errorMsg", &T::errorMsg),
        field("expirePeriod", &T::expirePeriod),
        field("expireType", &T::expireType),
        field("expiredAt", &T::expiredAt),
        field("giftCardType", &T::giftCardType),
        field("id", &T::id),
        field("lastUseDate", &T::lastUseDate),
        field("lastUseOrderNumber", &T::lastUseOrderNumber),
        field("lastUsedAt", &T::lastUsedAt),
        field("leftAmount", &T::leftAmount),
        field("listId", &T::listId),
        field("saleOrderId", &T::saleOrderId),
        field("saleOrderNumber", &T::saleOrderNumber),
        field("sellerId", &T::sellerId),
        field("soldAt", &T::soldAt),
        field("status", &T::status),
        field("useType", &T::useType),
        field("userId", &T::userId),
        field("withNominal", &T::withNominal)
    );
};

template <>
struct Fields<legacy::LoyaltyProgramLevel> {
    using T = legacy::LoyaltyProgramLevel;
    static constexpr auto name = "LoyaltyProgramLevel";
    static constexpr qint64 schemaId = 8707552046581494130LL;
    static constexpr auto fields = entries(
        field("discount", &T::discount),
        field("id", &T::id),
        field("loyaltyProgramId", &T::loyaltyProgramId),
        field("name", &T::name),
        field("purchasePrice", &T::purchasePrice),
        field("sequenceNumber", &T::sequenceNumber)
    );
};

template <>
struct Fields<legacy::NewLevelNotification> {
    using T = legacy::NewLevelNotification;
    static constexpr auto name = "NewLevelNotification";
    static constexpr qint64 schemaId = -3332424816434742333LL;
    // Repeats the entry names of LoyaltyEntranceNotification, but T differs, so the member
    // pointers have different types and the two lists cannot be swapped.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("image", &T::image),
        field("loyaltyProgramId", &T::loyaltyProgramId),
        field("message", &T::message),
        field("notificationSenderId", &T::notificationSenderId),
        field("notificationTypeId", &T::notificationTypeId),
        field("preview", &T::preview)
    );
};

template <>
struct Fields<legacy::LoyaltyEntranceNotification> {
    using T = legacy::LoyaltyEntranceNotification;
    static constexpr auto name = "LoyaltyEntranceNotification";
    static constexpr qint64 schemaId = 145395179339871733LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("image", &T::image),
        field("loyaltyProgramId", &T::loyaltyProgramId),
        field("message", &T::message),
        field("notificationSenderId", &T::notificationSenderId),
        field("notificationTypeId", &T::notificationTypeId),
        field("preview", &T::preview)
    );
};

template <>
struct Fields<legacy::IsarLoyaltyProgram> {
    using T = legacy::IsarLoyaltyProgram;
    static constexpr auto name = "IsarLoyaltyProgram";
    static constexpr qint64 schemaId = 1612948529004075466LL;
    // Three entries are lists of structs, each described by a specialisation above. The rest are
    // single text, bool or double values.
    static constexpr auto fields = entries(
        field("bonusExpirePeriod", &T::bonusExpirePeriod),
        field("cashbackPaymentPercent", &T::cashbackPaymentPercent),
        field("companyId", &T::companyId),
        field("id", &T::id),
        field("isAddedByOneTimePurchase", &T::isAddedByOneTimePurchase),
        field("joiningPoint", &T::joiningPoint),
        field("loyaltyEntranceNotification", &T::loyaltyEntranceNotification),
        field("loyaltyProgramLevels", &T::loyaltyProgramLevels),
        field("loyaltyProgramType", &T::loyaltyProgramType),
        field("newLevelNotification", &T::newLevelNotification),
        field("notifyOnEntrance", &T::notifyOnEntrance),
        field("notifyOnNewLevel", &T::notifyOnNewLevel),
        field("oneTimePurchaseAmount", &T::oneTimePurchaseAmount)
    );
};

// Only the four top-level types have a LegacyCollection specialisation. The embedded types have
// Fields alone, and so no key text.
template <>
struct LegacyCollection<legacy::IsarCustomer> {
    // Returns the id unchanged. Without one the result is a null QString, for which isEmpty() is
    // true, so all customers lacking an id share one key text.
    static QString keyText(const legacy::IsarCustomer& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarClientDebt> {
    // The key follows the id alone, so a debt made by copyWith has newId as its key text, whatever
    // the source debt's key was.
    static QString keyText(const legacy::IsarClientDebt& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarGiftCards> {
    // Writes the integer in decimal: id 42 gives "42" and id 0 gives "0". A missing id gives the
    // word "null" rather than an empty text, so a card without an id stays distinct from one with
    // id 0.
    static QString keyText(const legacy::IsarGiftCards& o) { return o.id ? QString::number(*o.id) : QStringLiteral("null"); }
};

template <>
struct LegacyCollection<legacy::IsarLoyaltyProgram> {
    // Uses the programme's own id, not the loyaltyProgramId that its levels and notifications
    // carry.
    static QString keyText(const legacy::IsarLoyaltyProgram& o) { return o.id.value_or(QString()); }
};

// Compiled once, in customer_types.cpp (see MARVO_LEGACY_TYPE_EXTERN).
#define MARVO_LEGACY_CUSTOMER_TYPES(X) \
    X(legacy::Card) \
    X(legacy::Channel) \
    X(legacy::RegisteredShop) \
    X(legacy::IsarCustomer) \
    X(legacy::CustomerIsar) \
    X(legacy::DebtShop) \
    X(legacy::CreatedDebtBy) \
    X(legacy::ClientIsarDebtPaymentType) \
    X(legacy::ClientIsarDebtPayment) \
    X(legacy::CustomerDetailIsar) \
    X(legacy::ClientDebtIsarTransaction) \
    X(legacy::IsarClientDebt) \
    X(legacy::IsarGiftCards) \
    X(legacy::LoyaltyProgramLevel) \
    X(legacy::NewLevelNotification) \
    X(legacy::LoyaltyEntranceNotification) \
    X(legacy::IsarLoyaltyProgram)
// Stands after every specialisation because C++ requires an explicit specialisation to be declared
// before a use that would instantiate the template. The list names types as legacy::X, so it has
// to be expanded inside namespace marvo, as both uses are. A new type must be added to the list to
// be covered by the extern declaration and the instantiation together.
MARVO_LEGACY_CUSTOMER_TYPES(MARVO_LEGACY_TYPE_EXTERN)

}  // namespace marvo
