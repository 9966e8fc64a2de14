/*
 * Declares the shape of a stored order and, for each struct, a table that ties field names to
 * members. IsarOrder is the root: it holds an OrderDetail, which holds the items, payments,
 * customer, user and shop, and each item holds its product and sellers. Every struct member is
 * optional, so a value that was never set stays distinct from zero, false or an empty text. A new
 * member has to be added both to its struct and to its Fields table, and a new type also to
 * MARVO_LEGACY_ORDER_TYPES.
 */
#pragma once

// The legacy order collection and its embedded types.

#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "database/legacy/legacy_type.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"

namespace marvo {

namespace legacy {

// Stands before Debt because std::optional needs a complete type; the same rule orders the other
// structs, inner ones first. The name is stored beside the first and last name, and nothing here
// derives one from the others.
struct CreatedBy {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

// IsarOrder uses this type twice, for its own debt and for that of the parent order, so a change
// here alters both. Dates are kept as text, and each Tz member is a separate string that has to be
// filled on its own.
struct Debt {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedBy> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<double> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
};

// Carries no id. The id sits next to it in OrderDetail::customerId, so code that passes this
// struct on alone loses track of which customer it is.
struct OrderCustomer {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    std::optional<QString> customerType;
    // Has three states: not set, set to an empty list, and filled. Check the optional before
    // looping over the list.
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<double> balance;
};

// The namespace legacy keeps short names such as User, Product and Shop apart from types of the
// same name elsewhere in marvo.
struct User {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
};

// All members are text, including the receipt sequence and the time. A sequence of "0042"
// therefore keeps its leading zeros, which a number would drop.
struct EposInfo {
    std::optional<QString> qrCodeUrl;
    std::optional<QString> fiscalSign;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
};

// An embedded type, held in IsarOrder::debtPayments. It has no reference to a debt, so an entry
// alone does not tell whether it concerns debt or parentOrderDebt.
struct IsarDebtPayment {
    std::optional<QString> id;
    std::optional<double> amount;
};

// Mixes two kinds of member: six are lists of texts, which can name several entries, and two are
// plain flags. deletedCustomer can be a flag because an order detail has at most one customer.
struct SkipFieldsValidation {
    std::optional<std::vector<QString>> measurementValue;
    std::optional<std::vector<QString>> price;
    std::optional<std::vector<QString>> archive;
    std::optional<std::vector<QString>> sellerAccessToShop;
    std::optional<std::vector<QString>> deletedUser;
    // Testing an optional<bool> in a condition asks whether it is set, not whether it is true.
    // With a stored false, if (deletedCustomer) still passes; use value_or(false) to read the
    // flag.
    std::optional<bool> deletedCustomer;
    std::optional<std::vector<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
};

// Pairs one marking code with the id of an order. OrderItem keeps a list of these next to its
// plain markingCodes list, and nothing here keeps the two in step.
struct MarkingCodeInfo {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
};

// Holds the person's details without an id; the enclosing Sellers entry carries sellerId.
struct Seller {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    std::optional<std::vector<QString>> roles;
};

// One entry, in spite of the plural name. An item with two sellers has two Sellers elements in its
// vector, each wrapping a single Seller.
struct Sellers {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    std::optional<Seller> seller;
};

// A copy of product data that is embedded by value in an order item. It is a type of its own,
// apart from IsarProduct, so a field added to the collection type does not appear here by itself.
// The measurement, shop price, set and custom field types come from the included headers and must
// be complete at this point.
struct Product {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> baseName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QString> categoryName;
    std::optional<QString> brandName;
    std::optional<QString> categoryId;
    std::optional<QString> brandId;
    std::optional<QString> mainImageUrl;
    std::optional<QString> mainImage;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<MeasurementUnit> measurementUnit;
    std::optional<QString> productTypeId;
    std::optional<std::vector<ShopMeasurementValue>> shopMeasurementValues;
    std::optional<std::vector<ShopPrice>> shopPrices;
    std::optional<bool> freePrice;
    std::optional<double> amount;
    // A whole number, while the other ids in this struct are text, so 7 here and "7" elsewhere
    // need an explicit conversion before they can be compared. OrderPayment::giftCardId has the
    // same type.
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<std::vector<SetProduct>> setProducts;
    std::optional<std::vector<CustomField>> customFields;
    std::optional<bool> isMarked;
};

// The payment type is present both as an id and as an embedded copy. Either can be set without the
// other, so code that reads the copy has to cope with an order that has just the id.
struct OrderPayment {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    std::optional<CompanyPaymentType> companyPaymentType;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    std::optional<qint64> giftCardId;
    // The two flags are independent: the type allows both, one or neither to be set, and a reader
    // should not infer one from the other.
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
};

// Some product data appears twice: name, sku, barcode, the retail and supply prices and freePrice
// exist both here and in the embedded product. The two sets are separate values, so changing one
// leaves the other as it was.
struct OrderItem {
    std::optional<QString> id;
    std::optional<std::vector<Sellers>> sellers;
    std::optional<Product> product;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    // All the prices and discounts are stored numbers. None is computed from another here, so code
    // that changes one must also write those that depend on it.
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> roundingPrice;
    std::optional<QString> discountUnit;
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
    // A double, so fractional quantities such as 0.5 fit. Compare such values with a tolerance
    // once they have been through arithmetic, since 0.1 + 0.2 is not exactly 0.3.
    std::optional<double> measurementValue;
    std::optional<double> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<std::vector<QString>> markingCodes;
    std::optional<std::vector<MarkingCodeInfo>> markingCodeInfos;
};

// Customer, user and shop each come as an id plus an embedded copy. Nothing here fills one from
// the other or checks that they agree.
struct OrderDetail {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<OrderCustomer> customer;
    std::optional<QString> userId;
    std::optional<User> user;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<Shop> shop;
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    // These totals are stored beside orderItems and do not follow it. Adding or removing an item
    // leaves them unchanged until the caller writes them again.
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    // The items are held by value, so copying an OrderDetail, or the IsarOrder around it, copies
    // each item with its product and sellers. Pass large orders by reference or move them.
    std::optional<std::vector<OrderItem>> orderItems;
    std::optional<std::vector<OrderPayment>> orderPayments;
    std::optional<double> withCashback;
    std::optional<double> returnedCashback;
    std::optional<double> loyaltyBalanceIncome;
    std::optional<double> loyaltyBalanceOutcome;
    std::optional<double> loyaltyPayment;
    std::optional<double> notLoyaltyPayment;
    std::optional<double> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<std::vector<QString>> promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    std::optional<QString> chequeId;
};

// The root record and the one type in this header that gets a key. Identity, status and debt sit
// at this level, while items, payments and totals are one level down in orderDetail, which may
// itself be unset.
struct IsarOrder {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    std::optional<OrderDetail> orderDetail;
    std::optional<QString> orderType;
    // OrderDetail has a createdAt too. The two are separate texts, as are the Utc and display
    // variants below, and nothing here converts between them.
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<Debt> debt;
    std::optional<Debt> parentOrderDebt;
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
    // Sync, delete and edit state are three separate texts, so one order can carry a value in each
    // at once. IsarOrderQueryFilter matches on these three and on errorType by field name, so
    // renaming one means changing the filter as well.
    std::optional<QString> syncStatus;
    std::optional<QString> deleteStatus;
    std::optional<QString> editStatus;
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    std::optional<SkipFieldsValidation> skipFields;
    std::optional<std::vector<IsarDebtPayment>> debtPayments;
    std::optional<EposInfo> eposInfo;
};

}  // namespace legacy

// The specializations stand outside namespace legacy because Fields belongs to marvo, and a
// template has to be specialized in a namespace that encloses it.
template <>
struct Fields<legacy::CreatedBy> {
    using T = legacy::CreatedBy;
    // The name is a literal and not derived from the struct, so renaming the C++ type leaves this
    // text as it is.
    static constexpr auto name = "CreatedBy";
    static constexpr qint64 schemaId = 7673419471619854701LL;
    // Each entry pairs a text with a member pointer by hand, and the compiler does not check that
    // they match. Swapping &T::firstName and &T::lastName would still compile, as both are
    // optional<QString>, and would silently exchange the two values.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName)
    );
};

template <>
struct Fields<legacy::Debt> {
    using T = legacy::Debt;
    static constexpr auto name = "Debt";
    // The ids use the full signed 64-bit range, so a negative one is as valid as a positive one.
    // Do not pass them through a double: it holds whole numbers exactly only up to 2^53, and an id
    // of this size could be rounded.
    static constexpr qint64 schemaId = -7488304698004590828LL;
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

// The entries are listed in the same order as the struct's members, here and in the other tables,
// which makes a missing one easy to spot when the two are read side by side.
template <>
struct Fields<legacy::OrderCustomer> {
    using T = legacy::OrderCustomer;
    static constexpr auto name = "OrderCustomer";
    static constexpr qint64 schemaId = 6149748701011536710LL;
    static constexpr auto fields = entries(
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("name", &T::name),
        field("customerType", &T::customerType),
        field("phoneNumbers", &T::phoneNumbers),
        field("balance", &T::balance)
    );
};

template <>
struct Fields<legacy::User> {
    using T = legacy::User;
    static constexpr auto name = "User";
    static constexpr qint64 schemaId = -7838171048429979076LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber)
    );
};

