/*
 * Defines the cashbox requests and answers as plain structs and, below them, the tables that tie
 * JSON keys to members. The structs sit in marvo::cashbox, while the Fields specializations sit in
 * marvo, the namespace of the primary template, as C++ requires. Keeping a further value therefore
 * takes two edits: a member in the struct and an entry in its table. In the answer types the
 * members are optional, so an absent value stays distinct from 0, false or an empty text.
 */
#pragma once

#include "core/network/json_record.h"

namespace marvo::cashbox {

struct PaymentTypeDto {
    std::optional<QString> id, name;
    // Compares member by member: two empty optionals are equal, while an empty one differs from
    // one that holds an empty text.
    bool operator==(const PaymentTypeDto&) const = default;
};
struct EditOrderCompanyPaymentTypeDto {
    std::optional<QString> id, companyId;
    std::optional<PaymentTypeDto> paymentType;
    std::optional<QString> token, name;
    std::optional<bool> isEditable, dontShowInMakePayment, dontShowInSettings, isCashPaymentType;
    bool operator==(const EditOrderCompanyPaymentTypeDto&) const = default;
};
// The id here, the one inside companyPaymentType and the one inside its paymentType are three
// separate values; do not use one in place of another.
struct PaymentTypesDto {
    std::optional<QString> id;
    std::optional<EditOrderCompanyPaymentTypeDto> companyPaymentType;
    std::optional<bool> isActive;
    bool operator==(const PaymentTypesDto&) const = default;
};
struct CashBoxDto {
    std::optional<QString> id, companyId, shopId, name, chequeId;
    std::optional<Num> ePos;
    // An absent list and an empty list are different states and compare unequal, so test the
    // optional before reading the vector.
    std::optional<std::vector<PaymentTypesDto>> paymentTypes;
    std::optional<bool> localPaymentTypes;
    bool operator==(const CashBoxDto&) const = default;
};
struct CashBoxesResponse {
    std::optional<std::vector<CashBoxDto>> cashBoxes;
    bool operator==(const CashBoxesResponse&) const = default;
};
struct BalancesDto {
    std::optional<QString> currencyId, currencyName;
    std::optional<Num> cashAmount, cashlessAmount, frozenAmount, frozenCashAmount, frozenCashlessAmount;
    bool operator==(const BalancesDto&) const = default;
};
struct HistoryDto {
    std::optional<QString> id, cashboxId, companyId, userId, actionType, comment, createdAt;
    // Holds a list of balances, so its elements differ from those of CashboxActionRequest::amount,
    // which are AmountDto.
    std::optional<std::vector<BalancesDto>> amount;
    bool operator==(const HistoryDto&) const = default;
};
struct CashboxStatusDto {
    std::optional<std::vector<BalancesDto>> balances;
    std::optional<HistoryDto> history;
    bool operator==(const CashboxStatusDto&) const = default;
};
struct HistoryDeviceDto {
    std::optional<QString> id;
    std::optional<bool> isClosable;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    bool operator==(const HistoryDeviceDto&) const = default;
};
// This struct and CashboxActionRequest declare no operator==, so unlike the answer structs they
// cannot be compared with ==.
struct AmountDto {
    std::optional<QString> type;
    std::optional<Num> amount;
    std::optional<QString> currencyId;
};
struct CashboxActionRequest {
    std::optional<QString> actionType;
    // Not optional, unlike its neighbours: with nothing to send it is an empty list, not an absent
    // one.
    std::vector<AmountDto> amount;
    std::optional<QString> cashboxId, comment, companyId, userId;
};

}  // namespace marvo::cashbox

