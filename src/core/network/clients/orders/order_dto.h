/*
 * Holds an order as the back office describes it, as a tree: the order at the top, its detail with
 * customer, user, shop, items and payments below, and debts and receipt logs beside the detail.
 * Nearly everything is optional, so an incomplete order can still be represented, and readers must
 * test each level before going deeper. The tables serve both directions; marks such as omitNull
 * and readOnly affect only what is written. Item records come from the included header, which must
 * precede this code because the detail stores them by value in a vector.
 */
#pragma once

#include "core/network/clients/orders/order_item_dtos.h"
#include "core/network/json_record.h"

// The back office's description of a stored order: read from order searches, order cache chunks
// and the server's version of a rejected order change.
namespace marvo::orders {

// Carries its own id next to paymentTypeId. The payment that holds this object has a further
// companyPaymentTypeId, so take care which of the three ids a lookup needs.
struct CompanyPaymentTypeDto {
    std::optional<QString> id, name, paymentTypeId;
    bool operator==(const CompanyPaymentTypeDto&) const = default;
};
// The nested payment type may be missing while its id is present, so code that shows a name needs
// a fallback. giftCardId is a Num, unlike the other ids, which are text.
struct OrderPaymentsDto {
    std::optional<QString> id, companyPaymentTypeId;
    std::optional<CompanyPaymentTypeDto> companyPaymentType;
    std::optional<Num> paidAmount, returnedAmount, giftCardId;
    std::optional<bool> isCertificate, isVoucher;
    bool operator==(const OrderPaymentsDto&) const = default;
};
// The phone numbers are a plain vector, so a customer without the key and one with an empty list
// look the same after reading. The balance is optional, so an unknown balance stays distinct from
// 0.
struct OrderCustomerDto {
    std::optional<QString> name, firstName, lastName, customerType;
    std::vector<QString> phoneNumbers;
    std::optional<Num> balance;
    bool operator==(const OrderCustomerDto&) const = default;
};
// Full name and name parts are separate optionals that are not derived from one another; either
// form can be present without the other.
struct UserDto {
    std::optional<QString> id, name, firstName, lastName, phoneNumber;
    bool operator==(const UserDto&) const = default;
};
struct ShopDto {
    std::optional<QString> id, name;
    bool operator==(const ShopDto&) const = default;
};
// Has the same members as the user record except for the phone number. It is a type of its own, so
// a key added to one table does not reach the other.
struct CreatedByDto {
    std::optional<QString> id, name, firstName, lastName;
    bool operator==(const CreatedByDto&) const = default;
};
// Unlike the debt in an upload, this one has its creator as a member, and also records progress:
// amount and paidAmount are kept side by side, and the remainder is not stored. With an amount of
// 100 and a paidAmount of 30, a caller has to work out the 70 and decide what an empty paidAmount
// means.
struct DebtDto {
    std::optional<QString> id, orderId, orderNumber, externalId;
    std::optional<Num> amount;
    std::optional<QString> comment, repaymentDate;
    std::optional<CreatedByDto> createdBy;
    std::optional<QString> createdAt, status;
    std::optional<Num> paidAmount;
    std::optional<QString> updatedAt, createdAtTz, repaymentAtTz;
    bool operator==(const DebtDto&) const = default;
};
// The amount is a double and not an optional Num, so a missing amount cannot be told from a real 0
// afterwards: {} and {"amount": 0} give equal records. Equality compares the double exactly,
// without a tolerance.
struct OrderDebtPaymentDto {
    std::optional<QString> id;
    double amount = 0.0;  // absent or null read as 0, always written as a real
    bool operator==(const OrderDebtPaymentDto&) const = default;
};
// The members are all optional text, including the shift id, which the order detail holds as an
// integer. Comparing the two needs a conversion.
struct EposLogDto {
    std::optional<QString> id, sessionId, companyId, shopId, orderId, chequeId, terminalId, receiptSeq, shiftId,
        qrCode, fiscalSign, userId, createdAt, deletedAt, createdAtEpos;
    bool operator==(const EposLogDto&) const = default;
};
// The related customer, user and shop exist both as an id and as an optional object. The id can be
// there without the object, so the id is the one to test for whether a relation exists.
struct OrderDetailDto {
    std::optional<QString> id, orderId, customerId;
    std::optional<OrderCustomerDto> customer;
    std::optional<QString> userId;
    std::optional<UserDto> user;
    std::optional<QString> cashboxName, cashboxId, cashboxHistoryId, chequeId;
    // A whole number here, while cashboxHistoryId and the other ids around it are text.
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<ShopDto> shop;
    std::optional<Num> totalPrice, discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    // Separate totals by kind of line, kept as received; nothing here adds them up or compares
    // them with orderItems.
    std::optional<Num> totalProductsMeasurementValue, totalSetsMeasurementValue,
        totalServicesMeasurementValue, totalReturnedMeasurementValue, versionNumber;
    std::optional<QString> comment, createdAt;
    std::optional<std::vector<OrderItemsDto>> orderItems;
    std::optional<std::vector<OrderPaymentsDto>> orderPayments;
    std::optional<Num> withCashback, returnedCashback, loyaltyBalanceIncome, loyaltyBalanceOutcome,
        loyaltyPayment, notLoyaltyPayment, giftCardPayment;
    std::optional<bool> isAuthorized, hasCertificate, hasVoucher;
    // Being an optional vector, this keeps "no list given" apart from "an empty list", which the
    // customer's phone numbers do not.
    std::optional<std::vector<QString>> promoCodes;
    std::optional<bool> withoutCashback, userHasAuthRole;
    bool operator==(const OrderDetailDto&) const = default;
};
// Two debts can be attached, the order's own and that of its parent; they share one type, so only
// the member tells them apart. Local, UTC and display times are separate texts with no conversion
// between them, and an update to one leaves the others as they were.
struct OrderDto {
    std::optional<QString> id, parentId, companyId, orderNumber, orderStatus;
    std::optional<OrderDetailDto> orderDetail;
    std::optional<QString> orderType, createdAt, createdAtUtc, futureTime;
    std::optional<DebtDto> debt, parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<Num> webkassaLogQty, eposLogQty;
    std::optional<QString> finishedAt, displayFinishedAt, soldAt, soldAtUtc, updatedAt, displaySoldAt, parkStatus;
    std::optional<bool> exchangeDisabled;
    // Payments towards a debt are held at this level, not inside the debt record and not among the
    // detail's orderPayments, so a sum over one list does not cover the other.
    std::optional<std::vector<OrderDebtPaymentDto>> orderDebtPayments;
    std::optional<std::vector<EposLogDto>> eposLogs;
    bool operator==(const OrderDto&) const = default;
};

}  // namespace marvo::orders

