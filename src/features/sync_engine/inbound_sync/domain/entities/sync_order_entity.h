/*
 * Defines the value structs that hold one inbound order as a tree, and for each struct a Fields
 * specialisation that pairs a text name with every member. SyncOrderEntity is the root: it holds
 * the order body, two debts, the debt repayments and the fiscal logs, and the body holds lines and
 * payments, with each line carrying its own copy of the product. The structs have no methods and
 * share no state; generic code reaches their members through the lists. Children are declared
 * before parents because std::optional needs a complete type. A member and its list entry have to
 * be changed together.
 */
#pragma once

// The inbound order entity family, declared once through their field lists. Each mirrors the
// orders API record of the same shape member for member (the mapper matches them by name).

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "features/sync_engine/inbound_sync/domain/entities/date_time_value_ops.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_set_product_entity.h"
#include "shared/domain/record.h"

namespace marvo {

// The company payment type of a payment as printed.
struct SyncOrderCompanyPaymentTypeEntity {
    // An empty optional means that no value is held, which is not the same as an empty QString.
    // Reading it with *id while it is empty is undefined behaviour, so test it or use value_or
    // first. The same holds for the other optional members of the family.
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
};

// One payment of the order.
struct SyncOrderPaymentsEntity {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    // The nested type is held by value, so a copied payment owns its own copy. This object and
    // companyPaymentTypeId above are separate optionals and nothing here ties them: either can be
    // present without the other, and the ids in them are not compared.
    std::optional<SyncOrderCompanyPaymentTypeEntity> companyPaymentType;
    // Paid and returned amounts stay two independent values and are not netted here. With
    // paidAmount 100 and returnedAmount absent there is no second number to subtract, so the
    // caller has to settle what absence means before doing the sum.
    std::optional<Num> paidAmount;
    std::optional<Num> returnedAmount;
    // A number, while the ids around it are text. The product copied into an order line declares
    // its giftCardId as Num too, so the two can be compared without conversion; changing the type
    // in one place alone would end that.
    std::optional<Num> giftCardId;
    // An optional bool has three states. `if (isCertificate)` asks whether a value is present and
    // is therefore true for a held false; use value_or(false) to ask for the flag itself.
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
};

// The customer as printed on the order; `phoneNumbers` is never absent.
struct SyncOrderCustomerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> customerType;
    // A plain vector, so an unsent list and one sent empty look the same here. Loops need no
    // presence check, unlike the optional lists in the order body, but front() is still undefined
    // while the vector is empty.
    std::vector<QString> phoneNumbers;
    std::optional<Num> balance;
};

// The cashier.
struct SyncOrderUserEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    // The cashier has a single optional number where the customer has a list, so code that formats
    // both kinds of person cannot read the phone in the same way.
    std::optional<QString> phoneNumber;
};

// The shop as printed on the order.
struct SyncOrderShopEntity {
    std::optional<QString> id;
    std::optional<QString> name;
};

// The user who recorded a debt.
struct SyncOrderCreatedByEntity {
    // These members also exist in SyncOrderUserEntity, but the types are unrelated to the
    // compiler: one does not convert to the other, and a field added there does not appear here.
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

// A customer debt attached to an order; its times stay text.
struct SyncOrderDebtEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    // The debt and the paidAmount below are both optional, and no remaining sum is stored or
    // derived. Code that needs the remainder has to handle either figure being absent.
    std::optional<Num> amount;
    std::optional<QString> comment;
    // Held as text, so `<` compares characters and not time: "10:00" sorts before "2:00". Parse it
    // before ordering debts or testing whether one is overdue.
    std::optional<QString> repaymentDate;
    std::optional<SyncOrderCreatedByEntity> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<Num> paidAmount;
    std::optional<QString> updatedAt;
    // This and repaymentAtTz are texts of their own and are not derived here from createdAt and
    // repaymentDate. Changing one of a pair leaves the other as it was.
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
};

// A debt repayment listed on the order; `amount` is 0 when the server sent none.
struct SyncOrderDebtPaymentEntity {
    std::optional<QString> id;
    // A plain double, unlike the optional Num used for the debt's own amount, so absence cannot be
    // expressed: a repayment without an amount and one sent with 0 both hold 0.0. The initialiser
    // matters, because a default-initialised entity would otherwise hold an indeterminate value.
    double amount = 0.0;
};

