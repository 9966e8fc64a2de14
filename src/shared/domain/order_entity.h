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

struct OrderEntity;

struct OrderCustomerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> customerType;
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<double> balance;
};
template <>
struct EntityOf<OrderCustomerEntity> {
    using T = OrderCustomerEntity;
    static constexpr auto name = "OrderCustomerEntity";
    static constexpr auto fields = std::tuple{
        entityField("name", &T::name),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
        entityField("customerType", &T::customerType),
        entityField("phoneNumbers", &T::phoneNumbers),
        entityField("balance", &T::balance),
    };
};

struct OrderPaymentEntity {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    CompanyPaymentTypeEntity companyPaymentType;
    std::optional<Num> paidAmount;
    std::optional<Num> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
};
template <>
struct EntityOf<OrderPaymentEntity> {
    using T = OrderPaymentEntity;
    static constexpr auto name = "OrderPaymentEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("companyPaymentTypeId", &T::companyPaymentTypeId),
        entityField("companyPaymentType", &T::companyPaymentType),
        entityField("paidAmount", &T::paidAmount),
        entityField("returnedAmount", &T::returnedAmount),
        entityField("giftCardId", &T::giftCardId),
        entityField("isCertificate", &T::isCertificate),
        entityField("isVoucher", &T::isVoucher),
    };
};

// The user who created a debt.
struct CreatedByEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};
template <>
struct EntityOf<CreatedByEntity> {
    using T = CreatedByEntity;
    static constexpr auto name = "CreatedByEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
    };
};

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
struct EntityOf<DebtEntity> {
    using T = DebtEntity;
    static constexpr auto name = "DebtEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("orderId", &T::orderId),
        entityField("orderNumber", &T::orderNumber),
        entityField("externalId", &T::externalId),
        entityField("amount", &T::amount),
        entityField("comment", &T::comment),
        entityField("repaymentDate", &T::repaymentDate),
        entityField("createdBy", &T::createdBy),
        entityField("createdAt", &T::createdAt),
        entityField("status", &T::status),
        entityField("paidAmount", &T::paidAmount),
        entityField("updatedAt", &T::updatedAt),
        entityField("createdAtTz", &T::createdAtTz),
        entityField("repaymentAtTz", &T::repaymentAtTz),
    };
};

// One payment made against an order's debt.
struct DebtPayment {
    std::optional<QString> id;
    std::optional<double> amount;
};
template <>
struct EntityOf<DebtPayment> {
    static constexpr auto name = "DebtPayment";
    static constexpr auto fields = std::tuple{entityField("id", &DebtPayment::id), entityField("amount", &DebtPayment::amount)};
};

// The fiscal receipt of an order.
struct EposInfoEntity {
    std::optional<QString> qrCodeUrl;
    std::optional<QString> fiscalSign;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
};
template <>
struct EntityOf<EposInfoEntity> {
    using T = EposInfoEntity;
    static constexpr auto name = "EposInfoEntity";
    static constexpr bool braces = true;
    static constexpr auto fields = std::tuple{
        entityField("qrCodeUrl", &T::qrCodeUrl),
        entityField("fiscalSign", &T::fiscalSign),
        entityField("terminalId", &T::terminalId),
        entityField("receiptSeq", &T::receiptSeq),
        entityField("dateTime", &T::dateTime),
    };
};

