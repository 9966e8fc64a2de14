/*
 * Gathers the records that make up an order and its synchronisation state. OrderEntity is the
 * root: identity, status, times and sync marks sit there, while customer, items, payments and
 * totals sit one level down in the optional OrderDetailEntity. Debts, fiscal data, skipped checks
 * and errors hang off the root as further optional parts. An ErrorEntity can lead back to another
 * whole OrderEntity, so the types form a cycle. Each struct is followed by a Fields specialisation
 * that names its members for generic record code, and the two have to change together.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/company_payment_type_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// Needed because ErrorEntity names OrderEntity before it is defined, while OrderEntity in turn
// holds a list of ErrorEntity. Whichever came first, one of them would need declaring ahead.
struct OrderEntity;

// Customer data as carried inside an order. Unlike CustomerEntity it has no id of its own; the id
// is in OrderDetailEntity::customerId.
struct OrderCustomerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> customerType;
    // No list and an empty list are two states; check for the list before looping, since
    // dereferencing an absent optional is undefined behaviour.
    std::optional<std::vector<QString>> phoneNumbers;
    // A plain double, unlike the Num of DebtEntity::amount, so binary rounding applies: 0.1 + 0.2
    // does not compare equal to 0.3.
    std::optional<double> balance;
};
template <>
struct Fields<OrderCustomerEntity> {
    using T = OrderCustomerEntity;
    static constexpr auto name = "OrderCustomerEntity";
    static constexpr auto fields = entries(
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("customerType", &T::customerType),
        field("phoneNumbers", &T::phoneNumbers),
        field("balance", &T::balance)
    );
};

// One payment of an order, listed in OrderDetailEntity::orderPayments. Paid and returned amounts
// are kept side by side, not netted: 500 paid with 200 returned is held as those two figures, and
// no field holds 300.
struct OrderPaymentEntity {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    // Held by value, so it is there even if no payment type is known. Its id is separate from
    // companyPaymentTypeId above, and setting one leaves the other as it was.
    CompanyPaymentTypeEntity companyPaymentType;
    std::optional<Num> paidAmount;
    std::optional<Num> returnedAmount;
    std::optional<qint64> giftCardId;
    // Has three states: absent, false and true. A bare `if (payment.isCertificate)` succeeds for a
    // stored false, so compare with true or use value_or(false); the same holds for isVoucher.
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
};
template <>
struct Fields<OrderPaymentEntity> {
    using T = OrderPaymentEntity;
    static constexpr auto name = "OrderPaymentEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyPaymentTypeId", &T::companyPaymentTypeId),
        field("companyPaymentType", &T::companyPaymentType),
        field("paidAmount", &T::paidAmount),
        field("returnedAmount", &T::returnedAmount),
        field("giftCardId", &T::giftCardId),
        field("isCertificate", &T::isCertificate),
        field("isVoucher", &T::isVoucher)
    );
};

// The user who created a debt.
struct CreatedByEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};
template <>
struct Fields<CreatedByEntity> {
    using T = CreatedByEntity;
    static constexpr auto name = "CreatedByEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName)
    );
};

// Serves two places in OrderEntity, debt and parentOrderDebt, which can both be present at once.
struct DebtEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<Num> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedByEntity> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<Num> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
};
template <>
struct Fields<DebtEntity> {
    using T = DebtEntity;
    static constexpr auto name = "DebtEntity";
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
        field("paidAmount", &T::paidAmount),
        field("updatedAt", &T::updatedAt),
        field("createdAtTz", &T::createdAtTz),
        field("repaymentAtTz", &T::repaymentAtTz)
    );
};

// One payment made against an order's debt.
struct DebtPayment {
    std::optional<QString> id;
    // A double, whereas DebtEntity holds its amounts as Num, so a sum of these payments can differ
    // from a stored amount in the last digits.
    std::optional<double> amount;
};
template <>
struct Fields<DebtPayment> {
    static constexpr auto name = "DebtPayment";
    static constexpr auto fields = entries(field("id", &DebtPayment::id), field("amount", &DebtPayment::amount));
};

// The fiscal receipt of an order.
struct EposInfoEntity {
    // All of these are texts, so a receiptSeq such as "0042" keeps its leading zeros, which a
    // number would lose.
    std::optional<QString> qrCodeUrl;
    std::optional<QString> fiscalSign;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
};
template <>
struct Fields<EposInfoEntity> {
    using T = EposInfoEntity;
    static constexpr auto name = "EposInfoEntity";
    static constexpr bool braces = true;
    static constexpr auto fields = entries(
        field("qrCodeUrl", &T::qrCodeUrl),
        field("fiscalSign", &T::fiscalSign),
        field("terminalId", &T::terminalId),
        field("receiptSeq", &T::receiptSeq),
        field("dateTime", &T::dateTime)
    );
};

// Server checks to skip when a rejected order is sent again.
struct SkipFieldsEntity {
    // The lists here can be absent, empty or filled. Keep absent apart from empty when copying,
    // since the two compare as different.
    std::optional<std::vector<QString>> measurementValue;
    std::optional<std::vector<QString>> price;
    std::optional<std::vector<QString>> archive;
    std::optional<std::vector<QString>> sellerAccessToShop;
    std::optional<std::vector<QString>> deletedUser;
    std::optional<bool> deletedCustomer;
    std::optional<std::vector<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
};
template <>
struct Fields<SkipFieldsEntity> {
    using T = SkipFieldsEntity;
    static constexpr auto name = "SkipFieldsEntity";
    static constexpr bool braces = true;
    static constexpr auto fields = entries(
        field("measurementValue", &T::measurementValue),
        field("price", &T::price),
        field("archive", &T::archive),
        field("sellerAccessToShop", &T::sellerAccessToShop),
        field("deletedUser", &T::deletedUser),
        field("deletedCustomer", &T::deletedCustomer),
        field("deletedCompanyPaymentType", &T::deletedCompanyPaymentType),
        field("finishedDraft", &T::finishedDraft)
    );
};

// One synchronisation error of an order. `webOrder` is the server's version of the order when
// the server says it changed the order.
struct ErrorEntity {
    // Not optional: a default JsonValue holds JSON null, so missing data and a stored null look
    // alike here, and isNull() is the test for both.
    JsonValue data;
    std::optional<QString> message;
    // A plain OrderEntity member would not compile here, as the type is still incomplete, and it
    // would contain itself through OrderEntity::errors. The order inside may carry errors of its
    // own, so code that follows it must be ready for nesting.
    Box<OrderEntity> webOrder;
};
template <>
struct Fields<ErrorEntity> {
    using T = ErrorEntity;
    static constexpr auto name = "ErrorEntity";
    static constexpr auto fields = entries(
        field("data", &T::data),
        field("message", &T::message),
        field("webOrder", &T::webOrder)
    );
};

// The contents of an order: who took part, where, what was sold and how it was paid. Every member
// is optional, so a default detail claims nothing: an absent totalPrice and a stored 0 are
// different answers.
struct OrderDetailEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    // customerId and customer are independent, as are userId with user and shopId with shop.
    // Either half can be present alone, and replacing one leaves the other describing the old
    // person or shop, so change both together.
    std::optional<OrderCustomerEntity> customer;
    std::optional<QString> userId;
    std::optional<UserEntity> user;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxHistoryId;
    std::optional<QString> chequeId;
    std::optional<QString> shopId;
    std::optional<qint64> shiftId;
    std::optional<ShopEntity> shop;
    std::optional<Num> totalPrice;
    // The figure does not say what it counts; discountUnit is a separate text, so read and copy
    // the two together. hasDiscount is stored as well, not worked out from them.
    std::optional<Num> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<Num> totalProductsMeasurementValue;
    std::optional<Num> totalSetsMeasurementValue;
    std::optional<Num> totalServicesMeasurementValue;
    std::optional<Num> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<std::vector<OrderItemEntity>> orderItems;
    std::optional<std::vector<OrderPaymentEntity>> orderPayments;
    std::optional<std::vector<QString>> promoCodes;
    // A number in spite of its wording, while withoutCashback below is a flag. `if
    // (detail.withCashback)` tests only presence, so a stored 0.0 passes.
    std::optional<double> withCashback;
    std::optional<double> returnedCashback;
    std::optional<Num> loyaltyBalanceIncome;
    std::optional<Num> loyaltyBalanceOutcome;
    std::optional<Num> loyaltyPayment;
    std::optional<Num> notLoyaltyPayment;
    std::optional<double> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
};
// The entries follow the order of the struct, which makes a gap easier to spot in a list this
// long; the compiler does not report a member that was left out.
template <>
struct Fields<OrderDetailEntity> {
    using T = OrderDetailEntity;
    static constexpr auto name = "OrderDetailEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("orderId", &T::orderId),
        field("customerId", &T::customerId),
        field("customer", &T::customer),
        field("userId", &T::userId),
        field("user", &T::user),
        field("cashboxId", &T::cashboxId),
        field("cashboxName", &T::cashboxName),
        field("cashboxHistoryId", &T::cashboxHistoryId),
        field("chequeId", &T::chequeId),
        field("shopId", &T::shopId),
        field("shiftId", &T::shiftId),
        field("shop", &T::shop),
        field("totalPrice", &T::totalPrice),
        field("discountValue", &T::discountValue),
        field("discountUnit", &T::discountUnit),
        field("hasDiscount", &T::hasDiscount),
        field("totalProductsMeasurementValue", &T::totalProductsMeasurementValue),
        field("totalSetsMeasurementValue", &T::totalSetsMeasurementValue),
        field("totalServicesMeasurementValue", &T::totalServicesMeasurementValue),
        field("totalReturnedMeasurementValue", &T::totalReturnedMeasurementValue),
        field("versionNumber", &T::versionNumber),
        field("comment", &T::comment),
        field("createdAt", &T::createdAt),
        field("orderItems", &T::orderItems),
        field("orderPayments", &T::orderPayments),
        field("promoCodes", &T::promoCodes),
        field("withCashback", &T::withCashback),
        field("returnedCashback", &T::returnedCashback),
        field("loyaltyBalanceIncome", &T::loyaltyBalanceIncome),
        field("loyaltyBalanceOutcome", &T::loyaltyBalanceOutcome),
        field("loyaltyPayment", &T::loyaltyPayment),
        field("notLoyaltyPayment", &T::notLoyaltyPayment),
        field("giftCardPayment", &T::giftCardPayment),
        field("isAuthorized", &T::isAuthorized),
        field("hasCertificate", &T::hasCertificate),
        field("hasVoucher", &T::hasVoucher),
        field("withoutCashback", &T::withoutCashback),
        field("userHasAuthRole", &T::userHasAuthRole)
    );
};

// A sale, return or exchange as screens, controllers and repositories exchange it.
// Changing a field is "copy, then assign".
struct OrderEntity {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    // Items, payments and customer are reached through this, so check it first and then the member
    // inside: two optionals stand before orderItems.
    std::optional<OrderDetailEntity> orderDetail;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<DebtEntity> debt;
    std::optional<DebtEntity> parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    std::optional<qint64> serverConfirmedAtMs;
    // This and localRevision are not optional. Their initialisers give a new order false and 0;
    // without them a default-initialised OrderEntity would hold indeterminate values, and reading
    // those is undefined behaviour.
    bool createdOffline = false;
    qint64 localRevision = 0;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    // Having no errors can show as an absent list or as an empty one, so a presence test alone
    // does not prove that the order has an error.
    std::optional<std::vector<ErrorEntity>> errors;
    std::optional<SkipFieldsEntity> skipFields;
    std::optional<std::vector<DebtPayment>> debtPayments;
    std::optional<EposInfoEntity> eposInfo;
};
template <>
struct Fields<OrderEntity> {
    using T = OrderEntity;
    static constexpr auto name = "OrderEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("parentId", &T::parentId),
        field("companyId", &T::companyId),
        field("orderNumber", &T::orderNumber),
        field("orderStatus", &T::orderStatus),
        field("orderDetail", &T::orderDetail),
        field("orderType", &T::orderType),
        field("createdAt", &T::createdAt),
        field("createdAtUtc", &T::createdAtUtc),
        field("futureTime", &T::futureTime),
        field("debt", &T::debt),
        field("parentOrderDebt", &T::parentOrderDebt),
        field("deleted", &T::deleted),
        field("webkassaLogQty", &T::webkassaLogQty),
        field("eposLogQty", &T::eposLogQty),
        field("finishedAt", &T::finishedAt),
        field("displayFinishedAt", &T::displayFinishedAt),
        field("soldAt", &T::soldAt),
        field("soldAtUtc", &T::soldAtUtc),
        field("displaySoldAt", &T::displaySoldAt),
        field("parkStatus", &T::parkStatus),
        field("exchangeDisabled", &T::exchangeDisabled),
        field("isPaid", &T::isPaid),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("createdOffline", &T::createdOffline),
        field("localRevision", &T::localRevision),
        field("errorType", &T::errorType),
        field("forceEdit", &T::forceEdit),
        field("errors", &T::errors),
        field("skipFields", &T::skipFields),
        field("debtPayments", &T::debtPayments),
        field("eposInfo", &T::eposInfo)
    );
};

// One page of orders of a local query.
struct OrdersResponseEntity {
    // Held apart from orders and not derived from it: adding to the list leaves count unchanged,
    // so whoever fills the page sets both.
    qint64 count = 0;
    std::vector<OrderEntity> orders;
};
template <>
struct Fields<OrdersResponseEntity> {
    static constexpr auto name = "OrdersResponseEntity";
    static constexpr auto fields = entries(
        field("count", &OrdersResponseEntity::count),
        field("orders", &OrdersResponseEntity::orders)
    );
};

// A cash shift that the server reported closed while orders of this device were still booked on it.
struct ClosedHistoryData {
    // These ids have counterparts of the same names in OrderDetailEntity. Two absent optionals
    // compare equal: with no cashboxHistoryId on either side, a plain == reports a match, so check
    // for a value before comparing.
    std::optional<QString> shopId;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
};
template <>
struct Fields<ClosedHistoryData> {
    using T = ClosedHistoryData;
    static constexpr auto name = "ClosedHistoryData";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("cashboxId", &T::cashboxId),
        field("cashboxHistoryId", &T::cashboxHistoryId)
    );
};

}  // namespace marvo