template <>
struct Fields<legacy::EposInfo> {
    using T = legacy::EposInfo;
    static constexpr auto name = "EposInfo";
    static constexpr qint64 schemaId = -4656121884092194724LL;
    static constexpr auto fields = entries(
        field("qrCodeUrl", &T::qrCodeUrl),
        field("fiscalSign", &T::fiscalSign),
        field("terminalId", &T::terminalId),
        field("receiptSeq", &T::receiptSeq),
        field("dateTime", &T::dateTime)
    );
};

template <>
struct Fields<legacy::IsarDebtPayment> {
    using T = legacy::IsarDebtPayment;
    static constexpr auto name = "IsarDebtPayment";
    static constexpr qint64 schemaId = 6556774623285838356LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("amount", &T::amount)
    );
};

// The lists and the flags go through the same field() call; the member pointer carries the type,
// so no separate type tag has to be kept up to date.
template <>
struct Fields<legacy::SkipFieldsValidation> {
    using T = legacy::SkipFieldsValidation;
    static constexpr auto name = "SkipFieldsValidation";
    static constexpr qint64 schemaId = 1392731102043075464LL;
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

template <>
struct Fields<legacy::MarkingCodeInfo> {
    using T = legacy::MarkingCodeInfo;
    static constexpr auto name = "MarkingCodeInfo";
    static constexpr qint64 schemaId = 8649505923496344296LL;
    // In this header just this table and the one for OrderPayment set braces; the other thirteen
    // do not declare it. A table copied from one of these two brings the setting along.
    static constexpr bool braces = true;
    static constexpr auto fields = entries(
        field("markingCode", &T::markingCode),
        field("returnedByOrderId", &T::returnedByOrderId)
    );
};

template <>
struct Fields<legacy::Seller> {
    using T = legacy::Seller;
    static constexpr auto name = "Seller";
    static constexpr qint64 schemaId = -2035254712981593463LL;
    static constexpr auto fields = entries(
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber),
        field("roles", &T::roles)
    );
};

