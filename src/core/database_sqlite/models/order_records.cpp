#include "core/database_sqlite/models/order_snapshot.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <ostream>
#include <string>

#include "shared/domain/record.h"

namespace marvo {

// Field lists, once per value class: equality, hash, text form and JSON all follow them.
template <>
struct EntityOf<OrderCustomerRecord> {
    using T = OrderCustomerRecord;
    static constexpr auto name = "OrderCustomerRecord";
    static constexpr auto fields = std::tuple{
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
        entityField("name", &T::name),
        entityField("customerType", &T::customerType),
        entityField("phoneNumbers", &T::phoneNumbers),
        entityField("balance", &T::balance),
    };
};
template <>
struct EntityOf<OrderUserRecord> {
    using T = OrderUserRecord;
    static constexpr auto name = "OrderUserRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
        entityField("phoneNumber", &T::phoneNumber),
    };
};
template <>
struct EntityOf<OrderCreatedByRecord> {
    using T = OrderCreatedByRecord;
    static constexpr auto name = "OrderCreatedByRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
    };
};
template <>
struct EntityOf<OrderDebtRecord> {
    using T = OrderDebtRecord;
    static constexpr auto name = "OrderDebtRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("orderId", &T::orderId),
        entityField("orderNumber", &T::orderNumber),
        entityField("externalId", &T::externalId),
        entityField("amount", &T::amount),
        entityField("comment", &T::comment),
        entityField("repaymentDate", &T::repaymentDate),
        entityField("createdBy", &T::createdBy),
        entityField("createdAt", &T::createdAt),
        entityField("status", &T::status),
        entityField("paidAmount", &T::paidAmount),
        entityField("updatedAt", &T::updatedAt),
        entityField("createdAtTz", &T::createdAtTz),
        entityField("repaymentAtTz", &T::repaymentAtTz),
    };
};
template <>
struct EntityOf<OrderDebtPaymentRecord> {
    using T = OrderDebtPaymentRecord;
    static constexpr auto name = "OrderDebtPaymentRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("amount", &T::amount),
    };
};
template <>
struct EntityOf<OrderSkipFieldsRecord> {
    using T = OrderSkipFieldsRecord;
    static constexpr auto name = "OrderSkipFieldsRecord";
    static constexpr auto fields = std::tuple{
        entityField("measurementValue", &T::measurementValue),
        entityField("price", &T::price),
        entityField("archive", &T::archive),
        entityField("sellerAccessToShop", &T::sellerAccessToShop),
        entityField("deletedUser", &T::deletedUser),
        entityField("deletedCustomer", &T::deletedCustomer),
        entityField("deletedCompanyPaymentType", &T::deletedCompanyPaymentType),
        entityField("finishedDraft", &T::finishedDraft),
    };
};
template <>
struct EntityOf<OrderSellerRecord> {
    using T = OrderSellerRecord;
    static constexpr auto name = "OrderSellerRecord";
    static constexpr auto fields = std::tuple{
        entityField("name", &T::name),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
        entityField("phoneNumber", &T::phoneNumber),
        entityField("roles", &T::roles),
    };
};
template <>
struct EntityOf<OrderSellersRecord> {
    using T = OrderSellersRecord;
    static constexpr auto name = "OrderSellersRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("sellerId", &T::sellerId),
        entityField("seller", &T::seller),
    };
};
template <>
struct EntityOf<OrderMarkingCodeInfoRecord> {
    using T = OrderMarkingCodeInfoRecord;
    static constexpr auto name = "OrderMarkingCodeInfoRecord";
    static constexpr auto fields = std::tuple{
        entityField("markingCode", &T::markingCode),
        entityField("returnedByOrderId", &T::returnedByOrderId),
    };
};
template <>
struct EntityOf<OrderPaymentTypeRecord> {
    using T = OrderPaymentTypeRecord;
    static constexpr auto name = "OrderPaymentTypeRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
    };
};
template <>
struct EntityOf<OrderCompanyPaymentTypeRecord> {
    using T = OrderCompanyPaymentTypeRecord;
    static constexpr auto name = "OrderCompanyPaymentTypeRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("companyId", &T::companyId),
        entityField("paymentType", &T::paymentType),
        entityField("token", &T::token),
        entityField("name", &T::name),
        entityField("isCashPaymentType", &T::isCashPaymentType),
        entityField("sequence", &T::sequence),
        entityField("dontShowInMakePayment", &T::dontShowInMakePayment),
        entityField("paymentTypeId", &T::paymentTypeId),
    };
};
template <>
struct EntityOf<OrderMeasurementUnitRecord> {
    using T = OrderMeasurementUnitRecord;
    static constexpr auto name = "OrderMeasurementUnitRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("companyId", &T::companyId),
        entityField("shortName", &T::shortName),
        entityField("precision", &T::precision),
        entityField("isDefault", &T::isDefault),
    };
};
template <>
struct EntityOf<OrderShopMeasurementValueRecord> {
    using T = OrderShopMeasurementValueRecord;
    static constexpr auto name = "OrderShopMeasurementValueRecord";
    static constexpr auto fields = std::tuple{
        entityField("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        entityField("hasTrigger", &T::hasTrigger),
        entityField("shopId", &T::shopId),
        entityField("totalMeasurementValue", &T::totalMeasurementValue),
        entityField("totalMinSupplyPrice", &T::totalMinSupplyPrice),
        entityField("totalMaxSupplyPrice", &T::totalMaxSupplyPrice),
        entityField("totalSupplySum", &T::totalSupplySum),
        entityField("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        entityField("totalActiveMinSupplyPrice", &T::totalActiveMinSupplyPrice),
        entityField("totalActiveMaxSupplyPrice", &T::totalActiveMaxSupplyPrice),
        entityField("totalActiveSupplySum", &T::totalActiveSupplySum),
        entityField("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        entityField("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        entityField("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        entityField("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        entityField("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        entityField("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        entityField("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        entityField("totalInTransferSupplySum", &T::totalInTransferSupplySum),
        entityField("totalWrittenOffMeasurementValue", &T::totalWrittenOffMeasurementValue),
        entityField("importStartedMeasurementValue", &T::importStartedMeasurementValue),
        entityField("isSmallLeft", &T::isSmallLeft),
        entityField("totalRetailSum", &T::totalRetailSum),
        entityField("totalActiveRetailSum", &T::totalActiveRetailSum),
        entityField("totalInactiveRetailSum", &T::totalInactiveRetailSum),
    };
};
template <>
struct EntityOf<OrderCurrencyPriceRecord> {
    using T = OrderCurrencyPriceRecord;
    static constexpr auto name = "OrderCurrencyPriceRecord";
    static constexpr auto fields = std::tuple{
        entityField("currency", &T::currency),
        entityField("retailPrice", &T::retailPrice),
        entityField("minSupplyPrice", &T::minSupplyPrice),
        entityField("maxSupplyPrice", &T::maxSupplyPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("wholesalePrice", &T::wholesalePrice),
        entityField("minPrice", &T::minPrice),
        entityField("maxPrice", &T::maxPrice),
    };
};
template <>
struct EntityOf<OrderProductPromoRecord> {
    using T = OrderProductPromoRecord;
    static constexpr auto name = "OrderProductPromoRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("externalId", &T::externalId),
        entityField("name", &T::name),
        entityField("discountValue", &T::discountValue),
        entityField("discountType", &T::discountType),
        entityField("shopIds", &T::shopIds),
    };
};
template <>
struct EntityOf<OrderShopPriceRecord> {
    using T = OrderShopPriceRecord;
    static constexpr auto name = "OrderShopPriceRecord";
    static constexpr auto fields = std::tuple{
        entityField("shopId", &T::shopId),
        entityField("retailPrice", &T::retailPrice),
        entityField("retailCurrency", &T::retailCurrency),
        entityField("supplyCurrency", &T::supplyCurrency),
        entityField("minSupplyPrice", &T::minSupplyPrice),
        entityField("maxSupplyPrice", &T::maxSupplyPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("wholesalePrice", &T::wholesalePrice),
        entityField("minPrice", &T::minPrice),
        entityField("maxPrice", &T::maxPrice),
        entityField("fromSupplyPrice", &T::fromSupplyPrice),
        entityField("currencyPrices", &T::currencyPrices),
        entityField("promoPrice", &T::promoPrice),
        entityField("promos", &T::promos),
    };
};
template <>
struct EntityOf<OrderSetProductRecord> {
    using T = OrderSetProductRecord;
    static constexpr auto name = "OrderSetProductRecord";
    static constexpr auto fields = std::tuple{
        entityField("productId", &T::productId),
        entityField("measurementValue", &T::measurementValue),
        entityField("imageUrl", &T::imageUrl),
    };
};
template <>
struct EntityOf<OrderCustomFieldRecord> {
    using T = OrderCustomFieldRecord;
    static constexpr auto name = "OrderCustomFieldRecord";
    static constexpr auto fields = std::tuple{
        entityField("customFieldName", &T::customFieldName),
        entityField("customFieldSystemName", &T::customFieldSystemName),
        entityField("customFieldId", &T::customFieldId),
        entityField("customFieldValue", &T::customFieldValue),
        entityField("fromParent", &T::fromParent),
    };
};
template <>
struct EntityOf<OrderProductRecord> {
    using T = OrderProductRecord;
    static constexpr auto name = "OrderProductRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("baseName", &T::baseName),
        entityField("barcode", &T::barcode),
        entityField("sku", &T::sku),
        entityField("categoryName", &T::categoryName),
        entityField("brandName", &T::brandName),
        entityField("categoryId", &T::categoryId),
        entityField("brandId", &T::brandId),
        entityField("mainImageUrl", &T::mainImageUrl),
        entityField("mainImage", &T::mainImage),
        entityField("retailPrice", &T::retailPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("measurementUnit", &T::measurementUnit),
        entityField("productTypeId", &T::productTypeId),
        entityField("shopMeasurementValues", &T::shopMeasurementValues),
        entityField("shopPrices", &T::shopPrices),
        entityField("freePrice", &T::freePrice),
        entityField("amount", &T::amount),
        entityField("giftCardId", &T::giftCardId),
        entityField("giftCardUseType", &T::giftCardUseType),
        entityField("status", &T::status),
        entityField("setProducts", &T::setProducts),
        entityField("customFields", &T::customFields),
        entityField("isMarked", &T::isMarked),
    };
};
template <>
struct EntityOf<OrderShopRecord> {
    using T = OrderShopRecord;
    static constexpr auto name = "OrderShopRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
    };
};
template <>
struct EntityOf<OrderEposInfoRecord> {
    using T = OrderEposInfoRecord;
    static constexpr auto name = "OrderEposInfoRecord";
    static constexpr auto fields = std::tuple{
        entityField("qrCodeUrl", &T::qrCodeUrl),
        entityField("fiscalSign", &T::fiscalSign),
        entityField("terminalId", &T::terminalId),
        entityField("receiptSeq", &T::receiptSeq),
        entityField("dateTime", &T::dateTime),
    };
};
template <>
struct EntityOf<OrderPaymentRecord> {
    using T = OrderPaymentRecord;
    static constexpr auto name = "OrderPaymentRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("companyPaymentTypeId", &T::companyPaymentTypeId),
        entityField("companyPaymentType", &T::companyPaymentType),
        entityField("paidAmount", &T::paidAmount),
        entityField("returnedAmount", &T::returnedAmount),
        entityField("giftCardId", &T::giftCardId),
        entityField("isCertificate", &T::isCertificate),
        entityField("isVoucher", &T::isVoucher),
    };
};
template <>
struct EntityOf<OrderItemRecord> {
    using T = OrderItemRecord;
    static constexpr auto name = "OrderItemRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("sellers", &T::sellers),
        entityField("product", &T::product),
        entityField("productId", &T::productId),
        entityField("productTypeId", &T::productTypeId),
        entityField("productVariantId", &T::productVariantId),
        entityField("name", &T::name),
        entityField("sku", &T::sku),
        entityField("barcode", &T::barcode),
        entityField("retailPrice", &T::retailPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("totalPrice", &T::totalPrice),
        entityField("price", &T::price),
        entityField("salePrice", &T::salePrice),
        entityField("roundingPrice", &T::roundingPrice),
        entityField("discountUnit", &T::discountUnit),
        entityField("discountAmount", &T::discountAmount),
        entityField("discountPercent", &T::discountPercent),
        entityField("discountValue", &T::discountValue),
        entityField("measurementValue", &T::measurementValue),
        entityField("returnedMeasurementValue", &T::returnedMeasurementValue),
        entityField("measurementType", &T::measurementType),
        entityField("sequenceNumber", &T::sequenceNumber),
        entityField("isReturned", &T::isReturned),
        entityField("hasManualDiscount", &T::hasManualDiscount),
        entityField("promoId", &T::promoId),
        entityField("usedWholesalePrice", &T::usedWholesalePrice),
        entityField("returnDaysWithDiscount", &T::returnDaysWithDiscount),
        entityField("freePrice", &T::freePrice),
        entityField("markingCodes", &T::markingCodes),
        entityField("markingCodeInfos", &T::markingCodeInfos),
    };
};
template <>
struct EntityOf<OrderDetailRecord> {
    using T = OrderDetailRecord;
    static constexpr auto name = "OrderDetailRecord";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("orderId", &T::orderId),
        entityField("customerId", &T::customerId),
        entityField("customer", &T::customer),
        entityField("userId", &T::userId),
        entityField("user", &T::user),
        entityField("cashboxName", &T::cashboxName),
        entityField("cashboxId", &T::cashboxId),
        entityField("cashboxHistoryId", &T::cashboxHistoryId),
        entityField("shiftId", &T::shiftId),
        entityField("shopId", &T::shopId),
        entityField("shop", &T::shop),
        entityField("totalPrice", &T::totalPrice),
        entityField("discountValue", &T::discountValue),
        entityField("discountUnit", &T::discountUnit),
        entityField("hasDiscount", &T::hasDiscount),
        entityField("totalProductsMeasurementValue", &T::totalProductsMeasurementValue),
        entityField("totalSetsMeasurementValue", &T::totalSetsMeasurementValue),
        entityField("totalServicesMeasurementValue", &T::totalServicesMeasurementValue),
        entityField("totalReturnedMeasurementValue", &T::totalReturnedMeasurementValue),
        entityField("versionNumber", &T::versionNumber),
        entityField("comment", &T::comment),
        entityField("createdAt", &T::createdAt),
        entityField("orderItems", &T::orderItems),
        entityField("orderPayments", &T::orderPayments),
        entityField("withCashback", &T::withCashback),
        entityField("returnedCashback", &T::returnedCashback),
        entityField("loyaltyBalanceIncome", &T::loyaltyBalanceIncome),
        entityField("loyaltyBalanceOutcome", &T::loyaltyBalanceOutcome),
        entityField("loyaltyPayment", &T::loyaltyPayment),
        entityField("notLoyaltyPayment", &T::notLoyaltyPayment),
        entityField("giftCardPayment", &T::giftCardPayment),
        entityField("isAuthorized", &T::isAuthorized),
        entityField("hasCertificate", &T::hasCertificate),
        entityField("hasVoucher", &T::hasVoucher),
        entityField("promoCodes", &T::promoCodes),
        entityField("withoutCashback", &T::withoutCashback),
        entityField("userHasAuthRole", &T::userHasAuthRole),
        entityField("chequeId", &T::chequeId),
    };
};
template <>
struct EntityOf<OrderSnapshot> {
    using T = OrderSnapshot;
    static constexpr auto name = "OrderSnapshot";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        entityField("createdOffline", &T::createdOffline),
        entityField("localRevision", &T::localRevision),
        entityField("parentId", &T::parentId),
        entityField("companyId", &T::companyId),
        entityField("orderNumber", &T::orderNumber),
        entityField("orderStatus", &T::orderStatus),
        entityField("orderDetail", &T::orderDetail),
        entityField("orderType", &T::orderType),
        entityField("createdAt", &T::createdAt),
        entityField("createdAtUtc", &T::createdAtUtc),
        entityField("futureTime", &T::futureTime),
        entityField("debt", &T::debt),
        entityField("parentOrderDebt", &T::parentOrderDebt),
        entityField("deleted", &T::deleted),
        entityField("webkassaLogQty", &T::webkassaLogQty),
        entityField("eposLogQty", &T::eposLogQty),
        entityField("finishedAt", &T::finishedAt),
        entityField("displayFinishedAt", &T::displayFinishedAt),
        entityField("soldAt", &T::soldAt),
        entityField("soldAtUtc", &T::soldAtUtc),
        entityField("displaySoldAt", &T::displaySoldAt),
        entityField("parkStatus", &T::parkStatus),
        entityField("exchangeDisabled", &T::exchangeDisabled),
        entityField("isPaid", &T::isPaid),
        entityField("syncError", &T::syncError),
        entityField("errorType", &T::errorType),
        entityField("forceEdit", &T::forceEdit),
        entityField("skipFields", &T::skipFields),
        entityField("debtPayments", &T::debtPayments),
        entityField("eposInfo", &T::eposInfo),
    };
};
namespace {

template <class V>
bool sameValue(const V& a, const V& b);

template <class V>
struct Same {
    static bool eq(const V& a, const V& b) { return a == b; }
};
// A real equals itself also when it is NaN; 0.0 equals -0.0.
template <>
struct Same<double> {
    static bool eq(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
};
template <class V>
struct Same<std::optional<V>> {
    static bool eq(const std::optional<V>& a, const std::optional<V>& b) {
        if (!a || !b) return a.has_value() == b.has_value();
        return sameValue(*a, *b);
    }
};
template <class V>
struct Same<std::vector<V>> {
    static bool eq(const std::vector<V>& a, const std::vector<V>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
};

template <Record T>
bool sameRecord(const T& a, const T& b) {
    static_assert(record_detail::declaresEveryMember<T>(), "the field list must name every member");
    if (&a == &b) return true;
    return std::apply([&](const auto&... f) { return (sameValue(a.*(f.member), b.*(f.member)) && ...); },
                      EntityOf<T>::fields);
}

template <class V>
bool sameValue(const V& a, const V& b) {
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
        if (*p >= 'A' && *p <= 'Z') {
            out += '_';
            out += static_cast<char>(*p - 'A' + 'a');
        } else {
            out += *p;
        }
    }
    return out;
}

template <class V>
nlohmann::ordered_json jsonOf(const V& v);

template <Record T>
nlohmann::ordered_json recordJson(const T& v) {
    auto out = nlohmann::ordered_json::object();
    std::apply([&](const auto&... f) { ((out[snakeCase(f.name)] = jsonOf(v.*(f.member))), ...); }, EntityOf<T>::fields);
    return out;
}

template <class V>
nlohmann::ordered_json jsonOf(const V& v) {
    if constexpr (Record<V>) {
        return recordJson(v);
    } else if constexpr (std::is_same_v<V, QString>) {
        return v.toStdString();
    } else if constexpr (requires { v.has_value(); *v; }) {
        if (!v) return nullptr;
        return jsonOf(*v);
    } else if constexpr (requires { v.begin(); v.size(); }) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& e : v) out.push_back(jsonOf(e));
        return out;
    } else {
        return v;
    }
}

}  // namespace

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
    if (!orderDetail || !orderDetail->orderItems) return *this;
    std::vector<OrderItemRecord> lines;
    lines.reserve(orderDetail->orderItems->size());
    for (const auto& line : *orderDetail->orderItems) lines.push_back(transform(line));
    OrderSnapshot next = *this;
    next.orderDetail->orderItems = std::move(lines);
    return next;
}

}  // namespace marvo
