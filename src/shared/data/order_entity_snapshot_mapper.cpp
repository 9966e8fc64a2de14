/*
 * Copies an order entity, with everything nested in it, into the records of an OrderSnapshot.
 * Control starts at OrderEntityTableMapper::toSqliteSnapshot and goes down through the detail to
 * its items, payments, products and sellers, each level calling the mapper of the level below; the
 * small leaf types are handled by the free functions in the unnamed namespace. No state is shared,
 * so each mapper can also be called alone. The opposite direction is dbOrderToEntity, and a field
 * has to be handled in both places to survive a write followed by a read.
 */
#include "shared/data/order_entity_snapshot_mapper.h"

#include "shared/data/mapper_numbers.h"
#include "shared/domain/order_entity.h"

namespace marvo {

namespace {


// The braces fill the record by position, so the values must follow the order in which
// OrderUserRecord declares its fields. Two fields of the same type exchanged here, or in the
// record, would still compile and would store one under the other's name.
OrderUserRecord userRecord(const UserEntity& e) { return {e.id, e.name, e.firstName, e.lastName, e.phoneNumber}; }
// Fields are assigned by name, so the order of these lines is free, but a field added to the
// record keeps its default until a line for it is added here.
OrderCompanyPaymentTypeRecord paymentTypeRecord(const CompanyPaymentTypeEntity& e) {
    OrderCompanyPaymentTypeRecord r;
    r.id = e.id;
    r.name = e.name;
    r.paymentTypeId = e.paymentTypeId;
    return r;
}
OrderMarkingCodeInfoRecord markingCodeInfoRecord(const MarkingCodeInfoEntity& e) {
    return {e.markingCode, e.returnedByOrderId};
}
OrderMeasurementUnitRecord unitRecord(const MeasurementUnitEntity& e) {
    return {e.id, e.name, e.companyId, e.shortName, e.precision, e.isDefault};
}
// Each price goes through asReal because the entity and the record hold numbers in different
// forms; the reverse mapper applies normalisedNumber to the same seven prices. The shop id is the
// one field copied as it is.
OrderShopPriceRecord shopPriceRecord(const ShopPriceEntity& e) {
    OrderShopPriceRecord r;
    r.shopId = e.shopId;
    r.retailPrice = asReal(e.retailPrice);
    r.minSupplyPrice = asReal(e.minSupplyPrice);
    r.maxSupplyPrice = asReal(e.maxSupplyPrice);
    r.supplyPrice = asReal(e.supplyPrice);
    r.wholesalePrice = asReal(e.wholesalePrice);
    r.minPrice = asReal(e.minPrice);
    r.maxPrice = asReal(e.maxPrice);
    return r;
}
// The measurement value is copied without asReal, and the reverse mapper likewise reads it without
// normalisedNumber; converting on one side only would break that symmetry.
OrderSetProductRecord setProductRecord(const SetProductEntity& e) { return {e.productId, e.measurementValue, e.imageUrl}; }
OrderCustomFieldRecord customFieldRecord(const CustomFieldEntity& e) {
    OrderCustomFieldRecord r;
    r.customFieldName = e.customFieldName;
    r.customFieldSystemName = e.customFieldSystemName;
    r.customFieldId = e.customFieldId;
    r.customFieldValue = e.customFieldValue;
    return r;
}
// Eight values matched purely by position: the order is that of OrderSkipFieldsRecord, not of
// importance, and a new flag has to be inserted at the place where the record declares it.
OrderSkipFieldsRecord skipFieldsRecord(const SkipFieldsEntity& e) {
    return {e.measurementValue, e.price,         e.archive, e.sellerAccessToShop, e.deletedUser, e.deletedCustomer,
            e.deletedCompanyPaymentType, e.finishedDraft};
}
OrderEposInfoRecord eposInfoRecord(const EposInfoEntity& e) {
    return {e.qrCodeUrl, e.fiscalSign, e.terminalId, e.receiptSeq, e.dateTime};
}
OrderCreatedByRecord createdByRecord(const CreatedByEntity& e) { return {e.id, e.name, e.firstName, e.lastName}; }

}  // namespace

// Builds the whole aggregate in memory from the entity. The entity's errors list is the part left
// out: on the way back it does not come from the snapshot either, but reaches dbOrderToEntity as a
// separate argument.
OrderSnapshot OrderEntityTableMapper::toSqliteSnapshot(const OrderEntity& e) {
    OrderSnapshot s;
    s.id = e.id;
    s.serverConfirmedAtMs = e.serverConfirmedAtMs;
    s.createdOffline = e.createdOffline;
    s.localRevision = e.localRevision;
    s.parentId = e.parentId;
    s.companyId = e.companyId;
    s.orderNumber = e.orderNumber;
    s.orderStatus = e.orderStatus;
    // mapOptional runs the mapper on the held value. An entity built by dbOrderToEntity holds a
    // detail even if its snapshot had none, so a value here does not prove that a detail was
    // stored before.
    s.orderDetail = mapOptional<OrderDetailRecord>(e.orderDetail, &OrderDetailEntityTableMapper::toSqliteRecord);
    s.orderType = e.orderType;
    s.createdAt = e.createdAt;
    s.createdAtUtc = e.createdAtUtc;
    s.futureTime = e.futureTime;
    s.debt = mapOptional<OrderDebtRecord>(e.debt, &OrderDebtEntityTableMapper::toSqliteRecord);
    // The parent's debt has the same shape as the order's own and shares its mapper, so a change
    // in OrderDebtEntityTableMapper affects both fields.
    s.parentOrderDebt = mapOptional<OrderDebtRecord>(e.parentOrderDebt, &OrderDebtEntityTableMapper::toSqliteRecord);
    s.deleted = e.deleted;
    s.webkassaLogQty = e.webkassaLogQty;
    s.eposLogQty = e.eposLogQty;
    s.finishedAt = e.finishedAt;
    s.displayFinishedAt = e.displayFinishedAt;
    s.soldAt = e.soldAt;
    s.soldAtUtc = e.soldAtUtc;
    s.displaySoldAt = e.displaySoldAt;
    s.parkStatus = e.parkStatus;
    s.exchangeDisabled = e.exchangeDisabled;
    s.isPaid = e.isPaid;
    s.errorType = e.errorType;
    s.forceEdit = e.forceEdit;
    s.skipFields = mapOptional<OrderSkipFieldsRecord>(e.skipFields, &skipFieldsRecord);
    s.debtPayments =
        mapList<OrderDebtPaymentRecord>(e.debtPayments, &OrderDebtPaymentEntityTableMapper::toSqliteRecord);
    s.eposInfo = mapOptional<OrderEposInfoRecord>(e.eposInfo, &eposInfoRecord);
    return s;
}

// Maps the middle level of the aggregate: customer, user and shop are optional single parts, items
// and payments are lists, and each goes through its own mapper. The ids beside them (customerId,
// userId, shopId) are copied independently and are not checked against the nested parts.
OrderDetailRecord OrderDetailEntityTableMapper::toSqliteRecord(const OrderDetailEntity& e) {
    OrderDetailRecord r;
    r.id = e.id;
    r.orderId = e.orderId;
    r.customerId = e.customerId;
    r.customer = mapOptional<OrderCustomerRecord>(e.customer, &OrderCustomerEntityTableMapper::toSqliteRecord);
    r.userId = e.userId;
    r.user = mapOptional<OrderUserRecord>(e.user, &userRecord);
    r.cashboxName = e.cashboxName;
    r.cashboxId = e.cashboxId;
    r.cashboxHistoryId = e.cashboxHistoryId;
    r.shiftId = e.shiftId;
    r.shopId = e.shopId;
    r.shop = mapOptional<OrderShopRecord>(e.shop, &OrderShopEntityTableMapper::toSqliteOrderRecord);
    // In the detail, as in items, products, payments and debts, the fields passed through asReal
    // are the same ones that the reverse mapper passes through normalisedNumber. Adding a number
    // of this kind means adding both conversions.
    r.totalPrice = asReal(e.totalPrice);
    r.discountValue = asReal(e.discountValue);
    r.discountUnit = e.discountUnit;
    r.hasDiscount = e.hasDiscount;
    r.totalProductsMeasurementValue = asReal(e.totalProductsMeasurementValue);
    r.totalSetsMeasurementValue = asReal(e.totalSetsMeasurementValue);
    r.totalServicesMeasurementValue = asReal(e.totalServicesMeasurementValue);
    r.totalReturnedMeasurementValue = asReal(e.totalReturnedMeasurementValue);
    r.versionNumber = e.versionNumber;
    r.comment = e.comment;
    r.createdAt = e.createdAt;
    r.orderItems = mapList<OrderItemRecord>(e.orderItems, &OrderItemEntityTableMapper::toSqliteRecord);
    r.orderPayments = mapList<OrderPaymentRecord>(e.orderPayments, &OrderPaymentEntityTableMapper::toSqliteRecord);
    r.withCashback = e.withCashback;
    // Copied as held, like giftCardPayment below, while the loyalty amounts between them are
    // converted; the reverse mapper makes the same distinction.
    r.returnedCashback = e.returnedCashback;
    r.loyaltyBalanceIncome = asReal(e.loyaltyBalanceIncome);
    r.loyaltyBalanceOutcome = asReal(e.loyaltyBalanceOutcome);
    r.loyaltyPayment = asReal(e.loyaltyPayment);
    r.notLoyaltyPayment = asReal(e.notLoyaltyPayment);
    r.giftCardPayment = e.giftCardPayment;
    r.isAuthorized = e.isAuthorized;
    r.hasCertificate = e.hasCertificate;
    r.hasVoucher = e.hasVoucher;
    r.promoCodes = e.promoCodes;
    r.withoutCashback = e.withoutCashback;
    r.userHasAuthRole = e.userHasAuthRole;
    r.chequeId = e.chequeId;
    return r;
}

// The record takes first name, last name and then the display name, whereas the entity declares
// the display name first. Copying the entity's order into these braces would shift all three names
// by one place.
OrderCustomerRecord OrderCustomerEntityTableMapper::toSqliteRecord(const OrderCustomerEntity& e) {
    return {e.firstName, e.lastName, e.name, e.customerType, e.phoneNumbers, e.balance};
}

OrderPaymentRecord OrderPaymentEntityTableMapper::toSqliteRecord(const OrderPaymentEntity& e) {
    OrderPaymentRecord r;
    r.id = e.id;
    r.companyPaymentTypeId = e.companyPaymentTypeId;
    // The entity holds its payment type by value, so the record gets one every time, possibly with
    // only default fields; companyPaymentTypeId above is copied separately and not derived from
    // it.
    r.companyPaymentType = paymentTypeRecord(e.companyPaymentType);
    r.paidAmount = asReal(e.paidAmount);
    r.returnedAmount = asReal(e.returnedAmount);
    r.giftCardId = e.giftCardId;
    r.isCertificate = e.isCertificate;
    r.isVoucher = e.isVoucher;
    return r;
}

OrderItemRecord OrderItemEntityTableMapper::toSqliteRecord(const OrderItemEntity& e) {
    OrderItemRecord r;
    r.id = e.id;
    r.sellers = mapList<OrderSellersRecord>(e.sellers, &OrderSellersEntityTableMapper::toSqliteRecord);
    // The product is held by value, not as an optional, so every stored item carries a product
    // record. The product id, name, sku and barcode that follow are the item's own copies and are
    // not read from that product.
    r.product = OrderProductEntityTableMapper::toSqliteRecord(e.product);
    r.productId = e.productId;
    r.productTypeId = e.productTypeId;
    r.productVariantId = e.productVariantId;
    r.name = e.name;
    r.sku = e.sku;
    r.barcode = e.barcode;
    r.retailPrice = asReal(e.retailPrice);
    r.supplyPrice = asReal(e.supplyPrice);
    r.totalPrice = asReal(e.totalPrice);
    r.price = asReal(e.price);
    r.salePrice = asReal(e.salePrice);
    r.roundingPrice = asReal(e.roundingPrice);
    r.discountUnit = e.discountUnit;
    // The discount amount, percent and value are three stored numbers. None is computed from
    // another here, so whoever changes one on the entity has to keep the others in step before
    // mapping.
    r.discountAmount = asReal(e.discountAmount);
    r.discountPercent = asReal(e.discountPercent);
    r.discountValue = asReal(e.discountValue);
    r.measurementValue = asReal(e.measurementValue);
    r.returnedMeasurementValue = asReal(e.returnedMeasurementValue);
    r.measurementType = e.measurementType;
    r.sequenceNumber = e.sequenceNumber;
    r.isReturned = e.isReturned;
    r.hasManualDiscount = e.hasManualDiscount;
    r.promoId = e.promoId;
    r.usedWholesalePrice = e.usedWholesalePrice;
    r.returnDaysWithDiscount = e.returnDaysWithDiscount;
    r.freePrice = e.freePrice;
    r.markingCodes = e.markingCodes;
    // Marking codes are stored twice over: as the plain list above and as records that also hold
    // the order which returned them. The two lists are copied separately and no match between them
    // is enforced.
    r.markingCodeInfos = mapList<OrderMarkingCodeInfoRecord>(e.markingCodeInfos, &markingCodeInfoRecord);
    return r;
}

OrderProductRecord OrderProductEntityTableMapper::toSqliteRecord(const ProductEntity& e) {
    OrderProductRecord r;
    r.id = e.id;
    r.name = e.name;
    r.baseName = e.baseName;
    r.barcode = e.barcode;
    r.sku = e.sku;
    r.categoryName = e.categoryName;
    r.brandName = e.brandName;
    r.categoryId = e.categoryId;
    r.brandId = e.brandId;
    r.mainImageUrl = e.mainImageUrl;
    r.mainImage = e.mainImage;
    r.retailPrice = asReal(e.retailPrice);
    r.supplyPrice = asReal(e.supplyPrice);
    r.measurementUnit = mapOptional<OrderMeasurementUnitRecord>(e.measurementUnit, &unitRecord);
    r.productTypeId = e.productTypeId;
    // Stock figures and prices per shop are separate lists, each entry with its own shopId;
    // nothing here joins them or requires a shop to appear in both.
    r.shopMeasurementValues = mapList<OrderShopMeasurementValueRecord>(
        e.shopMeasurementValues, &OrderShopMeasurementValueEntityTableMapper::toSqliteOrderRecord);
    r.shopPrices = mapList<OrderShopPriceRecord>(e.shopPrices, &shopPriceRecord);
    r.freePrice = e.freePrice;
    r.amount = asReal(e.amount);
    r.giftCardId = e.giftCardId;
    r.giftCardUseType = e.giftCardUseType;
    r.status = e.status;
    r.setProducts = mapList<OrderSetProductRecord>(e.setProducts, &setProductRecord);
    r.customFields = mapList<OrderCustomFieldRecord>(e.customFields, &customFieldRecord);
    r.isMarked = e.isMarked;
    return r;
}

// The link keeps its own id and the seller's id next to a full copy of the seller, which is always
// filled in because the entity holds the seller by value.
OrderSellersRecord OrderSellersEntityTableMapper::toSqliteRecord(const SellersEntity& e) {
    return {e.id, e.sellerId, OrderSellerEntityTableMapper::toSqliteRecord(e.seller)};
}

// The names are stored as the entity holds them. For a seller read through dbOrderItemToEntity,
// the first and last names may already have been replaced by parts of the display name, and those
// parts are what gets written.
OrderSellerRecord OrderSellerEntityTableMapper::toSqliteRecord(const SellerEntity& e) {
    return {e.name, e.firstName, e.lastName, e.phoneNumber, e.roles};
}

OrderDebtRecord OrderDebtEntityTableMapper::toSqliteRecord(const DebtEntity& e) {
    OrderDebtRecord r;
    r.id = e.id;
    r.orderId = e.orderId;
    r.orderNumber = e.orderNumber;
    r.externalId = e.externalId;
    r.amount = asReal(e.amount);
    r.comment = e.comment;
    r.repaymentDate = e.repaymentDate;
    // Unlike the seller or the payment type, the creator is optional, and dbOrderToEntity also
    // leaves it unset when the record has none, so its absence survives in both directions.
    r.createdBy = mapOptional<OrderCreatedByRecord>(e.createdBy, &createdByRecord);
    r.createdAt = e.createdAt;
    r.status = e.status;
    r.paidAmount = asReal(e.paidAmount);
    r.updatedAt = e.updatedAt;
    r.createdAtTz = e.createdAtTz;
    r.repaymentAtTz = e.repaymentAtTz;
    return r;
}

// The amount is copied without asReal, unlike the amount of the debt itself.
OrderDebtPaymentRecord OrderDebtPaymentEntityTableMapper::toSqliteRecord(const DebtPayment& e) {
    return {e.id, e.amount};
}

// Just the id and name of the shop go into the order; other fields of the entity are not carried
// over.
OrderShopRecord OrderShopEntityTableMapper::toSqliteOrderRecord(const ShopEntity& e) { return {e.id, e.name}; }

// Twenty-five values are matched by position alone, many of them with similar names, so the list
// has to stay in step with the record's declaration. The reverse mapper names each field and can
// serve as the reference for the pairs. The figures are copied without asReal.
OrderShopMeasurementValueRecord OrderShopMeasurementValueEntityTableMapper::toSqliteOrderRecord(
    const ShopMeasurementValueEntity& e) {
    return {e.smallLeftMeasurementValue,
            e.hasTrigger,
            e.shopId,
            e.totalMeasurementValue,
            e.totalMinSupplyPrice,
            e.totalMaxSupplyPrice,
            e.totalSupplySum,
            e.totalActiveMeasurementValue,
            e.totalActiveMinSupplyPrice,
            e.totalActiveMaxSupplyPrice,
            e.totalActiveSupplySum,
            e.totalInactiveMeasurementValue,
            e.totalInactiveSupplySum,
            e.totalSoldMeasurementValue,
            e.totalImportedMeasurementValue,
            e.totalTransferArrivedMeasurementValue,
            e.totalTransferedMeasurementValue,
            e.totalInTransferMeasurementValue,
            e.totalInTransferSupplySum,
            e.totalWrittenOffMeasurementValue,
            e.importStartedMeasurementValue,
            e.isSmallLeft,
            e.totalRetailSum,
            e.totalActiveRetailSum,
            e.totalInactiveRetailSum};
}

}  // namespace marvo
