/*
 * Models the answer to an order upload, from the outer envelope down to the verdict on single
 * orders. An answer holds data, data holds the orders, and an order holds its type, its errors and
 * the echoed items and payments. The same Fields tables serve reading and writing back, so a
 * changed key alters both what is understood and what is logged. Strict and lenient keys are
 * chosen so that only the parts that carry the verdict can make an answer unreadable.
 */
#pragma once

#include "core/network/json_record.h"

// The back office's verdict on an order upload. Read, and written back for the log.
namespace marvo::orders {

// There is no third value for an unrecognized text, unlike the payment service's enums. A missing
// verdict is expressed by the empty optional in the order record.
enum class CreateOfflineOrderType { success, fail };

// The data member is raw Json because its shape is not fixed by this record; code that looks into
// it has to check the kind of value first.
struct ValidateErrorDto {
    Json data;  // kept as received
    std::optional<qint64> errorCode;
    std::optional<QString> message;
    bool operator==(const ValidateErrorDto&) const = default;
};
// Quantities are Num and optional, so an item without a returned quantity stays distinct from one
// with a returned quantity of 0, also when two records are compared.
struct CreateOfflineOrderItemDto {
    std::optional<Num> measurementValue;
    std::optional<QString> productBarcode, productId, productName, productSku;
    std::optional<Num> returnedMeasurementValue;
    bool operator==(const CreateOfflineOrderItemDto&) const = default;
};
struct CompanyPaymentTypeDetailDto {
    std::optional<QString> name;
    bool operator==(const CompanyPaymentTypeDetailDto&) const = default;
};
// The payment type appears twice, as an id and as a nested object with a name. Either can be empty
// without the other, and nothing here checks that they agree.
struct CreateOfflineOrderPaymentDto {
    std::optional<QString> cardNumber, cardRrn, cardType;
    std::optional<CompanyPaymentTypeDetailDto> companyPaymentType;
    std::optional<QString> companyPaymentTypeId, documentNumber, id, operationId;
    std::optional<Num> paidAmount, returnedAmount;
    std::optional<QString> stan;
    bool operator==(const CreateOfflineOrderPaymentDto&) const = default;
};
// One uploaded order's result. Every member is optional, so a reader must allow for an order
// without an id or without a type, and should not take a missing error list as success by itself.
struct CreateOfflineOrderDto {
    std::optional<std::vector<ValidateErrorDto>> errors;  // the key is "Errors"
    std::optional<std::vector<CreateOfflineOrderItemDto>> items;
    std::optional<QString> message, orderId, orderNumber;
    std::optional<std::vector<CreateOfflineOrderPaymentDto>> orderPayments;
    std::optional<CreateOfflineOrderType> type;
    std::optional<bool> userHaveAuthRole;
    bool operator==(const CreateOfflineOrderDto&) const = default;
};
struct CreateOfflineOrdersDataDto {
    std::optional<std::vector<CreateOfflineOrderDto>> orders;
    bool operator==(const CreateOfflineOrdersDataDto&) const = default;
};
struct ErrorDto {
    std::optional<QString> code, message;
    bool operator==(const ErrorDto&) const = default;
};
// Three layers can carry a message: this envelope, its error object, and the single orders. The
// verdicts are reached through data and then orders, and both of those optionals need testing on
// the way.
struct CreateOfflineOrdersResponse {
    std::optional<QString> correlationId;
    std::optional<CreateOfflineOrdersDataDto> data;
    std::optional<ErrorDto> error;
    std::optional<QString> message, sessionId;
    std::optional<qint64> statusCode;
    bool operator==(const CreateOfflineOrdersResponse&) const = default;
};

// The answer as JSON text for the log, with the card number and the card's retrieval reference
// masked: the echoed payments carry them and a log file is no place for card data.
QString loggableText(const CreateOfflineOrdersResponse& response);

}  // namespace marvo::orders

