/*
 * Turns a stored order snapshot into the entity that screens use, together with the sync errors
 * handed in beside it. Control enters at dbOrderToEntity and descends through the toEntity
 * overloads, chosen by record type, while dbOrderItemToEntity can also be called alone for a
 * single item. Most absent parts are read through orEmpty and come out as present parts with
 * default fields; the parent debt and a debt's creator stay absent. Error data may itself hold a
 * server order, which is turned into a snapshot and sent through dbOrderToEntity again.
 */
#include "shared/data/order_snapshot_entity_mapper.h"

#include "core/services/logging/log.h"
#include "shared/data/order_dto_snapshot_mapper.h"

#include <stdexcept>

#include "shared/data/mapper_numbers.h"
#include "shared/data/order_seller_names.h"

namespace marvo {
namespace {

// The held value, or an empty one: read in place, where value_or() copied the whole record (an
// order with every line, a detail with its customer) before a field was read.
template <typename T>
const T& orEmpty(const std::optional<T>& value) {
    // One constant per type, built on first use and kept until the program ends, so the returned
    // reference stays valid when the optional is empty. When it holds a value, the reference
    // points into the optional and lasts only as long as that does.
    static const T empty{};
    return value ? *value : empty;
}
// A temporary would otherwise bind to the const reference above. This overload is the better match
// for it, so a call on a function's returned optional fails to compile; store the optional in a
// variable first.
template <typename T>
const T& orEmpty(const std::optional<T>&& value) = delete;  // it would outlive the value

// An absent unit gives an entity whose fields have the record's defaults, so the caller gets a
// unit in either case and has to look at its fields to tell the two apart.
MeasurementUnitEntity toEntity(const std::optional<OrderMeasurementUnitRecord>& r) {
    const OrderMeasurementUnitRecord& u = orEmpty(r);
    return {.id = u.id, .name = u.name, .companyId = u.companyId, .shortName = u.shortName,
            .precision = u.precision, .isDefault = u.isDefault};
}

// Designated initialisers must follow the declaration order of the entity, so a new field goes in
// at its declared place. The figures are passed on without normalisedNumber, matching the mapper
// that writes them.
ShopMeasurementValueEntity toEntity(const OrderShopMeasurementValueRecord& r) {
    return {
        .smallLeftMeasurementValue = r.smallLeftMeasurementValue,
        .hasTrigger = r.hasTrigger,
        .shopId = r.shopId,
        .totalMeasurementValue = r.totalMeasurementValue,
        .totalMinSupplyPrice = r.totalMinSupplyPrice,
        .totalMaxSupplyPrice = r.totalMaxSupplyPrice,
        .totalSupplySum = r.totalSupplySum,
        .totalActiveMeasurementValue = r.totalActiveMeasurementValue,
        .totalActiveMinSupplyPrice = r.totalActiveMinSupplyPrice,
        .totalActiveMaxSupplyPrice = r.totalActiveMaxSupplyPrice,
        .totalActiveSupplySum = r.totalActiveSupplySum,
        .totalInactiveMeasurementValue = r.totalInactiveMeasurementValue,
        .totalInactiveSupplySum = r.totalInactiveSupplySum,
        .totalSoldMeasurementValue = r.totalSoldMeasurementValue,
        .totalImportedMeasurementValue = r.totalImportedMeasurementValue,
        .totalTransferArrivedMeasurementValue = r.totalTransferArrivedMeasurementValue,
        .totalTransferedMeasurementValue = r.totalTransferedMeasurementValue,
        .totalInTransferMeasurementValue = r.totalInTransferMeasurementValue,
        .totalInTransferSupplySum = r.totalInTransferSupplySum,
        .totalWrittenOffMeasurementValue = r.totalWrittenOffMeasurementValue,
        .importStartedMeasurementValue = r.importStartedMeasurementValue,
        .isSmallLeft = r.isSmallLeft,
        .totalRetailSum = r.totalRetailSum,
        .totalActiveRetailSum = r.totalActiveRetailSum,
        .totalInactiveRetailSum = r.totalInactiveRetailSum,
    };
}

// The order here is that of ShopPriceEntity, with the supply price limits last, and differs from
// the order in which the writing mapper assigns them; the names keep the pairs right.
ShopPriceEntity toEntity(const OrderShopPriceRecord& r) {
    return {.shopId = r.shopId,
            .retailPrice = normalisedNumber(r.retailPrice),
            .supplyPrice = normalisedNumber(r.supplyPrice),
            .wholesalePrice = normalisedNumber(r.wholesalePrice),
            .minPrice = normalisedNumber(r.minPrice),
            .maxPrice = normalisedNumber(r.maxPrice),
            .minSupplyPrice = normalisedNumber(r.minSupplyPrice),
            .maxSupplyPrice = normalisedNumber(r.maxSupplyPrice)};
}

SetProductEntity toEntity(const OrderSetProductRecord& r) {
    return {.productId = r.productId, .measurementValue = r.measurementValue, .imageUrl = r.imageUrl};
}

CustomFieldEntity toEntity(const OrderCustomFieldRecord& r) {
    return {.customFieldName = r.customFieldName,
            .customFieldSystemName = r.customFieldSystemName,
            .customFieldId = r.customFieldId,
            .customFieldValue = r.customFieldValue};
}

// Accepts the optional itself, so an item stored without a product still gets a product entity,
// with default fields and whatever mapList and normalisedNumber make of the empty values.
ProductEntity toEntity(const std::optional<OrderProductRecord>& record) {
    const OrderProductRecord& p = orEmpty(record);
    ProductEntity e;
    e.id = p.id;
    e.name = p.name;
    e.baseName = p.baseName;
    e.barcode = p.barcode;
    e.sku = p.sku;
    e.categoryName = p.categoryName;
    e.brandName = p.brandName;
    e.categoryId = p.categoryId;
    e.brandId = p.brandId;
    e.mainImageUrl = p.mainImageUrl;
    e.mainImage = p.mainImage;
    e.retailPrice = normalisedNumber(p.retailPrice);
    e.supplyPrice = normalisedNumber(p.supplyPrice);
    e.measurementUnit = toEntity(p.measurementUnit);
    e.productTypeId = p.productTypeId;
    e.isMarked = p.isMarked;
    // The lambda's parameter type settles which toEntity overload runs; the bare function name
    // would be ambiguous, since the overloads share it.
    e.shopMeasurementValues = mapList<ShopMeasurementValueEntity>(
        p.shopMeasurementValues, [](const OrderShopMeasurementValueRecord& r) { return toEntity(r); });
    e.shopPrices = mapList<ShopPriceEntity>(p.shopPrices, [](const OrderShopPriceRecord& r) { return toEntity(r); });
    e.amount = normalisedNumber(p.amount);
    e.giftCardId = p.giftCardId;
    e.giftCardUseType = p.giftCardUseType;
    e.status = p.status;
    e.freePrice = p.freePrice;
    e.setProducts =
        mapList<SetProductEntity>(p.setProducts, [](const OrderSetProductRecord& r) { return toEntity(r); });
    e.customFields =
        mapList<CustomFieldEntity>(p.customFields, [](const OrderCustomFieldRecord& r) { return toEntity(r); });
    return e;
}

// The names are adjusted on the way out: if the record has a display name, its first and last
// words replace the stored first and last names. A record with the name "One Two Three" gives
// "One" and "Three" whatever its other two fields say; with no name the stored ones are kept.
SellerEntity toEntity(const std::optional<OrderSellerRecord>& record) {
    const OrderSellerRecord& s = orEmpty(record);
    return withNamesFromDisplayName(SellerEntity{
        .name = s.name, .firstName = s.firstName, .lastName = s.lastName, .phoneNumber = s.phoneNumber, .roles = s.roles});
}

// The payment entity holds its type by value, so a missing type record becomes one with default
// fields. companyPaymentTypeId is still taken from the payment, and can be set when the nested
// type is empty.
OrderPaymentEntity toEntity(const OrderPaymentRecord& r) {
    const OrderCompanyPaymentTypeRecord& type = orEmpty(r.companyPaymentType);
    return {.id = r.id,
            .companyPaymentTypeId = r.companyPaymentTypeId,
            .companyPaymentType = {.id = type.id, .name = type.name, .paymentTypeId = type.paymentTypeId},
            .paidAmount = normalisedNumber(r.paidAmount),
            .returnedAmount = normalisedNumber(r.returnedAmount),
            .giftCardId = r.giftCardId,
            .isCertificate = r.isCertificate,
            .isVoucher = r.isVoucher};
}

// Takes a record, not an optional, so the caller decides what absence means: dbOrderToEntity
// passes an empty record for the order's own debt and skips the call for the parent's.
DebtEntity toEntity(const OrderDebtRecord& r) {
    DebtEntity e{.id = r.id,
                 .orderId = r.orderId,
                 .orderNumber = r.orderNumber,
                 .externalId = r.externalId,
                 .amount = normalisedNumber(r.amount),
                 .comment = r.comment,
                 .repaymentDate = r.repaymentDate,
                 .createdBy = std::nullopt,
                 .createdAt = r.createdAt,
                 .status = r.status,
                 .paidAmount = normalisedNumber(r.paidAmount),
                 .updatedAt = r.updatedAt,
                 .createdAtTz = r.createdAtTz,
                 .repaymentAtTz = r.repaymentAtTz};
    // The creator is set only when stored. Reading it through orEmpty, as the detail does for its
    // customer, would make every debt appear to have a creator.
    if (r.createdBy) {
        e.createdBy = CreatedByEntity{.id = r.createdBy->id,
                                      .name = r.createdBy->name,
                                      .firstName = r.createdBy->firstName,
                                      .lastName = r.createdBy->lastName};
    }
    return e;
}

// Builds a full detail even from an empty optional. Customer, user and shop are likewise always
// set on the result, so testing whether they hold a value says nothing about what was stored;
// compare their fields or the ids beside them instead.
OrderDetailEntity toEntity(const std::optional<OrderDetailRecord>& record) {
    const OrderDetailRecord& d = orEmpty(record);
    OrderDetailEntity e;
    e.id = d.id;
    e.orderId = d.orderId;
    e.customerId = d.customerId;
    const OrderCustomerRecord& c = orEmpty(d.customer);
    e.customer = OrderCustomerEntity{.name = c.name,
                                     .firstName = c.firstName,
                                     .lastName = c.lastName,
                                     .customerType = c.customerType,
                                     .phoneNumbers = c.phoneNumbers,
                                     .balance = c.balance};
    e.userId = d.userId;
    // The reference is either into the record or to the shared empty user, so nothing is copied
    // until the fields are read. User and shop are then filled field by field, which leaves the
    // entity fields not named here at their defaults.
    const OrderUserRecord& u = orEmpty(d.user);
    UserEntity user;
    user.id = u.id;
    user.name = u.name;
    user.firstName = u.firstName;
    user.lastName = u.lastName;
    user.phoneNumber = u.phoneNumber;
    e.user = user;
    e.cashboxId = d.cashboxId;
    e.cashboxName = d.cashboxName;
    e.cashboxHistoryId = d.cashboxHistoryId;
    e.chequeId = d.chequeId;
    e.shopId = d.shopId;
    e.shiftId = d.shiftId;
    const OrderShopRecord& s = orEmpty(d.shop);
    ShopEntity shop;
    shop.id = s.id;
    shop.name = s.name;
    e.shop = shop;
    e.totalPrice = normalisedNumber(d.totalPrice);
    e.discountValue = normalisedNumber(d.discountValue);
    e.discountUnit = d.discountUnit;
    e.hasDiscount = d.hasDiscount;
    e.totalProductsMeasurementValue = normalisedNumber(d.totalProductsMeasurementValue);
    e.totalSetsMeasurementValue = normalisedNumber(d.totalSetsMeasurementValue);
    e.totalServicesMeasurementValue = normalisedNumber(d.totalServicesMeasurementValue);
    e.totalReturnedMeasurementValue = normalisedNumber(d.totalReturnedMeasurementValue);
    e.versionNumber = d.versionNumber;
    e.comment = d.comment;
    e.createdAt = d.createdAt;
    // Items go through the public mapper, so an item inside an order and one mapped alone come out
    // the same. Payments need a lambda because their mapper is one of the toEntity overloads.
    e.orderItems = mapList<OrderItemEntity>(d.orderItems, dbOrderItemToEntity);
    e.orderPayments =
        mapList<OrderPaymentEntity>(d.orderPayments, [](const OrderPaymentRecord& r) { return toEntity(r); });
    e.promoCodes = d.promoCodes;
    e.withCashback = d.withCashback;
    e.returnedCashback = d.returnedCashback;
    e.loyaltyBalanceIncome = normalisedNumber(d.loyaltyBalanceIncome);
    e.loyaltyBalanceOutcome = normalisedNumber(d.loyaltyBalanceOutcome);
    e.loyaltyPayment = normalisedNumber(d.loyaltyPayment);
    e.notLoyaltyPayment = normalisedNumber(d.notLoyaltyPayment);
    e.giftCardPayment = d.giftCardPayment;
    e.isAuthorized = d.isAuthorized;
    e.hasCertificate = d.hasCertificate;
    e.hasVoucher = d.hasVoucher;
    e.withoutCashback = d.withoutCashback;
    e.userHasAuthRole = d.userHasAuthRole;
    return e;
}

// The server's version of the order that a sync error carries; absent when it cannot be read.
Box<OrderEntity> webOrderToEntity(const nlohmann::ordered_json& json) {
    // The catch covers both steps, reading the JSON and mapping the snapshot. A failure costs only
    // this one attached order: it is logged, an empty box is returned, and toErrors goes on with
    // the message and data it already has.
    try {
        return dbOrderToEntity(orderSnapshotFromServerJson(json));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("decoding the web order attached to a sync error failed"), e);
        return {};
    }
}

// Tells "no errors known" from "an empty list". No JSON, JSON that is not an object, or an object
// without the key gives nullopt, while {"errors": []} gives a present list of length 0. A key with
// any value other than a list throws, so {"errors": null} does too, and the exception passes out
// through dbOrderToEntity to its caller.
std::optional<std::vector<ErrorEntity>> toErrors(const std::optional<nlohmann::ordered_json>& json) {
    if (!json || !json->is_object() || !json->contains("errors")) return std::nullopt;
    const nlohmann::ordered_json& list = json->at("errors");
    if (!list.is_array()) throw std::invalid_argument("the \"errors\" entry of a sync error must be a list");
    std::vector<ErrorEntity> out;
    out.reserve(list.size());
    for (const nlohmann::ordered_json& item : list) {
        // Every list entry yields one ErrorEntity, in the same order. An entry that is not an
        // object, such as a plain string, is kept as an error with default fields rather than
        // dropped, so the counts agree.
        ErrorEntity error;
        if (item.is_object()) {
            // The message has to be read before the data, because the check on the data below
            // compares error.message. A message that is not a string is ignored and the field
            // keeps its default.
            const auto message = item.find("message");
            if (message != item.end() && message->is_string())
                error.message = QString::fromStdString(message->get<std::string>());
            const auto data = item.find("data");
            // A key that is present with a null value counts as found, so null is carried over as
            // the data. Only the web order below also requires an object.
            if (data != item.end()) {
                error.data = JsonValue(*data);
                // The comparison is exact, including case and spaces, so a server text that
                // differs in any way leaves webOrder unset. With this text and data that is an
                // object, the data is kept twice: raw in data and decoded in webOrder.
                if (error.message == QStringLiteral("order is updated in online") && data->is_object())
                    error.webOrder = webOrderToEntity(*data);
            }
        }
        out.push_back(std::move(error));
    }
    return out;
}

}  // namespace

