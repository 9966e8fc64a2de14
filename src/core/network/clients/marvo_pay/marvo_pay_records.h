/*
 * Describes the JSON bodies of the payment service as plain structs, then maps them to their keys.
 * The structs hold the values, while the Fields and EnumDescription specializations below tell the
 * shared JSON code which key or text belongs to which member. The specializations stand in
 * namespace marvo because a template cannot be specialized from inside the nested marvo_pay
 * namespace. A new member therefore needs two edits, one in the struct and one in its table;
 * without the second it compiles but is not mapped to any key.
 */
#pragma once

#include "core/network/json_record.h"

// The QR payment service's records: invoices, wallet-code payments and per-shop onboarding.
namespace marvo::marvo_pay {

// The optionals let a request state that a value is not given, which differs from zero or false:
// an empty amount does not compare equal to an amount of 0. The flag at the end is a plain bool,
// so a request that leaves it alone goes out with true.
struct MarvoPayInvoiceRequest {
    std::optional<QString> orderId, shopId;
    std::optional<Num> amount;
    std::optional<bool> withOfd;
    bool skipOrderExistance = true;  // the key is spelt "existance"
    bool operator==(const MarvoPayInvoiceRequest&) const = default;
};
// Both members are plain strings because their keys are marked required in the table. The whole
// object is optional in the response that holds it, so the requirement matters only when "data" is
// there.
struct MarvoPayInvoiceDataResponse {
    QString checkoutUrl;
    QString uuid;
    bool operator==(const MarvoPayInvoiceDataResponse&) const = default;
};
struct MarvoPayInvoiceErrorResponse {
    std::optional<QString> code, message;
    bool operator==(const MarvoPayInvoiceErrorResponse&) const = default;
};
// Nothing in this type makes error and data exclude each other, and both can be empty. A caller
// has to test data before using the checkout address, even after a call that completed.
struct MarvoPayInvoiceResponse {
    std::optional<qint64> statusCode;
    std::optional<MarvoPayInvoiceErrorResponse> error;
    std::optional<MarvoPayInvoiceDataResponse> data;
    std::optional<QString> correlationId, topic;
    bool operator==(const MarvoPayInvoiceResponse&) const = default;
};
// All keys of this answer are marked required, so the members are not optional. The initial 0 and
// false only give a default-made object definite values; they do not stand for a missing key. The
// status stays as received text, with no enum to limit it.
struct MarvoPayInvoiceStatusResponse {
    QString uuid, orderId, status, checkoutUrl, receiptUrl, ps;
    qint64 amountCoins = 0;
    bool withOfd = false;
    bool operator==(const MarvoPayInvoiceStatusResponse&) const = default;
};
struct MarvoPayScanPayRequest {
    std::optional<QString> invoiceId, code;
    bool operator==(const MarvoPayScanPayRequest&) const = default;
};
// An empty optional and the value unknown are different outcomes in the answer below: the first
// means that no status was set, the second that a status was read as unknown.
enum class MarvoPayScanStatus { success, failed, unknown };
struct MarvoPayScanPayResponse {
    std::optional<MarvoPayScanStatus> status;
    std::optional<QString> ps, receiptUrl;
    bool operator==(const MarvoPayScanPayResponse&) const = default;
};
enum class MarvoPayShopStatusDto { active, inactive, unknown };
struct MarvoPayShopResponse {
    std::optional<QString> shopId;
    std::optional<MarvoPayShopStatusDto> status;
    std::optional<QString> multicardStoreId, paymegoCashboxId, paymegoSecret, defaultIkpu, defaultPackageCode;
    std::optional<bool> fiscalAsSingleItemEnabled;
    bool operator==(const MarvoPayShopResponse&) const = default;
};
// The optional around the vector keeps a missing list apart from an empty one, so test it before
// iterating.
struct MarvoPayShopsResponse {
    std::optional<std::vector<MarvoPayShopResponse>> shops;
    bool operator==(const MarvoPayShopsResponse&) const = default;
};
// The status is text here, whereas the shop record that is read uses an enum. Copying a shop from
// an answer into a request therefore needs a conversion.
struct MarvoPayOnboardingShopRequest {
    std::optional<QString> shopId, status;
    std::optional<QString> multicardStoreId, paymegoCashboxId, paymegoSecret, defaultIkpu, defaultPackageCode;
    bool operator==(const MarvoPayOnboardingShopRequest&) const = default;
};
struct MarvoPayOnboardingRequest {
    std::vector<MarvoPayOnboardingShopRequest> shops;
    bool operator==(const MarvoPayOnboardingRequest&) const = default;
};

}  // namespace marvo::marvo_pay