// Server checks to skip when a rejected order is sent again.
struct SkipFieldsEntity {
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
struct EntityOf<SkipFieldsEntity> {
    using T = SkipFieldsEntity;
    static constexpr auto name = "SkipFieldsEntity";
    static constexpr bool braces = true;
    static constexpr auto fields = std::tuple{
        entityField("measurementValue", &T::measurementValue),
        entityField("price", &T::price),
        entityField("archive", &T::archive),
        entityField("sellerAccessToShop", &T::sellerAccessToShop),
        entityField("deletedUser", &T::deletedUser),
        entityField("deletedCustomer", &T::deletedCustomer),
        entityField("deletedCompanyPaymentType", &T::deletedCompanyPaymentType),
        entityField("finishedDraft", &T::finishedDraft),
    };
};

// One synchronisation error of an order. `webOrder` is the server's version of the order when
// the server says it changed the order.
struct ErrorEntity {
    JsonValue data;
    std::optional<QString> message;
    Box<OrderEntity> webOrder;
};
template <>
struct EntityOf<ErrorEntity> {
    using T = ErrorEntity;
    static constexpr auto name = "ErrorEntity";
    static constexpr auto fields = std::tuple{
        entityField("data", &T::data),
        entityField("message", &T::message),
        entityField("webOrder", &T::webOrder),
    };
};

struct OrderDetailEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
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
template <>
struct EntityOf<OrderDetailEntity> {
    using T = OrderDetailEntity;
    static constexpr auto name = "OrderDetailEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("orderId", &T::orderId),
        entityField("customerId", &T::customerId),
        entityField("customer", &T::customer),
        entityField("userId", &T::userId),
        entityField("user", &T::user),
        entityField("cashboxId", &T::cashboxId),
        entityField("cashboxName", &T::cashboxName),
        entityField("cashboxHistoryId", &T::cashboxHistoryId),
        entityField("chequeId", &T::chequeId),
        entityField("shopId", &T::shopId),
        entityField("shiftId", &T::shiftId),
        entityField("shop", &T::shop),
        entityField("totalPrice", &T::totalPrice),
        entityField("discountValue", &T::discountValue),
        entityField("discountUnit", &T::discountUnit),
        entityField("hasDiscount", &T::hasDiscount),
        entityField("totalProductsMeasurementValue", &T::totalProductsMeasurementValue),
        entityField("totalSetsMeasurementValue", &T::totalSetsMeasurementValue),
        entityField("totalServicesMeasurementValue", &T::totalServicesMeasurementValue),
        entityField("totalReturnedMeasurementValue", &T::totalReturnedMeasurementValue),
        entityField("versionNumber", &T::versionNumber),
        entityField("comment", &T::comment),
        entityField("createdAt", &T::createdAt),
        entityField("orderItems", &T::orderItems),
        entityField("orderPayments", &T::orderPayments),
        entityField("promoCodes", &T::promoCodes),
        entityField("withCashback", &T::withCashback),
        entityField("returnedCashback", &T::returnedCashback),
        entityField("loyaltyBalanceIncome", &T::loyaltyBalanceIncome),
        entityField("loyaltyBalanceOutcome", &T::loyaltyBalanceOutcome),
        entityField("loyaltyPayment", &T::loyaltyPayment),
        entityField("notLoyaltyPayment", &T::notLoyaltyPayment),
        entityField("giftCardPayment", &T::giftCardPayment),
        entityField("isAuthorized", &T::isAuthorized),
        entityField("hasCertificate", &T::hasCertificate),
        entityField("hasVoucher", &T::hasVoucher),
        entityField("withoutCashback", &T::withoutCashback),
        entityField("userHasAuthRole", &T::userHasAuthRole),
    };
};

// A sale, return or exchange as screens, controllers and repositories exchange it.
// Changing a field is "copy, then assign".
struct OrderEntity {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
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
    bool createdOffline = false;
    qint64 localRevision = 0;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    std::optional<std::vector<ErrorEntity>> errors;
    std::optional<SkipFieldsEntity> skipFields;
    std::optional<std::vector<DebtPayment>> debtPayments;
    std::optional<EposInfoEntity> eposInfo;
};
template <>
struct EntityOf<OrderEntity> {
    using T = OrderEntity;
    static constexpr auto name = "OrderEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("parentId", &T::parentId),
        entityField("companyId", &T::companyId),
        entityField("orderNumber", &T::orderNumber),
        entityField("orderStatus", &T::orderStatus),
        entityField("orderDetail", &T::orderDetail),
        entityField("orderType", &T::orderType),
        entityField("createdAt", &T::createdAt),
        entityField("createdAtUtc", &T::createdAtUtc),
        entityField("futureTime", &T::futureTime),
        entityField("debt", &T::debt),
        entityField("parentOrderDebt", &T::parentOrderDebt),
        entityField("deleted", &T::deleted),
        entityField("webkassaLogQty", &T::webkassaLogQty),
        entityField("eposLogQty", &T::eposLogQty),
        entityField("finishedAt", &T::finishedAt),
        entityField("displayFinishedAt", &T::displayFinishedAt),
        entityField("soldAt", &T::soldAt),
        entityField("soldAtUtc", &T::soldAtUtc),
        entityField("displaySoldAt", &T::displaySoldAt),
        entityField("parkStatus", &T::parkStatus),
        entityField("exchangeDisabled", &T::exchangeDisabled),
        entityField("isPaid", &T::isPaid),
        entityField("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        entityField("createdOffline", &T::createdOffline),
        entityField("localRevision", &T::localRevision),
        entityField("errorType", &T::errorType),
        entityField("forceEdit", &T::forceEdit),
        entityField("errors", &T::errors),
        entityField("skipFields", &T::skipFields),
        entityField("debtPayments", &T::debtPayments),
        entityField("eposInfo", &T::eposInfo),
    };
};

// One page of orders of a local query.
struct OrdersResponseEntity {
    qint64 count = 0;
    std::vector<OrderEntity> orders;
};
template <>
struct EntityOf<OrdersResponseEntity> {
    static constexpr auto name = "OrdersResponseEntity";
    static constexpr auto fields = std::tuple{
        entityField("count", &OrdersResponseEntity::count),
        entityField("orders", &OrdersResponseEntity::orders),
    };
};

// A cash shift that the server reported closed while orders of this device were still booked on it.
struct ClosedHistoryData {
    std::optional<QString> shopId;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
};
template <>
struct EntityOf<ClosedHistoryData> {
    using T = ClosedHistoryData;
    static constexpr auto name = "ClosedHistoryData";
    static constexpr auto fields = std::tuple{
        entityField("shopId", &T::shopId),
        entityField("cashboxId", &T::cashboxId),
        entityField("cashboxHistoryId", &T::cashboxHistoryId),
    };
};

}  // namespace marvo
