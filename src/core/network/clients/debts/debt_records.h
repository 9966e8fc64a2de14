#pragma once

#include "core/network/clients/debts/client_debt_records.h"
#include "core/network/json_record.h"

// The debts client's requests, its two summary answers and the list of customers who owe money.
namespace marvo::debts {

struct UpdatedPaymentDto {
    std::optional<QString> id;
    std::optional<Num> amount;
    std::optional<QString> companyPaymentTypeId;
    bool operator==(const UpdatedPaymentDto&) const = default;
};
struct UpdatedTransactionDto {
    std::optional<QString> transactionId;
    std::vector<UpdatedPaymentDto> payments;
    bool operator==(const UpdatedTransactionDto&) const = default;
};
struct UpdateClientDebtRequest {
    std::optional<Num> amount;
    std::optional<QString> comment, customerId, repaymentDate;
    std::optional<std::vector<UpdatedTransactionDto>> transactions;
    bool operator==(const UpdateClientDebtRequest&) const = default;
};
struct DebtPaymentDto {
    std::optional<Num> amount;
    std::optional<QString> companyPaymentTypeId;
    bool operator==(const DebtPaymentDto&) const = default;
};
struct BulkPaymentDto {
    std::optional<Num> amount;
    std::optional<QString> companyPaymentTypeId;
    bool operator==(const BulkPaymentDto&) const = default;
};
struct PaymentForDebtRequest {
    std::optional<Num> amount;
    std::optional<QString> shopId;
    qint64 financesActive = 0;
    std::vector<DebtPaymentDto> payments;
    bool operator==(const PaymentForDebtRequest&) const = default;
};
struct BulkRepaymentRequest {
    std::optional<QString> customerId;
    std::vector<BulkPaymentDto> payments;
    bool operator==(const BulkRepaymentRequest&) const = default;
};
struct CustomerDebtStatusResponse {
    std::optional<qint64> totalUnpaidDebtsCount;
    std::optional<Num> totalActiveDebtAmount, lastDebtAmount;
    std::optional<QString> lastRepaymentDate;
    bool operator==(const CustomerDebtStatusResponse&) const = default;
};
struct RegisteredShopDto {
    std::optional<QString> id, name;
    bool operator==(const RegisteredShopDto&) const = default;
};
struct ChannelDto {
    std::optional<QString> id, companyId, name;
    bool operator==(const ChannelDto&) const = default;
};
struct CustomerWithDebtDto {
    std::optional<QString> id, externalId, companyId, firstName, lastName, middleName, language, dateOfBirth, gender;
    std::vector<QString> phoneNumbers;
    std::optional<QString> maritalStatus;
    std::optional<RegisteredShopDto> registeredShop;
    std::optional<QString> registeredShopName, lastPurchaseDate;
    std::optional<ChannelDto> channel;
    std::optional<bool> smsNotification, phoneNotification, socialNetworkNotification;
    std::optional<Num> purchaseAmount, debtAmount;
    std::optional<bool> emailNotification;
    std::vector<Json> groups;
    Json groupNames, tagNames;
    std::vector<Json> cards;
    std::optional<QString> createdAt, loyaltyProgramId, loyaltyProgramLevelId, lastUpdateDate;
    std::optional<Num> balance;
    std::optional<QString> companyName, chatId, firstPurchaseDate;
    Json sort;
    std::optional<QString> sourceId;
    std::optional<Num> deletedAt;
    Json addresses;
    std::optional<QString> countryName;
    bool operator==(const CustomerWithDebtDto&) const = default;
};
struct CustomersWithDebtsResponse {
    std::optional<Num> count;
    std::vector<CustomerWithDebtDto> customers;
    bool operator==(const CustomersWithDebtsResponse&) const = default;
};

}  // namespace marvo::debts