namespace marvo {

template <>
struct EnumDescription<orders::CreateOfflineOrderType> {
    using E = orders::CreateOfflineOrderType;
    static constexpr auto name = "CreateOfflineOrderType";
    static constexpr auto values = std::array{std::pair{E::success, "success"}, std::pair{E::fail, "fail"}};
    // No rule flag is set, so the texts are matched as spelt: "Success" is not the same as
    // "success".
    static constexpr unsigned rules = noEnumRule;
};

// The upload's callers read the verdict ("type", "order_id", "Errors" and the errors' keys); the
// other keys are carried for the log only and are lenient, so an odd one cannot block delivery.
template <>
struct Fields<orders::ValidateErrorDto> {
    using R = orders::ValidateErrorDto;
    static constexpr auto name = "ValidateErrorDto";
    static constexpr auto fields =
        entries(field("data", &R::data), field("error_code", &R::errorCode), field("message", &R::message));
};
// None of these keys is marked lenient. The tolerance is declared one level up, on the "items" key
// of the order that holds the list.
template <>
struct Fields<orders::CreateOfflineOrderItemDto> {
    using R = orders::CreateOfflineOrderItemDto;
    static constexpr auto name = "CreateOfflineOrderItemDto";
    static constexpr auto fields = entries(
        field("measurement_value", &R::measurementValue), field("product_barcode", &R::productBarcode),
        field("product_id", &R::productId),               field("product_name", &R::productName),
        field("product_sku", &R::productSku), field("returned_measurement_value", &R::returnedMeasurementValue));
};
template <>
struct Fields<orders::CompanyPaymentTypeDetailDto> {
    using R = orders::CompanyPaymentTypeDetailDto;
    static constexpr auto name = "CompanyPaymentTypeDetailDto";
    static constexpr auto fields = entries(field("name", &R::name));
};
// This table names the card keys without any masking; that is the job of loggableText. A new key
// with card data added here has to be considered there too, since the echoed payments are part of
// the logged answer.
template <>
struct Fields<orders::CreateOfflineOrderPaymentDto> {
    using R = orders::CreateOfflineOrderPaymentDto;
    static constexpr auto name = "CreateOfflineOrderPaymentDto";
    static constexpr auto fields = entries(
        field("card_number", &R::cardNumber),
        field("card_rrn", &R::cardRrn),
        field("card_type", &R::cardType),
        field("company_payment_type", &R::companyPaymentType),
        field("company_payment_type_id", &R::companyPaymentTypeId),
        field("document_number", &R::documentNumber),
        field("id", &R::id),
        field("operation_id", &R::operationId),
        field("paid_amount", &R::paidAmount),
        field("returned_amount", &R::returnedAmount),
        field("stan", &R::stan)
    );
};
// "Errors" is the one key with a capital letter and has to stay so in order to match the answer.
// "items" and "order_payments" are lenient as wholes, so an oddly shaped echo does not cost the
// order its "type" and "order_id".
template <>
struct Fields<orders::CreateOfflineOrderDto> {
    using R = orders::CreateOfflineOrderDto;
    static constexpr auto name = "CreateOfflineOrderDto";
    static constexpr auto fields = entries(
        field("Errors", &R::errors),
        field("items", &R::items, lenient),
        field("message", &R::message, lenient),
        field("order_id", &R::orderId),
        field("order_number", &R::orderNumber, lenient),
        field("order_payments", &R::orderPayments, lenient),
        field("type", &R::type),
        field("user_have_auth_role", &R::userHaveAuthRole, lenient)
    );
};
template <>
struct Fields<orders::CreateOfflineOrdersDataDto> {
    using R = orders::CreateOfflineOrdersDataDto;
    static constexpr auto name = "CreateOfflineOrdersDataDto";
    static constexpr auto fields = entries(field("orders", &R::orders));
};
template <>
struct Fields<orders::ErrorDto> {
    using R = orders::ErrorDto;
    static constexpr auto name = "ErrorDto";
    static constexpr auto fields = entries(field("code", &R::code), field("message", &R::message));
};
// Only "data" is strict. If "error" arrived as a bare string instead of an object, it would be
// ignored and the verdicts under "data" would still be read.
template <>
struct Fields<orders::CreateOfflineOrdersResponse> {
    using R = orders::CreateOfflineOrdersResponse;
    static constexpr auto name = "CreateOfflineOrdersResponse";
    static constexpr auto fields = entries(
        field("correlation_id", &R::correlationId, lenient),
        field("data", &R::data),
        field("error", &R::error, lenient),
        field("message", &R::message, lenient),
        field("session_id", &R::sessionId, lenient),
        field("status_code", &R::statusCode, lenient)
    );
};

}  // namespace marvo
