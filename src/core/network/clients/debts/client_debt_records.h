#pragma once

#include "core/network/json_record.h"

// Customer debts as the back office sends them. Every record is read and can be written back;
// writing never leaves a key out.
namespace marvo::debts {

struct CreatedByDto {
    std::optional<QString> id, name, firstName, lastName;
    bool operator==(const CreatedByDto&) const = default;
};
struct CustomerDto {
    std::optional<QString> id, name, firstName, lastName;
    bool operator==(const CustomerDto&) const = default;
};
struct CustomerDetailDto {
    std::optional<QString> id, name, customerType, firstName, lastName;
    std::optional<std::vector<QString>> phoneNumbers;  // stays null when absent
    bool operator==(const CustomerDetailDto&) const = default;
};
struct ClientDebtShopDto {
    std::optional<QString> id, name;
    bool operator==(const ClientDebtShopDto&) const = default;
};
struct ClientDebtPaymentTypeDto {
    std::optional<QString> id, name, paymentTypeId;
    bool operator==(const ClientDebtPaymentTypeDto&) const = default;
};
struct ClientDebtPaymentDto {
    std::optional<QString> id;
    std::optional<Num> amount;
    std::optional<ClientDebtPaymentTypeDto> paymentType;
    bool operator==(const ClientDebtPaymentDto&) const = default;
};
struct ClientDebtTransactionDto {
    std::optional<QString> id, externalId, debtId, comment;
    std::optional<ClientDebtShopDto> shop;
    std::optional<CreatedByDto> createdBy;
    std::optional<QString> createdAt;
    std::vector<ClientDebtPaymentDto> payments;
    std::optional<Num> amount;
    std::optional<CustomerDetailDto> customer;
    std::optional<QString> sourceType, sourceId, cashboxId;
    bool operator==(const ClientDebtTransactionDto&) const = default;
};
struct ClientDebtItemDto {
    std::optional<QString> id, orderId, orderNumber, externalId;
    std::optional<Num> amount;
    std::optional<QString> comment, repaymentDate;
    std::optional<CreatedByDto> createdBy;
    std::optional<QString> createdAt, status;
    std::optional<CustomerDto> customer;
    std::optional<Num> paidAmount;
    std::optional<ClientDebtShopDto> shop;
    std::optional<QString> updatedAt, deletedAt;
    std::vector<QString> payments;
    std::optional<QString> createdAtTz, repaymentAtTz;
    std::vector<QString> contactPhones;
    std::vector<ClientDebtTransactionDto> transactions;
    bool operator==(const ClientDebtItemDto&) const = default;
};
struct ClientDebtsResponse {
    std::vector<ClientDebtItemDto> data;
    std::optional<qint64> count;
    bool operator==(const ClientDebtsResponse&) const = default;
};

}  // namespace marvo::debts

namespace marvo {

template <>
struct Fields<debts::CreatedByDto> {
    using R = debts::CreatedByDto;
    static constexpr auto name = "CreatedByDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name),
                                              field("first_name", &R::firstName), field("last_name", &R::lastName));
};
template <>
struct Fields<debts::CustomerDto> {
    using R = debts::CustomerDto;
    static constexpr auto name = "CustomerDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name),
                                              field("first_name", &R::firstName), field("last_name", &R::lastName));
};
template <>
struct Fields<debts::CustomerDetailDto> {
    using R = debts::CustomerDetailDto;
    static constexpr auto name = "CustomerDetailDto";
    static constexpr auto fields =
        entries(field("id", &R::id),         field("name", &R::name), field("customer_type", &R::customerType),
                   field("first_name", &R::firstName), field("last_name", &R::lastName),
                   field("phone_numbers", &R::phoneNumbers));
};
template <>
struct Fields<debts::ClientDebtShopDto> {
    using R = debts::ClientDebtShopDto;
    static constexpr auto name = "ClientDebtShopDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};
template <>
struct Fields<debts::ClientDebtPaymentTypeDto> {
    using R = debts::ClientDebtPaymentTypeDto;
    static constexpr auto name = "ClientDebtPaymentTypeDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("name", &R::name), field("payment_type_id", &R::paymentTypeId));
};
template <>
struct Fields<debts::ClientDebtPaymentDto> {
    using R = debts::ClientDebtPaymentDto;
    static constexpr auto name = "ClientDebtPaymentDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("amount", &R::amount), field("payment_type", &R::paymentType));
};
template <>
struct Fields<debts::ClientDebtTransactionDto> {
    using R = debts::ClientDebtTransactionDto;
    static constexpr auto name = "ClientDebtTransactionDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("external_id", &R::externalId),
        field("debt_id", &R::debtId),
        field("comment", &R::comment),
        field("shop", &R::shop),
        field("created_by", &R::createdBy),
        field("created_at", &R::createdAt),
        field("payments", &R::payments),
        field("amount", &R::amount),
        field("customer", &R::customer),
        field("source_type", &R::sourceType),
        field("source_id", &R::sourceId),
        field("cashbox_id", &R::cashboxId)
    );
};
template <>
struct Fields<debts::ClientDebtItemDto> {
    using R = debts::ClientDebtItemDto;
    static constexpr auto name = "ClientDebtItemDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("order_id", &R::orderId),
        field("order_number", &R::orderNumber),
        field("external_id", &R::externalId),
        field("amount", &R::amount),
        field("comment", &R::comment),
        field("repayment_date", &R::repaymentDate),
        field("created_by", &R::createdBy),
        field("created_at", &R::createdAt),
        field("status", &R::status),
        field("customer", &R::customer),
        field("paid_amount", &R::paidAmount),
        field("shop", &R::shop),
        field("updated_at", &R::updatedAt),
        field("deleted_at", &R::deletedAt),
        field("payments", &R::payments),
        field("created_at_tz", &R::createdAtTz),
        field("repayment_at_tz", &R::repaymentAtTz),
        field("contact_phones", &R::contactPhones),
        field("transactions", &R::transactions)
    );
};
template <>
struct Fields<debts::ClientDebtsResponse> {
    using R = debts::ClientDebtsResponse;
    static constexpr auto name = "ClientDebtsResponse";
    static constexpr auto fields = entries(field("data", &R::data), field("count", &R::count));
};

}  // namespace marvo