// The seller entry points to a struct that has its own table above, which is how nested data gets
// its field names.
template <>
struct Fields<legacy::Sellers> {
    using T = legacy::Sellers;
    static constexpr auto name = "Sellers";
    static constexpr qint64 schemaId = 1335717515880206394LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sellerId", &T::sellerId),
        field("seller", &T::seller)
    );
};

// Has 25 entries for 25 members. A member left out here still compiles, so compare the counts
// after each change.
template <>
struct Fields<legacy::Product> {
    using T = legacy::Product;
    static constexpr auto name = "Product";
    static constexpr qint64 schemaId = -6222113721139403729LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("baseName", &T::baseName),
        field("barcode", &T::barcode),
        field("sku", &T::sku),
        field("categoryName", &T::categoryName),
        field("brandName", &T::brandName),
        field("categoryId", &T::categoryId),
        field("brandId", &T::brandId),
        field("mainImageUrl", &T::mainImageUrl),
        field("mainImage", &T::mainImage),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("measurementUnit", &T::measurementUnit),
        field("productTypeId", &T::productTypeId),
        field("shopMeasurementValues", &T::shopMeasurementValues),
        field("shopPrices", &T::shopPrices),
        field("freePrice", &T::freePrice),
        field("amount", &T::amount),
        field("giftCardId", &T::giftCardId),
        field("giftCardUseType", &T::giftCardUseType),
        field("status", &T::status),
        field("setProducts", &T::setProducts),
        field("customFields", &T::customFields),
        field("isMarked", &T::isMarked)
    );
};