// One fiscal-module log of the order.
struct SyncOrderEposLogEntity {
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> orderId;
    std::optional<QString> chequeId;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    // Text here, whereas shiftId in the order body is a qint64. Comparing the two takes a
    // conversion that can fail, for instance on empty text, so check its result.
    std::optional<QString> shiftId;
    std::optional<QString> qrCode;
    std::optional<QString> fiscalSign;
    std::optional<QString> userId;
    std::optional<QString> createdAt;
    // A log with deletedAt set can sit in the order's list beside the others, since nothing here
    // filters them. Code that counts or prints logs has to decide whether to skip it.
    std::optional<QString> deletedAt;
    std::optional<QString> createdAtEpos;
};

// The seller as printed; `roles` is never absent.
struct SyncOrderSellerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    // Empty when there are no roles, with no way to tell from this member whether the server sent
    // an empty list or none.
    std::vector<QString> roles;
};

// One seller credited with a line.
struct SyncOrderSellersEntity {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    // SyncOrderSellerEntity has no id of its own, so sellerId above is the only key to the person
    // even when this object is present. When it is absent, the names are missing but the credit
    // can still be attributed through sellerId.
    std::optional<SyncOrderSellerEntity> seller;
};

// A marking code with the order that returned its unit.
struct SyncOrderMarkingCodeInfoEntity {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
};

// The unit of measurement of the line's product.
struct SyncOrderMeasurementUnitEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    // Text, so it has to be parsed before it can round a quantity. QString::toInt returns 0 on
    // failure, which looks like a real precision of 0 unless its ok flag is checked.
    std::optional<QString> precision;
    std::optional<bool> isDefault;
};

// A custom field value of the line's product.
struct SyncOrderCustomFieldEntity {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    // The value is text whatever kind of field it belongs to, so numbers and flags need parsing.
    // Check has_value() before isEmpty(), as an absent value and an empty text are two states.
    std::optional<QString> customFieldValue;
};

// Prices of the line's product in one shop.
struct SyncOrderShopPricesEntity {
    // The product keeps these rows in a vector and not in a map by shop. Finding the prices of one
    // shop is a scan, and the types rule out neither two rows with the same shopId nor a row
    // without one.
    std::optional<QString> shopId;
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<Num> wholesalePrice;
    // The lower and upper bounds are independent optionals, and nothing here checks that both are
    // present or that the first is not above the second. Test the pair before clamping a price,
    // because std::clamp is undefined when the bounds are reversed.
    std::optional<Num> minPrice;
    std::optional<Num> maxPrice;
    std::optional<Num> minSupplyPrice;
    std::optional<Num> maxSupplyPrice;
};