namespace marvo {

template <>
struct Fields<orders::CompanyPaymentTypeDto> {
    using R = orders::CompanyPaymentTypeDto;
    static constexpr auto name = "CompanyPaymentTypeDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("name", &R::name), field("payment_type_id", &R::paymentTypeId));
};
// With omitNull, a payment whose nested type is empty is written without "company_payment_type",
// while its id key is unaffected.
template <>
struct Fields<orders::OrderPaymentsDto> {
    using R = orders::OrderPaymentsDto;
    static constexpr auto name = "OrderPaymentsDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("company_payment_type_id", &R::companyPaymentTypeId),
        field("company_payment_type", &R::companyPaymentType, omitNull),
        field("paid_amount", &R::paidAmount),
        field("returned_amount", &R::returnedAmount),
        field("gift_card_id", &R::giftCardId),
        field("is_certificate", &R::isCertificate),
        field("is_voucher", &R::isVoucher)
    );
};
// "phone_numbers" has no required mark, so a customer without it can be read and ends up with an
// empty list.
template <>
struct Fields<orders::OrderCustomerDto> {
    using R = orders::OrderCustomerDto;
    static constexpr auto name = "OrderCustomerDto";
    static constexpr auto fields = entries(
        field("name", &R::name),           field("first_name", &R::firstName),
        field("last_name", &R::lastName),  field("customer_type", &R::customerType),
        field("phone_numbers", &R::phoneNumbers), field("balance", &R::balance));
};
template <>
struct Fields<orders::UserDto> {
    using R = orders::UserDto;
    static constexpr auto name = "UserDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("name", &R::name), field("first_name", &R::firstName),
                   field("last_name", &R::lastName), field("phone_number", &R::phoneNumber));
};
template <>
struct Fields<orders::ShopDto> {
    using R = orders::ShopDto;
    static constexpr auto name = "ShopDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};
template <>
struct Fields<orders::CreatedByDto> {
    using R = orders::CreatedByDto;
    static constexpr auto name = "CreatedByDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name),
                                              field("first_name", &R::firstName), field("last_name", &R::lastName));
};
// Only "created_by" is marked omitNull. Its neighbours, such as "comment", are without the mark
// although they are optional too, so an empty one is not dropped in the same way.
template <>
struct Fields<orders::DebtDto> {
    using R = orders::DebtDto;
    static constexpr auto name = "DebtDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("order_id", &R::orderId),
        field("order_number", &R::orderNumber),
        field("external_id", &R::externalId),
        field("amount", &R::amount),
        field("comment", &R::comment),
        field("repayment_date", &R::repaymentDate),
        field("created_by", &R::createdBy, omitNull),
        field("created_at", &R::createdAt),
        field("status", &R::status),
        field("paid_amount", &R::paidAmount),
        field("updated_at", &R::updatedAt),
        field("created_at_tz", &R::createdAtTz),
        field("repayment_at_tz", &R::repaymentAtTz)
    );
};
// Neither key is marked required: a missing "amount" leaves the member at its initial 0.0.
template <>
struct Fields<orders::OrderDebtPaymentDto> {
    using R = orders::OrderDebtPaymentDto;
    static constexpr auto name = "OrderDebtPaymentDto";
    static constexpr auto fields = entries(field("id", &R::id), field("amount", &R::amount));
};
// The receipt keys follow the struct's member order, which makes it easy to check that a new
// member has its entry. As all members share one type, the compiler would not notice two of them
// swapped.
template <>
struct Fields<orders::EposLogDto> {
    using R = orders::EposLogDto;
    static constexpr auto name = "EposLogDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("session_id", &R::sessionId),
        field("company_id", &R::companyId),
        field("shop_id", &R::shopId),
        field("order_id", &R::orderId),
        field("cheque_id", &R::chequeId),
        field("terminal_id", &R::terminalId),
        field("receipt_seq", &R::receiptSeq),
        field("shift_id", &R::shiftId),
        field("qr_code", &R::qrCode),
        field("fiscal_sign", &R::fiscalSign),
        field("user_id", &R::userId),
        field("created_at", &R::createdAt),
        field("deleted_at", &R::deletedAt),
        field("created_at_epos", &R::createdAtEpos)
    );
};
// "cashbox_name" is readOnly: it is taken from an answer but left out when the record is written.
// A detail with a cashbox name that is written and read back therefore comes out with the name
// empty and no longer compares equal to the first. The nested objects and both lists are omitNull,
// so missing ones vanish from the output, and a list that is present but empty remains.
template <>
struct Fields<orders::OrderDetailDto> {
    using R = orders::OrderDetailDto;
    static constexpr auto name = "OrderDetailDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("order_id", &R::orderId),
        field("customer_id", &R::customerId),
        field("customer", &R::customer, omitNull),
        field("user_id", &R::userId),
        field("user", &R::user, omitNull),
        field("cashbox_name", &R::cashboxName, readOnly),
        field("cashbox_id", &R::cashboxId),
        field("cashbox_history_id", &R::cashboxHistoryId),
        field("cheque_id", &R::chequeId),
        field("shift_id", &R::shiftId),
        field("shop_id", &R::shopId),
        field("shop", &R::shop, omitNull),
        field("total_price", &R::totalPrice),
        field("discount_value", &R::discountValue),
        field("discount_unit", &R::discountUnit),
        field("has_discount", &R::hasDiscount),
        field("total_products_measurement_value", &R::totalProductsMeasurementValue),
        field("total_sets_measurement_value", &R::totalSetsMeasurementValue),
        field("total_services_measurement_value", &R::totalServicesMeasurementValue),
        field("total_returned_measurement_value", &R::totalReturnedMeasurementValue),
        field("version_number", &R::versionNumber),
        field("comment", &R::comment),
        field("created_at", &R::createdAt),
        field("order_items", &R::orderItems, omitNull),
        field("order_payments", &R::orderPayments, omitNull),
        field("with_cashback", &R::withCashback),
        field("returned_cashback", &R::returnedCashback),
        field("loyalty_balance_income", &R::loyaltyBalanceIncome),
        field("loyalty_balance_outcome", &R::loyaltyBalanceOutcome),
        field("loyalty_payment", &R::loyaltyPayment),
        field("not_loyalty_payment", &R::notLoyaltyPayment),
        field("gift_card_payment", &R::giftCardPayment),
        field("is_authorized", &R::isAuthorized),
        field("has_certificate", &R::hasCertificate),
        field("has_voucher", &R::hasVoucher),
        field("promo_codes", &R::promoCodes),
        field("without_cashback", &R::withoutCashback),
        field("user_has_auth_role", &R::userHasAuthRole)
    );
};
// None of these keys carries a mark, not even the nested "order_detail" and "debt". That differs
// from the detail's table, where empty nested objects are dropped on writing, so the same kind of
// empty optional is treated differently at the two levels.
template <>
struct Fields<orders::OrderDto> {
    using R = orders::OrderDto;
    static constexpr auto name = "OrderDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("parent_id", &R::parentId),
        field("company_id", &R::companyId),
        field("order_number", &R::orderNumber),
        field("order_status", &R::orderStatus),
        field("order_detail", &R::orderDetail),
        field("order_type", &R::orderType),
        field("created_at", &R::createdAt),
        field("created_at_utc", &R::createdAtUtc),
        field("future_time", &R::futureTime),
        field("debt", &R::debt),
        field("parent_order_debt", &R::parentOrderDebt),
        field("deleted", &R::deleted),
        field("webkassa_log_qty", &R::webkassaLogQty),
        field("epos_log_qty", &R::eposLogQty),
        field("finished_at", &R::finishedAt),
        field("display_finished_at", &R::displayFinishedAt),
        field("sold_at", &R::soldAt),
        field("sold_at_utc", &R::soldAtUtc),
        field("updated_at", &R::updatedAt),
        field("display_sold_at", &R::displaySoldAt),
        field("park_status", &R::parkStatus),
        field("exchange_disabled", &R::exchangeDisabled),
        field("order_debt_payments", &R::orderDebtPayments),
        field("epos_logs", &R::eposLogs)
    );
};

}  // namespace marvo