namespace marvo {

template <>
struct EnumDescription<marvo_pay::MarvoPayScanStatus> {
    using E = marvo_pay::MarvoPayScanStatus;
    static constexpr auto name = "MarvoPayScanStatus";
    // The deduced pairs hold the text as const char*, so literals of different lengths still give
    // one element type, which std::array needs to deduce its own.
    static constexpr auto values = std::array{std::pair{E::success, "success"}, std::pair{E::failed, "failed"},
                                              std::pair{E::unknown, "unknown"}};
    static constexpr E unknown = E::unknown;
    // With ignoreCase, "SUCCESS" is read like "success". The two flags are combined with a bitwise
    // or, so each can be changed without touching the other.
    static constexpr unsigned rules = ignoreCase | otherKinds;
};
template <>
struct EnumDescription<marvo_pay::MarvoPayShopStatusDto> {
    using E = marvo_pay::MarvoPayShopStatusDto;
    static constexpr auto name = "MarvoPayShopStatusDto";
    // The text "unknown" is itself in the list, so an explicit "unknown" ends up as the same value
    // as the fallback named below.
    static constexpr auto values = std::array{std::pair{E::active, "active"}, std::pair{E::inactive, "inactive"},
                                              std::pair{E::unknown, "unknown"}};
    static constexpr E unknown = E::unknown;
    // No flag is set here, unlike for the scan status, so "Active" is not treated as "active".
    static constexpr unsigned rules = noEnumRule;
};

// Each entry ties a key to a member pointer. The compiler checks that the member exists, but not
// that the key fits it: swapping two members of the same type, such as orderId and shopId, would
// still compile.
template <>
struct Fields<marvo_pay::MarvoPayInvoiceRequest> {
    using R = marvo_pay::MarvoPayInvoiceRequest;
    static constexpr auto name = "MarvoPayInvoiceRequest";
    static constexpr auto fields =
        entries(field("order_id", &R::orderId), field("shop_id", &R::shopId), field("amount", &R::amount),
                   field("with_ofd", &R::withOfd), field("skip_order_existance", &R::skipOrderExistance));
};
template <>
struct Fields<marvo_pay::MarvoPayInvoiceDataResponse> {
    using R = marvo_pay::MarvoPayInvoiceDataResponse;
    static constexpr auto name = "MarvoPayInvoiceDataResponse";
    static constexpr auto fields =
        entries(field("checkout_url", &R::checkoutUrl, required), field("uuid", &R::uuid, required));
};
// Keys marked lenient are carried but never read: a wrongly typed one is logged and ignored.
template <>
struct Fields<marvo_pay::MarvoPayInvoiceErrorResponse> {
    using R = marvo_pay::MarvoPayInvoiceErrorResponse;
    static constexpr auto name = "MarvoPayInvoiceErrorResponse";
    static constexpr auto fields = entries(field("code", &R::code, lenient), field("message", &R::message));
};
// The keys that decide the outcome, "error" and "data", are not lenient, while the accompanying
// ones are. A status code sent as text, for instance, does not stop the invoice data from being
// read.
template <>
struct Fields<marvo_pay::MarvoPayInvoiceResponse> {
    using R = marvo_pay::MarvoPayInvoiceResponse;
    static constexpr auto name = "MarvoPayInvoiceResponse";
    static constexpr auto fields = entries(
        field("status_code", &R::statusCode, lenient), field("error", &R::error), field("data", &R::data),
        field("correlation_id", &R::correlationId, lenient), field("topic", &R::topic, lenient));
};
template <>
struct Fields<marvo_pay::MarvoPayInvoiceStatusResponse> {
    using R = marvo_pay::MarvoPayInvoiceStatusResponse;
    static constexpr auto name = "MarvoPayInvoiceStatusResponse";
    static constexpr auto fields = entries(
        field("uuid", &R::uuid, required),
        field("order_id", &R::orderId, required),
        field("status", &R::status, required),
        field("checkout_url", &R::checkoutUrl, required),
        field("receipt_url", &R::receiptUrl, required),
        field("ps", &R::ps, required),
        field("amount_coins", &R::amountCoins, required),
        field("with_ofd", &R::withOfd, required)
    );
};
template <>
struct Fields<marvo_pay::MarvoPayScanPayRequest> {
    using R = marvo_pay::MarvoPayScanPayRequest;
    static constexpr auto name = "MarvoPayScanPayRequest";
    static constexpr auto fields = entries(field("invoice_id", &R::invoiceId), field("code", &R::code));
};
// Only the status is read strictly; an odd receipt address does not hide the result of the
// payment.
template <>
struct Fields<marvo_pay::MarvoPayScanPayResponse> {
    using R = marvo_pay::MarvoPayScanPayResponse;
    static constexpr auto name = "MarvoPayScanPayResponse";
    static constexpr auto fields = entries(field("status", &R::status), field("ps", &R::ps, lenient),
                                              field("receipt_url", &R::receiptUrl, lenient));
};
template <>
struct Fields<marvo_pay::MarvoPayShopResponse> {
    using R = marvo_pay::MarvoPayShopResponse;
    static constexpr auto name = "MarvoPayShopResponse";
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),
        field("status", &R::status),
        field("multicard_store_id", &R::multicardStoreId),
        field("paymego_cashbox_id", &R::paymegoCashboxId),
        field("paymego_secret", &R::paymegoSecret),
        field("default_ikpu", &R::defaultIkpu),
        field("default_package_code", &R::defaultPackageCode),
        field("fiscal_as_single_item_enabled", &R::fiscalAsSingleItemEnabled, lenient)
    );
};
template <>
struct Fields<marvo_pay::MarvoPayShopsResponse> {
    using R = marvo_pay::MarvoPayShopsResponse;
    static constexpr auto name = "MarvoPayShopsResponse";
    static constexpr auto fields = entries(field("shops", &R::shops));
};
// The omitNull keys are left out when their optional is empty, so a request can name a shop and
// its status without mentioning the rest. An optional that holds an empty string is not empty and
// still counts as a value.
template <>
struct Fields<marvo_pay::MarvoPayOnboardingShopRequest> {
    using R = marvo_pay::MarvoPayOnboardingShopRequest;
    static constexpr auto name = "MarvoPayOnboardingShopRequest";
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),
        field("status", &R::status),
        field("multicard_store_id", &R::multicardStoreId, omitNull),
        field("paymego_cashbox_id", &R::paymegoCashboxId, omitNull),
        field("paymego_secret", &R::paymegoSecret, omitNull),
        field("default_ikpu", &R::defaultIkpu, omitNull),
        field("default_package_code", &R::defaultPackageCode, omitNull)
    );
};
// The list is a plain vector, so "no shops" can only be expressed as an empty list, not as a
// missing one.
template <>
struct Fields<marvo_pay::MarvoPayOnboardingRequest> {
    using R = marvo_pay::MarvoPayOnboardingRequest;
    static constexpr auto name = "MarvoPayOnboardingRequest";
    static constexpr auto fields = entries(field("shops", &R::shops));
};

}  // namespace marvo