// Stock figures of the line's product in one shop (reals already on the wire).
struct SyncOrderShopMeasurementValueEntity {
    // These figures are binary floating point, while the catalogue's
    // SyncProductShopMeasurementValuesEntity uses Num for the same names. Sums can be off in the
    // last digits (0.1 + 0.2 does not equal 0.3), so compare them with a tolerance.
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
    // Inactive stock has a quantity, a supply sum and a retail sum here, but no minimum or maximum
    // supply price, whereas active stock has both. The catalogue struct does carry that inactive
    // pair, so logic shared between the two cannot rely on it.
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    // The name is matched as text by the mapper, so this exact spelling has to stay the same in
    // the member, in its list entry and in the API record.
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

// The product as copied into an order line.
struct SyncOrderProductEntity {
    // The copy is separate from the catalogue's SyncProductEntity and has a smaller set of fields.
    // Nothing links the two objects, so a later change to the catalogue product does not reach an
    // order line that is already held.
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
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<SyncOrderMeasurementUnitEntity> measurementUnit;
    std::optional<QString> productTypeId;
    // Three cases are kept apart: no list, a list with no rows, and a list with rows. Testing the
    // optional alone does not prove that there is a first element to read.
    std::optional<std::vector<SyncOrderShopMeasurementValueEntity>> shopMeasurementValues;
    std::optional<std::vector<SyncOrderShopPricesEntity>> shopPrices;
    // The element type comes from its own header and is used by the catalogue product as well, so
    // changing it affects both families.
    std::optional<std::vector<SyncSetProductEntity>> setProducts;
    std::optional<bool> freePrice;
    std::optional<bool> isMarked;
    std::optional<Num> amount;
    std::optional<Num> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<std::vector<SyncOrderCustomFieldEntity>> customFields;
};

// One order line; `promoIds` is carried as sent.
struct SyncOrderItemsEntity {
    std::optional<QString> id;
    std::optional<std::vector<SyncOrderSellersEntity>> sellers;
    std::optional<SyncOrderProductEntity> product;
    // The line has its own product id beside the copied product, whose id is optional too. Nothing
    // keeps the two equal, and the copy may be absent while this id is present.
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<Num> totalPrice;
    // The prices of a line are independent values and none is computed from another here. Changing
    // price or measurementValue leaves totalPrice, salePrice and roundingPrice as they were.
    std::optional<Num> price;
    std::optional<Num> salePrice;
    std::optional<Num> roundingPrice;
    // Read this together with discountUnit: a bare 10 does not say whether it is a share or a sum.
    // The unit is free text and can be absent while the value is present.
    std::optional<Num> discountValue;
    std::optional<QString> discountUnit;
    std::optional<Num> discountAmount;
    std::optional<Num> discountPercent;
    // A Num and not an integer, so a line can hold a quantity such as 1.5; code that counts units
    // by truncating would lose the 0.5. returnedMeasurementValue is separate and is not subtracted
    // from it here.
    std::optional<Num> measurementValue;
    std::optional<Num> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<Num> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    // Kept as raw JSON with no std::optional around it, so whether anything usable arrived has to
    // be read from the JsonValue itself. Check its kind before treating it as a list of ids.
    JsonValue promoIds;
    std::optional<bool> usedWholesalePrice;
    std::optional<Num> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<std::vector<QString>> markingCodes;
    // Match these entries to markingCodes by the code and not by position: nothing ties the
    // lengths or the order of the two lists, and either can be absent.
    std::optional<std::vector<SyncOrderMarkingCodeInfoEntity>> markingCodeInfos;
};

// The order body: customer, cashier, shop, totals, lines, payments, promo codes.
struct SyncOrderDetailEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<SyncOrderCustomerEntity> customer;
    std::optional<QString> userId;
    std::optional<SyncOrderUserEntity> user;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<QString> chequeId;
    // A 64-bit integer, so large ids survive intact. Passing it through a double would not be
    // equivalent, since a double represents every whole number only up to 9007199254740992.
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<SyncOrderShopEntity> shop;
    std::optional<Num> totalPrice;
    std::optional<Num> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<Num> totalProductsMeasurementValue;
    std::optional<Num> totalSetsMeasurementValue;
    std::optional<Num> totalServicesMeasurementValue;
    std::optional<Num> totalReturnedMeasurementValue;
    std::optional<Num> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    // An absent list says that no lines were held, which is not the same as an order with zero
    // lines. Code that replaces stored lines should keep these cases apart, and must test the
    // optional before iterating.
    std::optional<std::vector<SyncOrderItemsEntity>> orderItems;
    std::optional<std::vector<SyncOrderPaymentsEntity>> orderPayments;
    // A number, though the name reads like a flag. The flag is withoutCashback further down, and
    // nothing here makes one the opposite of the other.
    std::optional<Num> withCashback;
    std::optional<Num> returnedCashback;
    std::optional<Num> loyaltyBalanceIncome;
    std::optional<Num> loyaltyBalanceOutcome;
    // The loyalty and non-loyalty payments are two separate sums. Nothing here makes them add up
    // to totalPrice, so do not derive one from the other without checking that both are present.
    std::optional<Num> loyaltyPayment;
    std::optional<Num> notLoyaltyPayment;
    std::optional<Num> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<std::vector<QString>> promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
};

// An order as inbound synchronisation holds it between the server's answer and the order store.
// Times stay the server's texts, except `updatedAt`: the instant in UTC that advances the
// order watermark (absent when the server sent none or an unreadable time).
struct SyncOrderEntity {
    // Even the order's key is optional, so an order without an id can be held. Code that stores or
    // looks up by id has to test for it first.
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    // The body may be absent, so reaching a line takes two checks: orderDetail, then its
    // orderItems. It is held in place, so copying the entity copies the whole tree including its
    // vectors; pass it by const reference or move it.
    std::optional<SyncOrderDetailEntity> orderDetail;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    // A second text beside createdAt, with no conversion between them here. The same goes for
    // soldAt and soldAtUtc, so code that sets one of a pair has to set the other itself.
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    // Both debts have the same type, so the compiler will not notice if they are exchanged. Each
    // has its own presence and is to be tested separately.
    std::optional<SyncOrderDebtEntity> debt;
    std::optional<SyncOrderDebtEntity> parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<Num> webkassaLogQty;
    // A figure of its own and not the size of eposLogs: the list can be absent while this is
    // present, so neither stands in for the other.
    std::optional<Num> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    // The only QDateTime in the family. An unreadable time has to become an empty optional and not
    // an invalid QDateTime, so code that fills this member must check isValid() first; otherwise
    // an invalid time could reach the watermark.
    std::optional<QDateTime> updatedAt;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<std::vector<SyncOrderDebtPaymentEntity>> orderDebtPayments;
    std::optional<std::vector<SyncOrderEposLogEntity>> eposLogs;
};

