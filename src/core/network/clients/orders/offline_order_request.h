/*
 * Builds the JSON body that uploads finished orders. A request holds orders, and an order holds
 * its items, payments, validation exemptions and a possible debt. Most members are written
 * straight from the Fields tables; the debt is the exception, because whether it appears depends
 * on other members of the order, so a hook adds it at the end. As the records are only written,
 * the tables use marks that steer writing and none for required or lenient reading.
 */
#pragma once

#include "core/network/json_record.h"

// The upload of a finished sale, return or exchange. Written only.
namespace marvo::orders {

// Sellers are listed per item, not per order, so one order can credit different sellers for
// different lines.
struct OfflineOrderSellerDto {
    std::optional<QString> sellerId, name;
    bool operator==(const OfflineOrderSellerDto&) const = default;
};
// Price, discount and quantity members are independent values: nothing here derives one from
// another or checks that they agree, so the code that fills the record has to keep them
// consistent. The sellers list can be absent, but markingCodes is a plain vector and can only be
// empty.
struct OfflineOrderItemDto {
    std::optional<QString> id, productId, productTypeId, name, sku, barcode;
    std::optional<Num> retailPrice, totalPrice, price, salePrice, discountValue;
    std::optional<QString> discountUnit;
    std::optional<Num> discountPercent, measurementValue, returnedMeasurementValue, delta;
    std::optional<bool> hasManualDiscount, usedWholesalePrice;
    std::optional<std::vector<OfflineOrderSellerDto>> sellers;
    std::optional<bool> freePrice, isReturned;
    std::vector<QString> markingCodes;
    bool operator==(const OfflineOrderItemDto&) const = default;
};
// The payment type is given by id alone; the name that comes back in the upload's answer is not
// part of what is sent.
struct OfflineOrderPaymentDto {
    std::optional<QString> companyPaymentTypeId, id;
    std::optional<Num> paidAmount, returnedAmount;
    bool operator==(const OfflineOrderPaymentDto&) const = default;
};
// The customer debt created with the order; written only inside "debt", under the debt rule.
struct OfflineOrderDebtDto {
    // The creator is not a member here, because the debt rule takes it from the order's userId.
    // Filling this record alone does not make the debt appear in the upload.
    std::optional<QString> orderId;
    std::optional<Num> amount;
    std::optional<QString> comment, repaymentDate, id;
    bool operator==(const OfflineOrderDebtDto&) const = default;
};
// The vectors hold lists of strings and the two remaining kinds of exemption are optional flags. A
// default-made object therefore names no exemption, with empty lists and unset flags.
struct OfflineOrderSkipFieldsValidationDto {
    std::vector<QString> measurementValue, price, archive, sellerAccessToShop, deletedUser;
    std::optional<bool> deletedCustomer;
    std::vector<QString> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
    bool operator==(const OfflineOrderSkipFieldsValidationDto&) const = default;
};
// The debt is a plain member, not an optional, so its presence in the struct says nothing about
// whether it is sent. Take an order whose debt amount is 50: with a customerId the body gets
// "debt", and without one the amount stays out of the JSON. Dates are carried as text, without
// conversion or checks.
struct OfflineOrderDto {
    std::optional<QString> orderId, orderNumber, orderType, createdAt, customerId;
    std::optional<bool> deleted;
    std::optional<QString> returnOrderId, cashboxId;
    std::optional<std::vector<OfflineOrderItemDto>> orderItems;
    std::optional<std::vector<OfflineOrderPaymentDto>> orderPayments;
    std::optional<Num> totalPrice;
    std::optional<QString> shopId, userId;
    std::optional<Num> withCashback;
    std::optional<QString> soldAt;
    OfflineOrderSkipFieldsValidationDto skipFieldsValidation;
    std::optional<QString> futureTime, parkStatus, comment, parentId, cashboxHistoryId;
    std::optional<bool> skipOfd;
    OfflineOrderDebtDto debt;  // written by the debt rule below
    bool operator==(const OfflineOrderDto&) const = default;
};
// One request can carry several orders; the macAddress belongs to the request as a whole and not
// to a single order.
struct OfflineOrderRequest {
    std::vector<OfflineOrderDto> orders;
    std::optional<QString> macAddress;
    bool operator==(const OfflineOrderRequest&) const = default;
};

// The debt rule: an order carries "debt" (its debt plus "created_by": {"id": <user_id>}) only when
// it names a customer and its debt has an amount; the key comes after all others.
void writeOfflineOrderDebt(Json& out, const OfflineOrderDto& order);

}  // namespace marvo::orders

