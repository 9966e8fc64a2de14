/*
 * Defines how order values are compared, hashed, printed and turned into JSON. Each record class
 * has one Fields list that pairs keys with member pointers, and generic functions walk that list.
 * sameRecord and sameValue call each other down through nested records, optionals and vectors, and
 * recordJson and jsonOf do the same for JSON. MARVO_ORDER_VALUE_DEFS then puts the public
 * functions on top for each class. The lists must stand before those macro uses, which instantiate
 * the templates. mapItems at the end builds an order with changed lines.
 */
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/utils/ordered_json.h"

#include <cmath>
#include <ostream>
#include <string>

#include "core/record/fields.h"
#include "core/record/value_ops.h"

namespace marvo {

// Field lists, once per value class: equality, hash, text form and JSON all follow them.
template <>
struct Fields<OrderCustomerRecord> {
    using T = OrderCustomerRecord;
    static constexpr auto name = "OrderCustomerRecord";
    // Key and member are paired by hand: the compiler checks that the member exists, but not that
    // the key text matches its name. The order of the entries is the order in which members are
    // compared and written to JSON.
    static constexpr auto fields = entries(
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("name", &T::name),
        field("customerType", &T::customerType),
        field("phoneNumbers", &T::phoneNumbers),
        field("balance", &T::balance)
    );
};
// An explicit specialisation has to be declared before the first use that would instantiate it, so
// the list of a new record belongs up here, above the functions that walk it.
template <>
struct Fields<OrderUserRecord> {
    using T = OrderUserRecord;
    static constexpr auto name = "OrderUserRecord";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct Fields<OrderCreatedByRecord> {
    using T = OrderCreatedByRecord;
    static constexpr auto name = "OrderCreatedByRecord";
    // Like the user's list but without phoneNumber, so the creator's JSON has no phone_number key.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName)
    );
};
template <>
struct Fields<OrderDebtRecord> {
    using T = OrderDebtRecord;
    static constexpr auto name = "OrderDebtRecord";
    // createdAt and createdAtTz are entries of their own, and so are repaymentDate and
    // repaymentAtTz. Two debts that agree in one of a pair but not in the other are unequal.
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
template <>
struct Fields<OrderDebtPaymentRecord> {
    using T = OrderDebtPaymentRecord;
    static constexpr auto name = "OrderDebtPaymentRecord";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("amount", &T::amount)
    );
};
template <>
struct Fields<OrderSkipFieldsRecord> {
    using T = OrderSkipFieldsRecord;
    static constexpr auto name = "OrderSkipFieldsRecord";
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
struct Fields<OrderSellerRecord> {
    using T = OrderSellerRecord;
    static constexpr auto name = "OrderSellerRecord";
    static constexpr auto fields = entries(
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber),
        field("roles", &T::roles)
    );
};
template <>
struct Fields<OrderSellersRecord> {
    using T = OrderSellersRecord;
    static constexpr auto name = "OrderSellersRecord";
    // id and sellerId are two separate ids. The list of the nested seller has no id, so the
    // seller's id travels in sellerId.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sellerId", &T::sellerId),
        field("seller", &T::seller)
    );
};
template <>
struct Fields<OrderMarkingCodeInfoRecord> {
    using T = OrderMarkingCodeInfoRecord;
    static constexpr auto name = "OrderMarkingCodeInfoRecord";
    static constexpr auto fields = entries(
        field("markingCode", &T::markingCode),
        field("returnedByOrderId", &T::returnedByOrderId)
    );
};
template <>
struct Fields<OrderPaymentTypeRecord> {
    using T = OrderPaymentTypeRecord;
    static constexpr auto name = "OrderPaymentTypeRecord";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};