// The specialisation attaches the list from outside, so the struct stays a plain aggregate. It has
// to be declared before any code causes Fields to be instantiated for this type, which is why it
// lives in the same header as the struct.
template <>
struct Fields<SyncOrderCompanyPaymentTypeEntity> {
    using T = SyncOrderCompanyPaymentTypeEntity;
    // A hand-written text: renaming the struct does not change it, so the two have to be kept in
    // step by hand.
    static constexpr auto name = "SyncOrderCompanyPaymentTypeEntity";
    // The compiler checks the member pointer but not the text beside it. Renaming a member without
    // touching its entry fails to build, while a mistyped text, or a new member left out, builds
    // without a word. The entries are function arguments, so no comma may follow the last one.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("paymentTypeId", &T::paymentTypeId)
    );
};

template <>
struct Fields<SyncOrderPaymentsEntity> {
    using T = SyncOrderPaymentsEntity;
    static constexpr auto name = "SyncOrderPaymentsEntity";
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
struct Fields<SyncOrderCustomerEntity> {
    using T = SyncOrderCustomerEntity;
    static constexpr auto name = "SyncOrderCustomerEntity";
    // Optionals and the plain phoneNumbers vector stand in one list without any type being
    // written, because each member pointer carries the type of its member.
    static constexpr auto fields = entries(
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("customerType", &T::customerType),
        field("phoneNumbers", &T::phoneNumbers),
        field("balance", &T::balance)
    );
};

template <>
struct Fields<SyncOrderUserEntity> {
    using T = SyncOrderUserEntity;
    static constexpr auto name = "SyncOrderUserEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber)
    );
};

template <>
struct Fields<SyncOrderShopEntity> {
    using T = SyncOrderShopEntity;
    static constexpr auto name = "SyncOrderShopEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<SyncOrderCreatedByEntity> {
    using T = SyncOrderCreatedByEntity;
    static constexpr auto name = "SyncOrderCreatedByEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName)
    );
};

template <>
struct Fields<SyncOrderDebtEntity> {
    using T = SyncOrderDebtEntity;
    static constexpr auto name = "SyncOrderDebtEntity";
    // Texts and amounts are mixed here, and amount and paidAmount share a type. Exchanging their
    // pointers would still build and would swap the two sums wherever the list is used.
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
struct Fields<SyncOrderDebtPaymentEntity> {
    using T = SyncOrderDebtPaymentEntity;
    static constexpr auto name = "SyncOrderDebtPaymentEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("amount", &T::amount)
    );
};

template <>
struct Fields<SyncOrderEposLogEntity> {
    using T = SyncOrderEposLogEntity;
    static constexpr auto name = "SyncOrderEposLogEntity";
    // Every member of this struct is an optional QString, so the types give no help against a
    // crossed pair. When editing, compare the text with the pointer on each row.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sessionId", &T::sessionId),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("orderId", &T::orderId),
        field("chequeId", &T::chequeId),
        field("terminalId", &T::terminalId),
        field("receiptSeq", &T::receiptSeq),
        field("shiftId", &T::shiftId),
        field("qrCode", &T::qrCode),
        field("fiscalSign", &T::fiscalSign),
        field("userId", &T::userId),
        field("createdAt", &T::createdAt),
        field("deletedAt", &T::deletedAt),
        field("createdAtEpos", &T::createdAtEpos)
    );
};

template <>
struct Fields<SyncOrderSellerEntity> {
    using T = SyncOrderSellerEntity;
    static constexpr auto name = "SyncOrderSellerEntity";
    static constexpr auto fields = entries(
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber),
        field("roles", &T::roles)
    );
};

template <>
struct Fields<SyncOrderSellersEntity> {
    using T = SyncOrderSellersEntity;
    static constexpr auto name = "SyncOrderSellersEntity";
    // The seller entry leads to another record type, whose own specialisation stands above. A
    // nested type needs its list too if generic code is to go below this level.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sellerId", &T::sellerId),
        field("seller", &T::seller)
    );
};