// Maps one stored item with its sellers, product and marking codes. It needs nothing from the
// order around it, and toEntity for the detail calls it once per item.
OrderItemEntity dbOrderItemToEntity(const OrderItemRecord& r) {
    OrderItemEntity e;
    e.id = r.id;
    // The seller record is optional inside the link, but the entity holds a seller by value; a
    // missing one becomes a seller with default fields, while the link's own id and sellerId are
    // kept.
    e.sellers = mapList<SellersEntity>(r.sellers, [](const OrderSellersRecord& s) {
        return SellersEntity{.id = s.id, .sellerId = s.sellerId, .seller = toEntity(s.seller)};
    });
    e.product = toEntity(r.product);
    e.productId = r.productId;
    e.productTypeId = r.productTypeId;
    e.productVariantId = r.productVariantId;
    e.name = r.name;
    e.sku = r.sku;
    e.barcode = r.barcode;
    e.retailPrice = normalisedNumber(r.retailPrice);
    e.supplyPrice = normalisedNumber(r.supplyPrice);
    e.totalPrice = normalisedNumber(r.totalPrice);
    e.price = normalisedNumber(r.price);
    e.salePrice = normalisedNumber(r.salePrice);
    e.roundingPrice = normalisedNumber(r.roundingPrice);
    e.discountUnit = r.discountUnit;
    // The three discount numbers are taken as stored and not worked out from the prices, so any
    // disagreement between them in the record reaches the entity unchanged.
    e.discountAmount = normalisedNumber(r.discountAmount);
    e.discountPercent = normalisedNumber(r.discountPercent);
    e.discountValue = normalisedNumber(r.discountValue);
    e.measurementValue = normalisedNumber(r.measurementValue);
    e.returnedMeasurementValue = normalisedNumber(r.returnedMeasurementValue);
    e.measurementType = r.measurementType;
    e.sequenceNumber = r.sequenceNumber;
    e.isReturned = r.isReturned;
    e.hasManualDiscount = r.hasManualDiscount;
    e.promoId = r.promoId;
    e.usedWholesalePrice = r.usedWholesalePrice;
    e.returnDaysWithDiscount = r.returnDaysWithDiscount;
    e.freePrice = r.freePrice;
    e.markingCodes = r.markingCodes;
    e.markingCodeInfos = mapList<MarkingCodeInfoEntity>(r.markingCodeInfos, [](const OrderMarkingCodeInfoRecord& m) {
        return MarkingCodeInfoEntity{.markingCode = m.markingCode, .returnedByOrderId = m.returnedByOrderId};
    });
    return e;
}