namespace marvo {

// A specialization must be declared before anything instantiates Fields for its type, or the
// program is ill-formed. Keys are bound through member pointers, so reordering the struct's
// members leaves the mapping unchanged.
template <>
struct Fields<cashbox::PaymentTypeDto> {
    using R = cashbox::PaymentTypeDto;
    // A literal of its own, not derived from the type: renaming the struct does not change it.
    static constexpr auto name = "PaymentTypeDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};
template <>
struct Fields<cashbox::EditOrderCompanyPaymentTypeDto> {
    using R = cashbox::EditOrderCompanyPaymentTypeDto;
    static constexpr auto name = "EditOrderCompanyPaymentTypeDto";
    // The nested object payment_type is the one entry here with omitNull; the plain values go
    // without it.
    static constexpr auto fields = entries(
        field("id", &R::id), field("company_id", &R::companyId), field("payment_type", &R::paymentType, omitNull),
        field("token", &R::token), field("name", &R::name), field("is_editable", &R::isEditable),
        field("dont_show_in_make_payment", &R::dontShowInMakePayment),
        field("dont_show_in_settings", &R::dontShowInSettings), field("is_cash_payment_type", &R::isCashPaymentType));
};
template <>
struct Fields<cashbox::PaymentTypesDto> {
    using R = cashbox::PaymentTypesDto;
    static constexpr auto name = "PaymentTypesDto";
    static constexpr auto fields = entries(field("id", &R::id),
                                              field("company_payment_type", &R::companyPaymentType, omitNull),
                                              field("is_active", &R::isActive));
};
template <>
struct Fields<cashbox::CashBoxDto> {
    using R = cashbox::CashBoxDto;
    static constexpr auto name = "CashBoxDto";
    static constexpr auto fields = entries(
        field("id", &R::id), field("company_id", &R::companyId), field("shop_id", &R::shopId),
        field("name", &R::name), field("cheque_id", &R::chequeId), field("e_pos", &R::ePos),
        field("payment_types", &R::paymentTypes, omitNull), field("local_payment_types", &R::localPaymentTypes));
};
template <>
struct Fields<cashbox::CashBoxesResponse> {
    static constexpr auto name = "CashBoxesResponse";
    // "count" is given an expected kind but no member, so the struct has no place for it. An
    // answer with a count of 3 and three boxes leaves just the three boxes, and their number comes
    // from the vector.
    static constexpr auto fields =
        entries(field("cash_boxes", &cashbox::CashBoxesResponse::cashBoxes), check("count", JsonKind::number));
};
template <>
struct Fields<cashbox::BalancesDto> {
    using R = cashbox::BalancesDto;
    static constexpr auto name = "BalancesDto";
    // The frozen amounts are three independent keys; nothing here derives frozenAmount from its
    // cash and cashless counterparts.
    static constexpr auto fields = entries(
        field("currency_id", &R::currencyId), field("currency_name", &R::currencyName),
        field("cash_amount", &R::cashAmount), field("cashless_amount", &R::cashlessAmount),
        field("frozen_amount", &R::frozenAmount), field("frozen_cash_amount", &R::frozenCashAmount),
        field("frozen_cashless_amount", &R::frozenCashlessAmount));
};
template <>
struct Fields<cashbox::HistoryDto> {
    using R = cashbox::HistoryDto;
    static constexpr auto name = "HistoryDto";
    static constexpr auto fields = entries(
        field("id", &R::id), field("cashbox_id", &R::cashboxId), field("company_id", &R::companyId),
        field("user_id", &R::userId), field("action_type", &R::actionType), field("comment", &R::comment),
        field("created_at", &R::createdAt), field("amount", &R::amount, readOnly));
};
template <>
struct Fields<cashbox::CashboxStatusDto> {
    using R = cashbox::CashboxStatusDto;
    static constexpr auto name = "CashboxStatusDto";
    static constexpr auto fields =
        entries(field("balances", &R::balances, omitNull), field("history", &R::history, omitNull));
};
template <>
struct Fields<cashbox::HistoryDeviceDto> {
    using R = cashbox::HistoryDeviceDto;
    static constexpr auto name = "HistoryDeviceDto";
    // Four keys are kept and three are only checked: skip_closable_validation, created_at and
    // updated_at have no member to land in.
    static constexpr auto fields = entries(
        field("id", &R::id), field("is_closable", &R::isClosable),
        check("skip_closable_validation", JsonKind::boolean), field("device_id", &R::deviceId),
        field("device_name", &R::deviceName), check("created_at", JsonKind::text), check("updated_at", JsonKind::text));
};
template <>
struct Fields<cashbox::AmountDto> {
    using R = cashbox::AmountDto;
    static constexpr auto name = "AmountDto";
    static constexpr auto fields =
        entries(field("type", &R::type), field("amount", &R::amount), field("currency_id", &R::currencyId));
};
template <>
struct Fields<cashbox::CashboxActionRequest> {
    using R = cashbox::CashboxActionRequest;
    static constexpr auto name = "CashboxActionRequest";
    // The elements of "amount" use the AmountDto table above, so an action with one amount carries
    // a list of one object with type, amount and currency_id.
    static constexpr auto fields = entries(
        field("action_type", &R::actionType), field("amount", &R::amount), field("cashbox_id", &R::cashboxId),
        field("comment", &R::comment), field("company_id", &R::companyId), field("user_id", &R::userId));
};

}  // namespace marvo