namespace marvo {

template <>
struct Fields<debts::UpdatedPaymentDto> {
    using R = debts::UpdatedPaymentDto;
    static constexpr auto name = "UpdatedPaymentDto";
    static constexpr auto fields = entries(field("id", &R::id), field("amount", &R::amount),
                                              field("company_payment_type_id", &R::companyPaymentTypeId));
};
template <>
struct Fields<debts::UpdatedTransactionDto> {
    using R = debts::UpdatedTransactionDto;
    static constexpr auto name = "UpdatedTransactionDto";
    static constexpr auto fields =
        entries(field("transaction_id", &R::transactionId), field("payments", &R::payments));
};
template <>
struct Fields<debts::UpdateClientDebtRequest> {
    using R = debts::UpdateClientDebtRequest;
    static constexpr auto name = "UpdateClientDebtRequest";
    static constexpr auto fields =
        entries(field("amount", &R::amount), field("comment", &R::comment), field("customer_id", &R::customerId),
                   field("repayment_date", &R::repaymentDate), field("transactions", &R::transactions));
};
template <>
struct Fields<debts::DebtPaymentDto> {
    using R = debts::DebtPaymentDto;
    static constexpr auto name = "DebtPaymentDto";
    static constexpr auto fields =
        entries(field("amount", &R::amount), field("company_payment_type_id", &R::companyPaymentTypeId));
};
template <>
struct Fields<debts::BulkPaymentDto> {
    using R = debts::BulkPaymentDto;
    static constexpr auto name = "BulkPaymentDto";
    static constexpr auto fields =
        entries(field("amount", &R::amount), field("company_payment_type_id", &R::companyPaymentTypeId));
};
template <>
struct Fields<debts::PaymentForDebtRequest> {
    using R = debts::PaymentForDebtRequest;
    static constexpr auto name = "PaymentForDebtRequest";
    static constexpr auto fields = entries(field("amount", &R::amount), field("shop_id", &R::shopId),
                                              field("finances_active", &R::financesActive),
                                              field("payments", &R::payments));
};
template <>
struct Fields<debts::BulkRepaymentRequest> {
    using R = debts::BulkRepaymentRequest;
    static constexpr auto name = "BulkRepaymentRequest";
    static constexpr auto fields = entries(field("customer_id", &R::customerId), field("payments", &R::payments));
};
template <>
struct Fields<debts::CustomerDebtStatusResponse> {
    using R = debts::CustomerDebtStatusResponse;
    static constexpr auto name = "CustomerDebtStatusResponse";
    static constexpr auto fields = entries(field("total_unpaid_debts_count", &R::totalUnpaidDebtsCount),
                                              field("total_active_debt_amount", &R::totalActiveDebtAmount),
                                              field("last_debt_amount", &R::lastDebtAmount),
                                              field("last_repayment_date", &R::lastRepaymentDate));
};
template <>
struct Fields<debts::RegisteredShopDto> {
    using R = debts::RegisteredShopDto;
    static constexpr auto name = "RegisteredShopDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};
template <>
struct Fields<debts::ChannelDto> {
    using R = debts::ChannelDto;
    static constexpr auto name = "ChannelDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("company_id", &R::companyId), field("name", &R::name));
};
// The customer picker reads "id", the names, "phone_numbers" and "debt_amount"; the other keys are
// carried only, so a wrongly typed one is logged and ignored instead of failing the page.
template <>
struct Fields<debts::CustomerWithDebtDto> {
    using R = debts::CustomerWithDebtDto;
    static constexpr auto name = "CustomerWithDebtDto";
    static constexpr unsigned L = lenient;
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("external_id", &R::externalId, L),
        field("company_id", &R::companyId, L),
        field("first_name", &R::firstName),
        field("last_name", &R::lastName),
        field("middle_name", &R::middleName, L),
        field("language", &R::language, L),
        field("date_of_birth", &R::dateOfBirth, L),
        field("gender", &R::gender, L),
        field("phone_numbers", &R::phoneNumbers),
        field("marital_status", &R::maritalStatus, L),
        field("registered_shop", &R::registeredShop, L),
        field("registered_shop_name", &R::registeredShopName, L),
        field("last_purchase_date", &R::lastPurchaseDate, L),
        field("channel", &R::channel, L),
        field("sms_notification", &R::smsNotification, L),
        field("phone_notification", &R::phoneNotification, L),
        field("social_network_notification", &R::socialNetworkNotification, L),
        field("purchase_amount", &R::purchaseAmount, L),
        field("debt_amount", &R::debtAmount),
        field("email_notification", &R::emailNotification, L),
        field("groups", &R::groups, L),
        field("group_names", &R::groupNames),
        field("tag_names", &R::tagNames),
        field("cards", &R::cards, L),
        field("created_at", &R::createdAt, L),
        field("loyalty_program_id", &R::loyaltyProgramId, L),
        field("loyalty_program_level_id", &R::loyaltyProgramLevelId, L),
        field("last_update_date", &R::lastUpdateDate, L),
        field("balance", &R::balance, L),
        field("company_name", &R::companyName, L),
        field("chat_id", &R::chatId, L),
        field("first_purchase_date", &R::firstPurchaseDate, L),
        field("sort", &R::sort),
        field("source_id", &R::sourceId, L),
        field("deleted_at", &R::deletedAt, L),
        field("addresses", &R::addresses),
        field("country_name", &R::countryName, L)
    );
};
template <>
struct Fields<debts::CustomersWithDebtsResponse> {
    using R = debts::CustomersWithDebtsResponse;
    static constexpr auto name = "CustomersWithDebtsResponse";
    static constexpr auto fields = entries(
        field("count", &R::count),
        check("last_week_count", JsonKind::number, lenient),
        check("not_returned_count", JsonKind::number, lenient),
        check("birthday_count", JsonKind::number, lenient),
        field("customers", &R::customers),
        check("pit_id", JsonKind::text, lenient)
    );
};

}  // namespace marvo