template <>
struct Fields<legacy::OrderPayment> {
    using T = legacy::OrderPayment;
    static constexpr auto name = "OrderPayment";
    static constexpr qint64 schemaId = -5218292079752971324LL;
    static constexpr bool braces = true;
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

// Has 31 entries, one for each member of OrderItem. The sellers, product and markingCodeInfos
// entries refer to types with tables of their own.
template <>
struct Fields<legacy::OrderItem> {
    using T = legacy::OrderItem;
    static constexpr auto name = "OrderItem";
    static constexpr qint64 schemaId = -5113141332666578860LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sellers", &T::sellers),
        field("product", &T::product),
        field("productId", &T::productId),
        field("productTypeId", &T::productTypeId),
        field("productVariantId", &T::productVariantId),
        field("name", &T::name),
        field("sku", &T::sku),
        field("barcode", &T::barcode),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("totalPrice", &T::totalPrice),
        field("price", &T::price),
        field("salePrice", &T::salePrice),
        field("roundingPrice", &T::roundingPrice),
        field("discountUnit", &T::discountUnit),
        field("discountAmount", &T::discountAmount),
        field("discountPercent", &T::discountPercent),
        field("discountValue", &T::discountValue),
        field("measurementValue", &T::measurementValue),
        field("returnedMeasurementValue", &T::returnedMeasurementValue),
        field("measurementType", &T::measurementType),
        field("sequenceNumber", &T::sequenceNumber),
        field("isReturned", &T::isReturned),
        field("hasManualDiscount", &T::hasManualDiscount),
        field("promoId", &T::promoId),
        field("usedWholesalePrice", &T::usedWholesalePrice),
        field("returnDaysWithDiscount", &T::returnDaysWithDiscount),
        field("freePrice", &T::freePrice),
        field("markingCodes", &T::markingCodes),
        field("markingCodeInfos", &T::markingCodeInfos)
    );
};

// Has 39 entries, one for each member. The table for Shop is not among those below, as that type
// comes with an included header.
template <>
struct Fields<legacy::OrderDetail> {
    using T = legacy::OrderDetail;
    static constexpr auto name = "OrderDetail";
    static constexpr qint64 schemaId = -3216189194421216336LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("orderId", &T::orderId),
        field("customerId", &T::customerId),
        field("customer", &T::customer),
        field("userId", &T::userId),
        field("user", &T::user),
        field("cashboxName", &T::cashboxName),
        field("cashboxId", &T::cashboxId),
        field("cashboxHistoryId", &T::cashboxHistoryId),
        field("shiftId", &T::shiftId),
        field("shopId", &T::shopId),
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
        field("promoCodes", &T::promoCodes),
        field("withoutCashback", &T::withoutCashback),
        field("userHasAuthRole", &T::userHasAuthRole),
        field("chequeId", &T::chequeId)
    );
};

// Has 32 entries, one for each member. Both debt and parentOrderDebt refer to Debt, so they share
// one table and differ just in the field name they are stored under.
template <>
struct Fields<legacy::IsarOrder> {
    using T = legacy::IsarOrder;
    static constexpr auto name = "IsarOrder";
    static constexpr qint64 schemaId = 1544355436237365092LL;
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
        field("syncStatus", &T::syncStatus),
        field("deleteStatus", &T::deleteStatus),
        field("editStatus", &T::editStatus),
        field("syncError", &T::syncError),
        field("errorType", &T::errorType),
        field("forceEdit", &T::forceEdit),
        field("skipFields", &T::skipFields),
        field("debtPayments", &T::debtPayments),
        field("eposInfo", &T::eposInfo)
    );
};

template <>
struct LegacyCollection<legacy::IsarOrder> {
    // The key is the order's id alone; orderNumber and parentId are not used as a fallback. An
    // order without an id gives a null QString, so two such orders get the same key text. Set the
    // id before relying on the key to tell orders apart.
    static QString keyText(const legacy::IsarOrder& o) { return o.id.value_or(QString()); }
};

// Compiled once, in order_types.cpp (see MARVO_LEGACY_TYPE_EXTERN).
#define MARVO_LEGACY_ORDER_TYPES(X) \
    X(legacy::CreatedBy) \
    X(legacy::Debt) \
    X(legacy::OrderCustomer) \
    X(legacy::User) \
    X(legacy::EposInfo) \
    X(legacy::IsarDebtPayment) \
    X(legacy::SkipFieldsValidation) \
    X(legacy::MarkingCodeInfo) \
    X(legacy::Seller) \
    X(legacy::Sellers) \
    X(legacy::Product) \
    X(legacy::OrderPayment) \
    X(legacy::OrderItem) \
    X(legacy::OrderDetail) \
    X(legacy::IsarOrder)
MARVO_LEGACY_ORDER_TYPES(MARVO_LEGACY_TYPE_EXTERN)

}  // namespace marvo