template <>
struct Fields<OrderCompanyPaymentTypeRecord> {
    using T = OrderCompanyPaymentTypeRecord;
    static constexpr auto name = "OrderCompanyPaymentTypeRecord";
    // paymentType is a nested object with an id and a name, while paymentTypeId stands beside it.
    // Nothing here keeps the two in step, so code that replaces one has to see to the other.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("paymentType", &T::paymentType),
        field("token", &T::token),
        field("name", &T::name),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("sequence", &T::sequence),
        field("dontShowInMakePayment", &T::dontShowInMakePayment),
        field("paymentTypeId", &T::paymentTypeId)
    );
};
template <>
struct Fields<OrderMeasurementUnitRecord> {
    using T = OrderMeasurementUnitRecord;
    static constexpr auto name = "OrderMeasurementUnitRecord";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("shortName", &T::shortName),
        field("precision", &T::precision),
        field("isDefault", &T::isDefault)
    );
};
template <>
struct Fields<OrderShopMeasurementValueRecord> {
    using T = OrderShopMeasurementValueRecord;
    static constexpr auto name = "OrderShopMeasurementValueRecord";
    // The key string, not the member name, decides the JSON key: "hasTrigger" gives has_trigger
    // and "isSmallLeft" gives is_small_left. Renaming a member in the class is harmless to the
    // JSON, but editing a key string changes it for whoever reads it.
    static constexpr auto fields = entries(
        field("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        field("hasTrigger", &T::hasTrigger),
        field("shopId", &T::shopId),
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalMinSupplyPrice", &T::totalMinSupplyPrice),
        field("totalMaxSupplyPrice", &T::totalMaxSupplyPrice),
        field("totalSupplySum", &T::totalSupplySum),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalActiveMinSupplyPrice", &T::totalActiveMinSupplyPrice),
        field("totalActiveMaxSupplyPrice", &T::totalActiveMaxSupplyPrice),
        field("totalActiveSupplySum", &T::totalActiveSupplySum),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        field("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        field("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        field("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        field("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        field("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        field("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        field("totalInTransferSupplySum", &T::totalInTransferSupplySum),
        field("totalWrittenOffMeasurementValue", &T::totalWrittenOffMeasurementValue),
        field("importStartedMeasurementValue", &T::importStartedMeasurementValue),
        field("isSmallLeft", &T::isSmallLeft),
        field("totalRetailSum", &T::totalRetailSum),
        field("totalActiveRetailSum", &T::totalActiveRetailSum),
        field("totalInactiveRetailSum", &T::totalInactiveRetailSum)
    );
};
template <>
struct Fields<OrderCurrencyPriceRecord> {
    using T = OrderCurrencyPriceRecord;
    static constexpr auto name = "OrderCurrencyPriceRecord";
    // The seven price keys here also occur in OrderShopPriceRecord, but the two lists are
    // independent, so a price added to one does not reach the other.
    static constexpr auto fields = entries(
        field("currency", &T::currency),
        field("retailPrice", &T::retailPrice),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice)
    );
};
template <>
struct Fields<OrderProductPromoRecord> {
    using T = OrderProductPromoRecord;
    static constexpr auto name = "OrderProductPromoRecord";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("name", &T::name),
        field("discountValue", &T::discountValue),
        field("discountType", &T::discountType),
        field("shopIds", &T::shopIds)
    );
};
template <>
struct Fields<OrderShopPriceRecord> {
    using T = OrderShopPriceRecord;
    static constexpr auto name = "OrderShopPriceRecord";
    // currencyPrices and promos bring in further values below the shop's own prices, and
    // comparison and JSON follow them down as well.
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("retailPrice", &T::retailPrice),
        field("retailCurrency", &T::retailCurrency),
        field("supplyCurrency", &T::supplyCurrency),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("fromSupplyPrice", &T::fromSupplyPrice),
        field("currencyPrices", &T::currencyPrices),
        field("promoPrice", &T::promoPrice),
        field("promos", &T::promos)
    );
};
template <>
struct Fields<OrderSetProductRecord> {
    using T = OrderSetProductRecord;
    static constexpr auto name = "OrderSetProductRecord";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("imageUrl", &T::imageUrl)
    );
};
template <>
struct Fields<OrderCustomFieldRecord> {
    using T = OrderCustomFieldRecord;
    static constexpr auto name = "OrderCustomFieldRecord";
    static constexpr auto fields = entries(
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldId", &T::customFieldId),
        field("customFieldValue", &T::customFieldValue),
        field("fromParent", &T::fromParent)
    );
};
template <>
struct Fields<OrderProductRecord> {
    using T = OrderProductRecord;
    static constexpr auto name = "OrderProductRecord";
    // The figures per shop are part of the product, so a changed stock value makes the product
    // unequal, and with it the order line that holds it and the whole order.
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
struct Fields<OrderShopRecord> {
    using T = OrderShopRecord;
    static constexpr auto name = "OrderShopRecord";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};
template <>
struct Fields<OrderEposInfoRecord> {
    using T = OrderEposInfoRecord;
    static constexpr auto name = "OrderEposInfoRecord";
    // Two keys traced through snakeCase: "qrCodeUrl" becomes qr_code_url and "dateTime" becomes
    // date_time.
    static constexpr auto fields = entries(
        field("qrCodeUrl", &T::qrCodeUrl),
        field("fiscalSign", &T::fiscalSign),
        field("terminalId", &T::terminalId),
        field("receiptSeq", &T::receiptSeq),
        field("dateTime", &T::dateTime)
    );
};
template <>
struct Fields<OrderPaymentRecord> {
    using T = OrderPaymentRecord;
    static constexpr auto name = "OrderPaymentRecord";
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
template <>
struct Fields<OrderItemRecord> {
    using T = OrderItemRecord;
    static constexpr auto name = "OrderItemRecord";
    // The line has its own name, sku, barcode and prices besides those inside product. Both sets
    // are compared and written, so two lines with the same product but another retailPrice of
    // their own are unequal.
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
template <>
struct Fields<OrderDetailRecord> {
    using T = OrderDetailRecord;
    static constexpr auto name = "OrderDetailRecord";
    // orderItems is the list that mapItems rewrites. Totals such as totalPrice are stored entries
    // of their own and are not worked out from the lines here.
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
template <>
struct Fields<OrderSnapshot> {
    using T = OrderSnapshot;
    static constexpr auto name = "OrderSnapshot";
    // localRevision, syncError and serverConfirmedAtMs are entries like the others. Two orders
    // that differ only in localRevision, say 3 and 4, are therefore unequal, and the JSON carries
    // local_revision. Code that wants to compare just the contents of a sale cannot use == as it
    // is.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("createdOffline", &T::createdOffline),
        field("localRevision", &T::localRevision),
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
        field("syncError", &T::syncError),
        field("errorType", &T::errorType),
        field("forceEdit", &T::forceEdit),
        field("skipFields", &T::skipFields),
        field("debtPayments", &T::debtPayments),
        field("eposInfo", &T::eposInfo)
    );
};
namespace {

// Declared ahead because the helpers below call it while it calls them. Ordinary lookup in a
// template sees only what is declared above it, and argument lookup would not reach this unnamed
// namespace.
template <class V>
bool sameValue(const V& a, const V& b);

// Picks the rule for values that are not records. This general case uses the type's own ==;
// double, std::optional and std::vector have rules below. A double inside some other container
// therefore follows that container's == and not the NaN rule.
template <class V>
struct Same {
    static bool eq(const V& a, const V& b) { return a == b; }
};
// A real equals itself also when it is NaN; 0.0 equals -0.0.
template <>
struct Same<double> {
    // With two NaNs a == b is false, but the second half is true, so they are equal; NaN against
    // 1.0 fails both halves. Without this an order holding a NaN would never equal its own copy.
    static bool eq(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
};
template <class V>
struct Same<std::optional<V>> {
    static bool eq(const std::optional<V>& a, const std::optional<V>& b) {
        // Handles each case with an empty side: both empty gives true, one empty gives false. Only
        // then may the values below be read. For an optional bool, !a asks whether it is empty,
        // not whether it holds false.
        if (!a || !b) return a.has_value() == b.has_value();
        // Goes back through sameValue so that an optional double keeps the NaN rule and an
        // optional record is compared by its field list.
        return sameValue(*a, *b);
    }
};
template <class V>
struct Same<std::vector<V>> {
    static bool eq(const std::vector<V>& a, const std::vector<V>& b) {
        // Has to come first, since the loop indexes b by the length of a. It also settles that [1,
        // 2] and [1, 2, 3] differ without looking at an element.
        if (a.size() != b.size()) return false;
        // Elements are compared by position, so the same order lines in another sequence are
        // unequal. Two empty vectors skip the loop and are equal.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
};

template <Record T>
bool sameRecord(const T& a, const T& b) {
    // Stops the build when a member is added to a record but not to its Fields list. Otherwise the
    // new member would silently be left out of the comparison and the JSON.
    static_assert(declaresEveryMember<T>(), "the field list must name every member");
    // Saves the walk for one and the same object. The answer agrees with the full comparison even
    // for a record with a NaN, because Same lets a NaN equal itself.
    if (&a == &b) return true;
    // The fold over && stops at the first member that differs, in list order. An early difference,
    // such as another id, thus spares the nested lists further down.
    return applyEntries([&](const auto&... f) { return (sameValue(a.*(f.member), b.*(f.member)) && ...); },
                      Fields<T>::fields);
}

template <class V>
bool sameValue(const V& a, const V& b) {
    // if constexpr compiles just the branch that fits. Records go to sameRecord directly and not
    // through their operator==, which itself only calls sameRecord.
    if constexpr (Record<V>) {
        return sameRecord(a, b);
    } else {
        return Same<V>::eq(a, b);
    }
}

// "phoneNumbers" -> "phone_numbers"
std::string snakeCase(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        // Each ASCII capital gets an underscore of its own: "createdAtUtc" gives "created_at_utc",
        // but a run such as "shopID" would give "shop_i_d", and a leading capital would give a
        // leading underscore. Keys are therefore written in camel case with single capitals. Other
        // characters, digits included, pass unchanged.
        if (*p >= 'A' && *p <= 'Z') {
            out += '_';
            out += static_cast<char>(*p - 'A' + 'a');
        } else {
            out += *p;
        }
    }
    return out;
}

// Declared ahead for the same reason as sameValue: recordJson calls it for each member, and it
// calls recordJson for nested records.
template <class V>
nlohmann::ordered_json jsonOf(const V& v);

template <Record T>
nlohmann::ordered_json recordJson(const T& v) {
    // Starts as an object, not as null, so that a record always comes out as a JSON object.
    // ordered_json keeps keys in the order of insertion, where the plain json type would sort
    // them.
    auto out = nlohmann::ordered_json::object();
    // The comma fold runs from left to right, so the keys appear in the order of the Fields list.
    // Every key is written, also for an absent member: an order without a debt gives "debt": null
    // and does not drop the key.
    applyEntries([&](const auto&... f) { ((out[snakeCase(f.key)] = jsonOf(v.*(f.member))), ...); }, Fields<T>::fields);
    return out;
}

template <class V>
nlohmann::ordered_json jsonOf(const V& v) {
    // The order of these branches matters: the first one that fits wins, and some types would fit
    // more than one.
    if constexpr (Record<V>) {
        return recordJson(v);
    } else if constexpr (std::is_same_v<V, QString>) {
        // Must come before the range branch, because a QString also has begin and size and would
        // turn into an array of characters. The text becomes UTF-8. A null QString gives "" and
        // not null; null is kept for an empty optional.
        return v.toStdString();
    } else if constexpr (requires { v.has_value(); *v; }) {
        // Tests for presence and not for truth: an empty optional bool gives null, while one that
        // holds false goes on and gives false. The value inside may be a record, a list or a plain
        // value, hence the call back into jsonOf.
        if (!v) return nullptr;
        return jsonOf(*v);
    } else if constexpr (requires { v.begin(); v.size(); }) {
        // Created as an array up front, so an empty list gives [] and not null. Together with the
        // optional branch, an absent list and an empty one stay distinct in the JSON.
        auto out = nlohmann::ordered_json::array();
        for (const auto& e : v) out.push_back(jsonOf(e));
        return out;
    } else {
        // What is left has to be a type the JSON library converts by itself, such as a number or a
        // bool; any other member type fails to compile here. A NaN stays a number in the JSON
        // value, but the library writes it as null when it dumps the text.
        return v;
    }
}

}  // namespace

// Defines the five functions of one record class: ==, qHash, toString, toJson and the stream
// output, which prints the toString text. The definitions sit in marvo and outside the unnamed
// namespace, so other code can link to them and argument lookup finds them. The seed is mixed in
// by xor, so a seed of 0 leaves the hash as it is. Values that are equal must hash alike, so a
// change to the rules in Same also concerns ValueOps::hash.
#define MARVO_ORDER_VALUE_DEFS(T)                                                                  \
    bool operator==(const T& a, const T& b) { return sameRecord(a, b); }                          \
    std::size_t qHash(const T& value, std::size_t seed) { return ValueOps<T>::hash(value) ^ seed; } \
    QString toString(const T& value) {                                                             \
        QString out;                                                                               \
        ValueOps<T>::text(out, value);                                                             \
        return out;                                                                                \
    }                                                                                              \
    nlohmann::ordered_json toJson(const T& value) { return recordJson(value); }                   \
    std::ostream& operator<<(std::ostream& os, const T& value) { return os << toString(value).toStdString(); }

// One line for each record with a Fields list above; a new record needs its own line to get these
// functions. This is also where sameRecord is instantiated, and with it the check that the list is
// complete.
MARVO_ORDER_VALUE_DEFS(OrderCustomerRecord)
MARVO_ORDER_VALUE_DEFS(OrderUserRecord)
MARVO_ORDER_VALUE_DEFS(OrderCreatedByRecord)
MARVO_ORDER_VALUE_DEFS(OrderDebtRecord)
MARVO_ORDER_VALUE_DEFS(OrderDebtPaymentRecord)
MARVO_ORDER_VALUE_DEFS(OrderSkipFieldsRecord)
MARVO_ORDER_VALUE_DEFS(OrderSellerRecord)
MARVO_ORDER_VALUE_DEFS(OrderSellersRecord)
MARVO_ORDER_VALUE_DEFS(OrderMarkingCodeInfoRecord)
MARVO_ORDER_VALUE_DEFS(OrderPaymentTypeRecord)
MARVO_ORDER_VALUE_DEFS(OrderCompanyPaymentTypeRecord)
MARVO_ORDER_VALUE_DEFS(OrderMeasurementUnitRecord)
MARVO_ORDER_VALUE_DEFS(OrderShopMeasurementValueRecord)
MARVO_ORDER_VALUE_DEFS(OrderCurrencyPriceRecord)
MARVO_ORDER_VALUE_DEFS(OrderProductPromoRecord)
MARVO_ORDER_VALUE_DEFS(OrderShopPriceRecord)
MARVO_ORDER_VALUE_DEFS(OrderSetProductRecord)
MARVO_ORDER_VALUE_DEFS(OrderCustomFieldRecord)
MARVO_ORDER_VALUE_DEFS(OrderProductRecord)
MARVO_ORDER_VALUE_DEFS(OrderShopRecord)
MARVO_ORDER_VALUE_DEFS(OrderEposInfoRecord)
MARVO_ORDER_VALUE_DEFS(OrderPaymentRecord)
MARVO_ORDER_VALUE_DEFS(OrderItemRecord)
MARVO_ORDER_VALUE_DEFS(OrderDetailRecord)
MARVO_ORDER_VALUE_DEFS(OrderSnapshot)

OrderSnapshot OrderSnapshot::mapItems(const std::function<OrderItemRecord(const OrderItemRecord&)>& transform) const {
    // Without a detail or without a list there is nothing to change, so a plain copy is returned
    // and transform is not called. A list that is present but empty goes on and stays present and
    // empty.
    if (!orderDetail || !orderDetail->orderItems) return *this;
    std::vector<OrderItemRecord> lines;
    lines.reserve(orderDetail->orderItems->size());
    // transform runs once for each line, in order, and gives exactly one line back, so lines can
    // be changed but not dropped, added or moved. An empty std::function throws here as soon as
    // there is a line.
    for (const auto& line : *orderDetail->orderItems) lines.push_back(transform(line));
    // Copied only after every line has been transformed, so an exception from transform leaves no
    // half-changed order. This order itself is const and keeps its lines.
    OrderSnapshot next = *this;
    // The detail is known to be present from the check at the top, so it can be dereferenced. Only
    // the lines are replaced: totals such as totalPrice and also localRevision keep their old
    // values, and a caller who changes prices or quantities has to update them.
    next.orderDetail->orderItems = std::move(lines);
    return next;
}

}  // namespace marvo