// Lets a caller pass the result of a lookup directly: no order gives an entity built from an empty
// snapshot, not an exception or a null. orEmpty returns a plain OrderSnapshot, so the call picks
// the overload below and does not recurse.
OrderEntity dbOrderToEntity(const std::optional<OrderSnapshot>& order,
                            const std::optional<nlohmann::ordered_json>& errors) {
    return dbOrderToEntity(orEmpty(order), errors);
}

// Does the actual mapping. The snapshot supplies everything but the errors, which come in as
// separate JSON, and the result copies what it needs, so it does not depend on either argument
// afterwards.
OrderEntity dbOrderToEntity(const OrderSnapshot& o, const std::optional<nlohmann::ordered_json>& errors) {
    OrderEntity e;
    e.id = o.id;
    e.parentId = o.parentId;
    e.companyId = o.companyId;
    e.orderNumber = o.orderNumber;
    e.orderStatus = o.orderStatus;
    e.orderDetail = toEntity(o.orderDetail);
    e.orderType = o.orderType;
    e.createdAt = o.createdAt;
    e.createdAtUtc = o.createdAtUtc;
    e.futureTime = o.futureTime;
    // The order's own debt is always set, with default fields when none is stored, whereas the
    // parent's debt on the next line is set only if present. Code that asks whether there is a
    // debt can therefore test the parent's for a value, but must look inside this one.
    e.debt = toEntity(orEmpty(o.debt));
    if (o.parentOrderDebt) e.parentOrderDebt = toEntity(*o.parentOrderDebt);
    e.deleted = o.deleted;
    e.webkassaLogQty = o.webkassaLogQty;
    e.eposLogQty = o.eposLogQty;
    e.finishedAt = o.finishedAt;
    e.displayFinishedAt = o.displayFinishedAt;
    e.soldAt = o.soldAt;
    e.soldAtUtc = o.soldAtUtc;
    e.displaySoldAt = o.displaySoldAt;
    e.parkStatus = o.parkStatus;
    e.exchangeDisabled = o.exchangeDisabled;
    e.isPaid = o.isPaid;
    // The sync state is copied unchanged here and written back unchanged by
    // OrderEntityTableMapper, so loading and saving an order does not by itself alter its local
    // revision or its server confirmation time.
    e.serverConfirmedAtMs = o.serverConfirmedAtMs;
    e.createdOffline = o.createdOffline;
    e.localRevision = o.localRevision;
    e.errorType = o.errorType;
    e.forceEdit = o.forceEdit;
    // Can throw when the errors JSON has the wrong shape; the caller then gets no entity at all,
    // even though the snapshot itself was readable.
    e.errors = toErrors(errors);
    // With no stored skip fields, the entity still gets a set of flags, each with the default of
    // the empty record, so readers need not check for its presence first.
    const OrderSkipFieldsRecord& skip = orEmpty(o.skipFields);
    e.skipFields = SkipFieldsEntity{.measurementValue = skip.measurementValue,
                                    .price = skip.price,
                                    .archive = skip.archive,
                                    .sellerAccessToShop = skip.sellerAccessToShop,
                                    .deletedUser = skip.deletedUser,
                                    .deletedCustomer = skip.deletedCustomer,
                                    .deletedCompanyPaymentType = skip.deletedCompanyPaymentType,
                                    .finishedDraft = skip.finishedDraft};
    // An absent list and an empty one both become an empty list: the loop runs zero times over the
    // shared empty vector, and the assignment below sets the field regardless.
    std::vector<DebtPayment> payments;
    for (const OrderDebtPaymentRecord& p : orEmpty(o.debtPayments))
        payments.push_back(DebtPayment{.id = p.id, .amount = p.amount});
    e.debtPayments = std::move(payments);
    // As with the skip fields, an order without receipt data gets an EposInfoEntity with default
    // fields, so its presence alone does not show that a receipt exists.
    const OrderEposInfoRecord& epos = orEmpty(o.eposInfo);
    e.eposInfo = EposInfoEntity{.qrCodeUrl = epos.qrCodeUrl,
                                .fiscalSign = epos.fiscalSign,
                                .terminalId = epos.terminalId,
                                .receiptSeq = epos.receiptSeq,
                                .dateTime = epos.dateTime};
    return e;
}

}  // namespace marvo
