/*
 * Declares the nested value types for the people, debts, products, prices and payment types inside
 * an order, and a macro that declares the same five free functions for each. Larger records hold
 * smaller ones by value, so a copy takes the whole tree. A record held in an optional must already
 * be complete, which is why smaller records come first. The macro stays defined at the end because
 * order_snapshot.h applies it too. Code that calls toJson has to include the full
 * nlohmann/json.hpp, since only the forward header is included here.
 */
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

// The records an order snapshot holds below its header, detail, lines and payments. Plain
// immutable-by-convention values: every field optional, an absent list different from an empty
// one. Equality, hash, text form and JSON come from one field list per record (order_records.cpp)
// rather than from the header, so that this header stays free of the record machinery and can sit
// beside the table declarations.

namespace marvo {

// The customer's id is held in OrderDetailRecord::customerId, so two customers with the same
// names, phones and balance compare equal. Braces without field names fill the struct in
// declaration order, and the first four fields share one type, so swapping two of them still
// compiles.
struct OrderCustomerRecord {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<double> balance;
};

struct OrderUserRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
};

// Has the fields of OrderUserRecord without the phone number, but there is no conversion between
// the two types.
struct OrderCreatedByRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

struct OrderDebtRecord {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    // Doubles hold most decimal fractions approximately: 0.1 + 0.2 gives 0.30000000000000004, so
    // compare this with paidAmount using a tolerance.
    std::optional<double> amount;
    std::optional<QString> comment;
    // Dates here are plain text: the type checks neither format nor zone, and < compares
    // characters, so "10" sorts before "9".
    std::optional<QString> repaymentDate;
    std::optional<OrderCreatedByRecord> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<double> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
};

struct OrderDebtPaymentRecord {
    std::optional<QString> id;
    std::optional<double> amount;
};

struct OrderSkipFieldsRecord {
    std::optional<std::vector<QString>> measurementValue;
    std::optional<std::vector<QString>> price;
    std::optional<std::vector<QString>> archive;
    std::optional<std::vector<QString>> sellerAccessToShop;
    std::optional<std::vector<QString>> deletedUser;
    // An optional bool has three states. if (deletedCustomer) asks whether a value is present, so
    // it also passes for a stored false; value_or(false) reads the flag itself.
    std::optional<bool> deletedCustomer;
    std::optional<std::vector<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
};

struct OrderSellerRecord {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    std::optional<std::vector<QString>> roles;
};

// One link between an order line and a seller; OrderItemRecord::sellers holds a list of these.
// OrderSellerRecord has no id field, so the seller is identified by sellerId.
struct OrderSellersRecord {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    std::optional<OrderSellerRecord> seller;
};

struct OrderMarkingCodeInfoRecord {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
};

struct OrderPaymentTypeRecord {
    std::optional<QString> id;
    std::optional<QString> name;
};

struct OrderCompanyPaymentTypeRecord {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<OrderPaymentTypeRecord> paymentType;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    // Stored apart from paymentType->id, and nothing in the type keeps the two equal. Check
    // paymentType before using ->, which is undefined on an empty optional.
    std::optional<QString> paymentTypeId;
};

struct OrderMeasurementUnitRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    std::optional<QString> precision;
    std::optional<bool> isDefault;
};

// These figures are stored, not computed: raising totalActiveMeasurementValue from 5 to 7 leaves
// totalMeasurementValue and isSmallLeft as they were until code writes them too.
struct OrderShopMeasurementValueRecord {
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
};

struct OrderCurrencyPriceRecord {
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
};

struct OrderProductPromoRecord {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> name;
    std::optional<double> discountValue;
    std::optional<QString> discountType;
    std::optional<std::vector<QString>> shopIds;
};

struct OrderShopPriceRecord {
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    // Stands beside the flat prices above, with no conversion or check between them. A vector
    // allows two entries with the same currency, so a lookup has to settle which one wins.
    std::optional<std::vector<OrderCurrencyPriceRecord>> currencyPrices;
    std::optional<double> promoPrice;
    std::optional<std::vector<OrderProductPromoRecord>> promos;
};

struct OrderSetProductRecord {
    // The product is named by id because OrderProductRecord is still incomplete at this point, and
    // itself contains a list of these records.
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
};

struct OrderCustomFieldRecord {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
};

struct OrderProductRecord {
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
    std::optional<OrderMeasurementUnitRecord> measurementUnit;
    std::optional<QString> productTypeId;
    std::optional<std::vector<OrderShopMeasurementValueRecord>> shopMeasurementValues;
    std::optional<std::vector<OrderShopPriceRecord>> shopPrices;
    std::optional<bool> freePrice;
    std::optional<double> amount;
    // An integer, unlike the text ids around it, with the same type as
    // OrderPaymentRecord::giftCardId. Two absent optionals compare equal, so check for a value
    // before treating equality as a match.
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<std::vector<OrderSetProductRecord>> setProducts;
    std::optional<std::vector<OrderCustomFieldRecord>> customFields;
    std::optional<bool> isMarked;
};

// Equality (every field in order; a real equals itself also when NaN), hash, text form
// "Name(field: value, ...)", JSON with snake_case keys, and gtest printing, for every order record.
#define MARVO_ORDER_VALUE_OPS(T)                              \
    bool operator==(const T& a, const T& b);                 \
    std::size_t qHash(const T& value, std::size_t seed = 0); \
    QString toString(const T& value);                        \
    nlohmann::ordered_json toJson(const T& value);           \
    std::ostream& operator<<(std::ostream& os, const T& value);

// Equal records must give equal hashes for QHash and QSet to find them, and a record holding NaN
// could not be found if it did not equal itself. The functions share the namespace of their types,
// so argument-dependent lookup finds them from Qt and gtest. The expansion ends in its own
// semicolon, so these lines carry none. A new field has to join its record's field list as well,
// since these functions work from that list.
MARVO_ORDER_VALUE_OPS(OrderCustomerRecord)
MARVO_ORDER_VALUE_OPS(OrderUserRecord)
MARVO_ORDER_VALUE_OPS(OrderCreatedByRecord)
MARVO_ORDER_VALUE_OPS(OrderDebtRecord)
MARVO_ORDER_VALUE_OPS(OrderDebtPaymentRecord)
MARVO_ORDER_VALUE_OPS(OrderSkipFieldsRecord)
MARVO_ORDER_VALUE_OPS(OrderSellerRecord)
MARVO_ORDER_VALUE_OPS(OrderSellersRecord)
MARVO_ORDER_VALUE_OPS(OrderMarkingCodeInfoRecord)
MARVO_ORDER_VALUE_OPS(OrderPaymentTypeRecord)
MARVO_ORDER_VALUE_OPS(OrderCompanyPaymentTypeRecord)
MARVO_ORDER_VALUE_OPS(OrderMeasurementUnitRecord)
MARVO_ORDER_VALUE_OPS(OrderShopMeasurementValueRecord)
MARVO_ORDER_VALUE_OPS(OrderCurrencyPriceRecord)
MARVO_ORDER_VALUE_OPS(OrderProductPromoRecord)
MARVO_ORDER_VALUE_OPS(OrderShopPriceRecord)
MARVO_ORDER_VALUE_OPS(OrderSetProductRecord)
MARVO_ORDER_VALUE_OPS(OrderCustomFieldRecord)
MARVO_ORDER_VALUE_OPS(OrderProductRecord)

}  // namespace marvo