namespace marvo {

template <>
struct Fields<orders::OfflineOrderSellerDto> {
    using R = orders::OfflineOrderSellerDto;
    static constexpr auto name = "OfflineOrderSellerDto";
    static constexpr auto fields = entries(field("seller_id", &R::sellerId), field("name", &R::name));
};
// Only "sellers" is marked omitNull. An empty optional drops the key, while an optional that holds
// an empty vector is still a value and keeps it.
template <>
struct Fields<orders::OfflineOrderItemDto> {
    using R = orders::OfflineOrderItemDto;
    static constexpr auto name = "OfflineOrderItemDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("product_id", &R::productId),
        field("product_type_id", &R::productTypeId),
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode),
        field("retail_price", &R::retailPrice),
        field("total_price", &R::totalPrice),
        field("price", &R::price),
        field("sale_price", &R::salePrice),
        field("discount_value", &R::discountValue),
        field("discount_unit", &R::discountUnit),
        field("discount_percent", &R::discountPercent),
        field("measurement_value", &R::measurementValue),
        field("returned_measurement_value", &R::returnedMeasurementValue),
        field("delta", &R::delta),
        field("has_manual_discount", &R::hasManualDiscount),
        field("used_wholesale_price", &R::usedWholesalePrice),
        field("sellers", &R::sellers, omitNull),
        field("free_price", &R::freePrice),
        field("is_returned", &R::isReturned),
        field("marking_codes", &R::markingCodes)
    );
};
template <>
struct Fields<orders::OfflineOrderPaymentDto> {
    using R = orders::OfflineOrderPaymentDto;
    static constexpr auto name = "OfflineOrderPaymentDto";
    static constexpr auto fields =
        entries(field("company_payment_type_id", &R::companyPaymentTypeId), field("id", &R::id),
                   field("paid_amount", &R::paidAmount), field("returned_amount", &R::returnedAmount));
};
// Lists the debt's own keys only. The "created_by" object is added by the debt rule, so adding it
// here as well would give the key two sources.
template <>
struct Fields<orders::OfflineOrderDebtDto> {
    using R = orders::OfflineOrderDebtDto;
    static constexpr auto name = "OfflineOrderDebtDto";
    static constexpr auto fields =
        entries(field("order_id", &R::orderId), field("amount", &R::amount), field("comment", &R::comment),
                   field("repayment_date", &R::repaymentDate), field("id", &R::id));
};
// The keys repeat names used elsewhere, such as "price" and "measurement_value", but here they
// hold lists of strings and not amounts.
template <>
struct Fields<orders::OfflineOrderSkipFieldsValidationDto> {
    using R = orders::OfflineOrderSkipFieldsValidationDto;
    static constexpr auto name = "OfflineOrderSkipFieldsValidationDto";
    static constexpr auto fields = entries(
        field("measurement_value", &R::measurementValue),
        field("price", &R::price),
        field("archive", &R::archive),
        field("seller_access_to_shop", &R::sellerAccessToShop),
        field("deleted_user", &R::deletedUser),
        field("deleted_customer", &R::deletedCustomer),
        field("deleted_company_payment_type", &R::deletedCompanyPaymentType),
        field("finished_draft", &R::finishedDraft)
    );
};
// byHook keeps the general writer away from the debt, and finishJson below supplies it. Without
// that mark the key would be written from the table too, regardless of the rule.
// "skip_fields_validation" has no omitNull and its member is not optional, so the object goes out
// even when it names no exemption.
template <>
struct Fields<orders::OfflineOrderDto> {
    using R = orders::OfflineOrderDto;
    static constexpr auto name = "OfflineOrderDto";
    static constexpr auto fields = entries(
        field("order_id", &R::orderId),
        field("order_number", &R::orderNumber),
        field("order_type", &R::orderType),
        field("created_at", &R::createdAt),
        field("customer_id", &R::customerId),
        field("deleted", &R::deleted),
        field("return_order_id", &R::returnOrderId),
        field("cashbox_id", &R::cashboxId),
        field("order_items", &R::orderItems, omitNull),
        field("order_payments", &R::orderPayments, omitNull),
        field("total_price", &R::totalPrice),
        field("shop_id", &R::shopId),
        field("user_id", &R::userId),
        field("with_cashback", &R::withCashback),
        field("sold_at", &R::soldAt),
        field("skip_fields_validation", &R::skipFieldsValidation),
        field("future_time", &R::futureTime),
        field("park_status", &R::parkStatus),
        field("comment", &R::comment),
        field("parent_id", &R::parentId),
        field("cashbox_history_id", &R::cashboxHistoryId),
        field("skip_ofd", &R::skipOfd),
        field("debt", &R::debt, byHook)  // written after every other key, and only when it applies
    );
    // Passes the whole order and not just its debt, since the rule also needs customerId to decide
    // and userId to fill in the creator. The hook has to run after the table's keys for the debt
    // to come last.
    static void finishJson(Json& out, const R& order) { orders::writeOfflineOrderDebt(out, order); }
};
template <>
struct Fields<orders::OfflineOrderRequest> {
    using R = orders::OfflineOrderRequest;
    static constexpr auto name = "OfflineOrderRequest";
    static constexpr auto fields = entries(field("orders", &R::orders), field("mac_address", &R::macAddress));
};

}  // namespace marvo