template <>
struct Fields<SyncOrderMarkingCodeInfoEntity> {
    using T = SyncOrderMarkingCodeInfoEntity;
    static constexpr auto name = "SyncOrderMarkingCodeInfoEntity";
    static constexpr auto fields = entries(
        field("markingCode", &T::markingCode),
        field("returnedByOrderId", &T::returnedByOrderId)
    );
};

template <>
struct Fields<SyncOrderMeasurementUnitEntity> {
    using T = SyncOrderMeasurementUnitEntity;
    static constexpr auto name = "SyncOrderMeasurementUnitEntity";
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
struct Fields<SyncOrderCustomFieldEntity> {
    using T = SyncOrderCustomFieldEntity;
    static constexpr auto name = "SyncOrderCustomFieldEntity";
    static constexpr auto fields = entries(
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldId", &T::customFieldId),
        field("customFieldValue", &T::customFieldValue)
    );
};

template <>
struct Fields<SyncOrderShopPricesEntity> {
    using T = SyncOrderShopPricesEntity;
    static constexpr auto name = "SyncOrderShopPricesEntity";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice)
    );
};

template <>
struct Fields<SyncOrderShopMeasurementValueEntity> {
    using T = SyncOrderShopMeasurementValueEntity;
    static constexpr auto name = "SyncOrderShopMeasurementValueEntity";
    // Many names differ by one word, such as Active against Inactive, and apart from two flags and
    // the shop id the members are all optional doubles. A row made by copying needs both its text
    // and its pointer changed.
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
struct Fields<SyncOrderProductEntity> {
    using T = SyncOrderProductEntity;
    static constexpr auto name = "SyncOrderProductEntity";
    // The unit, shop stock, shop price and custom field types nested here have their lists above,
    // so they are already declared at this point. Keep that order when adding another nested type.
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
        field("setProducts", &T::setProducts),
        field("freePrice", &T::freePrice),
        field("isMarked", &T::isMarked),
        field("amount", &T::amount),
        field("giftCardId", &T::giftCardId),
        field("giftCardUseType", &T::giftCardUseType),
        field("status", &T::status),
        field("customFields", &T::customFields)
    );
};

template <>
struct Fields<SyncOrderItemsEntity> {
    using T = SyncOrderItemsEntity;
    static constexpr auto name = "SyncOrderItemsEntity";
    // promoId and promoIds differ by one letter but not by one type: the first is optional text,
    // the second raw JSON. Check that each text still points to its own member after an edit.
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
        field("discountValue", &T::discountValue),
        field("discountUnit", &T::discountUnit),
        field("discountAmount", &T::discountAmount),
        field("discountPercent", &T::discountPercent),
        field("measurementValue", &T::measurementValue),
        field("returnedMeasurementValue", &T::returnedMeasurementValue),
        field("measurementType", &T::measurementType),
        field("sequenceNumber", &T::sequenceNumber),
        field("isReturned", &T::isReturned),
        field("hasManualDiscount", &T::hasManualDiscount),
        field("promoId", &T::promoId),
        field("promoIds", &T::promoIds),
        field("usedWholesalePrice", &T::usedWholesalePrice),
        field("returnDaysWithDiscount", &T::returnDaysWithDiscount),
        field("freePrice", &T::freePrice),
        field("markingCodes", &T::markingCodes),
        field("markingCodeInfos", &T::markingCodeInfos)
    );
};

template <>
struct Fields<SyncOrderDetailEntity> {
    using T = SyncOrderDetailEntity;
    static constexpr auto name = "SyncOrderDetailEntity";
    // userId with user, shopId with shop and customerId with customer are listed as separate
    // entries, so a body that has only the id remains distinct from one that also has the object.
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
        field("chequeId", &T::chequeId),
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
        field("userHasAuthRole", &T::userHasAuthRole)
    );
};

template <>
struct Fields<SyncOrderEntity> {
    using T = SyncOrderEntity;
    static constexpr auto name = "SyncOrderEntity";
    // The updatedAt entry is the only one that passes byHook, and it is also the only QDateTime in
    // the list. Keep the marker when moving or copying the row; without it the entry would become
    // an ordinary two-argument one like the rest.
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
        field("updatedAt", &T::updatedAt, byHook),
        field("displaySoldAt", &T::displaySoldAt),
        field("parkStatus", &T::parkStatus),
        field("exchangeDisabled", &T::exchangeDisabled),
        field("orderDebtPayments", &T::orderDebtPayments),
        field("eposLogs", &T::eposLogs)
    );
};

}  // namespace marvo
