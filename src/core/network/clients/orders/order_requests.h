/*
 * Describes the JSON bodies for editing an order and for prechecking one, as structs with a key
 * table for each. An edit nests its payments, and each payment its company payment type; a
 * precheck wraps payments and options in a params object. No entry carries a flag, so a nullopt
 * member still yields its key, with null as the value. Where a record uses a plain member instead
 * of an optional, the value cannot be left null.
 */
#pragma once

#include "core/network/json_record.h"

// The bodies of an order edit and an order precheck. Written only; every key always written.
namespace marvo::orders {

struct EditOrderCompanyPaymentTypeDto {
    std::optional<QString> name;
    bool operator==(const EditOrderCompanyPaymentTypeDto&) const = default;
};
struct EditOrderPaymentsDto {
    std::optional<QString> companyPaymentTypeId, id;
    // A default member value, so code that builds a payment need not touch it.
    bool isGiftCard = false;  // the server wants the key, always false
    std::optional<Num> paidAmount, returnedAmount;
    std::optional<QString> name;
    // Not optional: the nested object is present even when its name is nullopt, giving {"name":
    // null}.
    EditOrderCompanyPaymentTypeDto companyPaymentType;
    bool operator==(const EditOrderPaymentsDto&) const = default;
};
// sellers may be null, while orderPayments is a plain vector: with no payments it is an empty
// list, not null.
struct EditOrderRequest {
    std::optional<QString> cashboxId, comment, createdAt, customerId;
    std::optional<std::vector<QString>> sellers;
    std::vector<EditOrderPaymentsDto> orderPayments;
    std::optional<QString> userId;
    std::optional<Num> withCashback;
    std::optional<QString> lastUpdate;  // null when the operation forces the edit
    bool operator==(const EditOrderRequest&) const = default;
};

// All three members are plain, so a caller holding optional amounts must settle on a value before
// filling them in.
struct OrderPrecheckPaymentRequest {
    QString companyPaymentTypeId;  // an empty text when the payment type has no id
    Num paidAmount;
    Num returnedAmount;
    bool operator==(const OrderPrecheckPaymentRequest&) const = default;
};
struct OrderPrecheckParamsRequest {
    std::vector<OrderPrecheckPaymentRequest> payments;
    Num withCashback;
    // Three states each: nullopt leaves the choice unstated, which differs from an explicit false.
    std::optional<bool> skipOfd, withoutCashback;
    std::optional<QString> comment;
    bool operator==(const OrderPrecheckParamsRequest&) const = default;
};
// Exists only to give the body its outer level, {"params": {...}}.
struct OrderPrecheckRequest {
    OrderPrecheckParamsRequest params;
    bool operator==(const OrderPrecheckRequest&) const = default;
};

}  // namespace marvo::orders

namespace marvo {

template <>
struct Fields<orders::EditOrderCompanyPaymentTypeDto> {
    using R = orders::EditOrderCompanyPaymentTypeDto;
    static constexpr auto name = "EditOrderCompanyPaymentTypeDto";
    static constexpr auto fields = entries(field("name", &R::name));
};
template <>
struct Fields<orders::EditOrderPaymentsDto> {
    using R = orders::EditOrderPaymentsDto;
    static constexpr auto name = "EditOrderPaymentsDto";
    // isGiftCard is the one camelCase key among snake_case ones; changing it to match its
    // neighbours would send a different key.
    static constexpr auto fields = entries(
        field("company_payment_type_id", &R::companyPaymentTypeId),
        field("id", &R::id),
        field("isGiftCard", &R::isGiftCard),
        field("paid_amount", &R::paidAmount),
        field("returned_amount", &R::returnedAmount),
        field("name", &R::name),
        field("company_payment_type", &R::companyPaymentType)
    );
};
template <>
struct Fields<orders::EditOrderRequest> {
    using R = orders::EditOrderRequest;
    static constexpr auto name = "EditOrderRequest";
    // last_update must keep its entry without omitNull, because a forced edit is expressed by the
    // null itself and not by a missing key.
    static constexpr auto fields = entries(
        field("cashbox_id", &R::cashboxId),
        field("comment", &R::comment),
        field("created_at", &R::createdAt),
        field("customer_id", &R::customerId),
        field("sellers", &R::sellers),
        field("order_payments", &R::orderPayments),
        field("user_id", &R::userId),
        field("with_cashback", &R::withCashback),
        field("last_update", &R::lastUpdate)
    );
};
template <>
struct Fields<orders::OrderPrecheckPaymentRequest> {
    using R = orders::OrderPrecheckPaymentRequest;
    static constexpr auto name = "OrderPrecheckPaymentRequest";
    static constexpr auto fields =
        entries(field("company_payment_type_id", &R::companyPaymentTypeId), field("paid_amount", &R::paidAmount),
                   field("returned_amount", &R::returnedAmount));
};
template <>
struct Fields<orders::OrderPrecheckParamsRequest> {
    using R = orders::OrderPrecheckParamsRequest;
    static constexpr auto name = "OrderPrecheckParamsRequest";
    static constexpr auto fields = entries(
        field("payments", &R::payments), field("with_cashback", &R::withCashback), field("skip_ofd", &R::skipOfd),
        field("without_cashback", &R::withoutCashback), field("comment", &R::comment));
};
template <>
struct Fields<orders::OrderPrecheckRequest> {
    using R = orders::OrderPrecheckRequest;
    static constexpr auto name = "OrderPrecheckRequest";
    static constexpr auto fields = entries(field("params", &R::params));
};

}  // namespace marvo
