/*
 * Turns an order as the server sends it into the snapshot the local store keeps. The JSON is read
 * into an OrderDto, and the order's mapper then works down the tree: detail, items, products,
 * payments and debts, each level handing its children to the next mapper through mapOptional or
 * mapList. Those two keep an absent value or list absent, so the store can tell "not sent" from
 * "empty". The mappers are static, stateless and take one argument, which lets their addresses
 * serve as mapping steps.
 */
#include "shared/data/order_dto_snapshot_mapper.h"

#include "core/network/clients/orders/order_dto.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {


// Filled by position, as are the other short records here: the order of the values must match the
// record's declaration.
OrderUserRecord userRecord(const orders::UserDto& d) { return {d.id, d.name, d.firstName, d.lastName, d.phoneNumber}; }
OrderShopRecord shopRecord(const orders::ShopDto& d) { return {d.id, d.name}; }
OrderMeasurementUnitRecord unitRecord(const orders::MeasurementUnitDto& d) {
    return {d.id, d.name, d.companyId, d.shortName, d.precision, d.isDefault};
}
// The stock figures go over as they are, without asReal. Since the list is long and positional, a
// value added to the record in the middle shifts the ones after it unless it is added here at the
// same place.
OrderShopMeasurementValueRecord stockRecord(const orders::ShopMeasurementValueDto& d) {
    return {d.smallLeftMeasurementValue,
            d.hasTrigger,
            d.shopId,
            d.totalMeasurementValue,
            d.totalMinSupplyPrice,
            d.totalMaxSupplyPrice,
            d.totalSupplySum,
            d.totalActiveMeasurementValue,
            d.totalActiveMinSupplyPrice,
            d.totalActiveMaxSupplyPrice,
            d.totalActiveSupplySum,
            d.totalInactiveMeasurementValue,
            d.totalInactiveSupplySum,
            d.totalSoldMeasurementValue,
            d.totalImportedMeasurementValue,
            d.totalTransferArrivedMeasurementValue,
            d.totalTransferedMeasurementValue,
            d.totalInTransferMeasurementValue,
            d.totalInTransferSupplySum,
            d.totalWrittenOffMeasurementValue,
            d.importStartedMeasurementValue,
            d.isSmallLeft,
            d.totalRetailSum,
            d.totalActiveRetailSum,
            d.totalInactiveRetailSum};
}

}  // namespace

// Nothing is caught here, so a failure to read the JSON reaches the caller and no partly filled
// snapshot is returned.
OrderSnapshot orderSnapshotFromServerJson(const nlohmann::ordered_json& json) {
    return OrderTableMapper::toSqliteSnapshot(fromJson<orders::OrderDto>(json));
}

OrderSnapshot OrderTableMapper::toSqliteSnapshot(const orders::OrderDto& d) {
    OrderSnapshot s;
    s.id = d.id;
    // An order built from the server's record was not created offline and carries no local
    // changes, so both markers start from their base values.
    s.createdOffline = false;
    s.localRevision = 0;
    s.parentId = d.parentId;
    s.companyId = d.companyId;
    s.orderNumber = d.orderNumber;
    s.orderStatus = d.orderStatus;
    // An order sent without its detail is still mapped, with the detail left unset.
    s.orderDetail = mapOptional<OrderDetailRecord>(d.orderDetail, &OrderDetailTableMapper::toSqliteRecord);
    s.orderType = d.orderType;
    s.createdAt = d.createdAt;
    s.createdAtUtc = d.createdAtUtc;
    s.futureTime = d.futureTime;
    s.debt = mapOptional<OrderDebtRecord>(d.debt, &OrderDebtTableMapper::toSqliteRecord);
    // The parent order's debt has the same shape and goes through the same mapper, but is kept
    // apart from the order's own.
    s.parentOrderDebt = mapOptional<OrderDebtRecord>(d.parentOrderDebt, &OrderDebtTableMapper::toSqliteRecord);
    s.deleted = d.deleted;
    s.webkassaLogQty = asReal(d.webkassaLogQty);
    s.eposLogQty = asReal(d.eposLogQty);
    s.finishedAt = d.finishedAt;
    s.displayFinishedAt = d.displayFinishedAt;
    s.soldAt = d.soldAt;
    s.soldAtUtc = d.soldAtUtc;
    s.displaySoldAt = d.displaySoldAt;
    s.parkStatus = d.parkStatus;
    s.exchangeDisabled = d.exchangeDisabled;
    // An absent list of debt payments stays absent, while an empty one is stored as empty.
    s.debtPayments =
        mapList<OrderDebtPaymentRecord>(d.orderDebtPayments, &OrderDebtPaymentTableMapper::toSqliteRecord);
    // The store keeps one fiscal receipt per order: the first log is the one the sale printed.
    if (d.eposLogs && !d.eposLogs->empty()) s.eposInfo = OrderEposLogTableMapper::toSqliteRecord(d.eposLogs->front());
    return s;
}

// Carries the sale itself: who, where, the totals, the items and the payments. The totals are
// taken from the server and are not recomputed from the items mapped below.
OrderDetailRecord OrderDetailTableMapper::toSqliteRecord(const orders::OrderDetailDto& d) {
    OrderDetailRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.customerId = d.customerId;
    // The customer's id is copied separately above, so it is kept even when the customer record is
    // not sent.
    r.customer = mapOptional<OrderCustomerRecord>(d.customer, &OrderCustomerTableMapper::toSqliteRecord);
    r.userId = d.userId;
    r.user = mapOptional<OrderUserRecord>(d.user, &userRecord);
    r.cashboxName = d.cashboxName;
    r.cashboxId = d.cashboxId;
    r.cashboxHistoryId = d.cashboxHistoryId;
    r.shiftId = d.shiftId;
    r.shopId = d.shopId;
    r.shop = mapOptional<OrderShopRecord>(d.shop, &shopRecord);
    // Figures are stored as reals, so a total sent as 15000 is kept as 15000.0.
    r.totalPrice = asReal(d.totalPrice);
    r.discountValue = asReal(d.discountValue);
    r.discountUnit = d.discountUnit;
    r.hasDiscount = d.hasDiscount;
    r.totalProductsMeasurementValue = asReal(d.totalProductsMeasurementValue);
    r.totalSetsMeasurementValue = asReal(d.totalSetsMeasurementValue);
    r.totalServicesMeasurementValue = asReal(d.totalServicesMeasurementValue);
    r.totalReturnedMeasurementValue = asReal(d.totalReturnedMeasurementValue);
    // The version is a whole number in the store; asInteger cuts any fraction, so 2.0 gives 2.
    r.versionNumber = asInteger(d.versionNumber);
    r.comment = d.comment;
    r.createdAt = d.createdAt;
    // Items keep the server's order, since mapList walks the list from front to back.
    r.orderItems = mapList<OrderItemRecord>(d.orderItems, &OrderItemTableMapper::toSqliteRecord);
    r.orderPayments = mapList<OrderPaymentRecord>(d.orderPayments, &OrderPaymentTableMapper::toSqliteRecord);
    // The cashback and loyalty figures are copied one by one; an absent one stays absent and is
    // not read as 0.
    r.withCashback = asReal(d.withCashback);
    r.returnedCashback = asReal(d.returnedCashback);
    r.loyaltyBalanceIncome = asReal(d.loyaltyBalanceIncome);
    r.loyaltyBalanceOutcome = asReal(d.loyaltyBalanceOutcome);
    r.loyaltyPayment = asReal(d.loyaltyPayment);
    r.notLoyaltyPayment = asReal(d.notLoyaltyPayment);
    r.giftCardPayment = asReal(d.giftCardPayment);
    r.isAuthorized = d.isAuthorized;
    r.hasCertificate = d.hasCertificate;
    r.hasVoucher = d.hasVoucher;
    r.promoCodes = d.promoCodes;
    r.withoutCashback = d.withoutCashback;
    r.userHasAuthRole = d.userHasAuthRole;
    r.chequeId = d.chequeId;
    return r;
}

// The record holds no id; the order detail's customerId is what identifies the customer. Only the
// balance needs converting.
OrderCustomerRecord OrderCustomerTableMapper::toSqliteRecord(const orders::OrderCustomerDto& d) {
    return {d.firstName, d.lastName, d.name, d.customerType, d.phoneNumbers, asReal(d.balance)};
}

OrderPaymentRecord OrderPaymentTableMapper::toSqliteRecord(const orders::OrderPaymentsDto& d) {
    OrderPaymentRecord r;
    r.id = d.id;
    r.companyPaymentTypeId = d.companyPaymentTypeId;
    // The payment's own companyPaymentTypeId is kept beside the nested record, so the type can
    // still be identified when the record is absent.
    r.companyPaymentType = mapOptional<OrderCompanyPaymentTypeRecord>(
        d.companyPaymentType, &OrderCompanyPaymentTypeTableMapper::toSqliteOrderRecord);
    r.paidAmount = asReal(d.paidAmount);
    r.returnedAmount = asReal(d.returnedAmount);
    // The gift card's id is a number here, not a text like the other ids, and is stored as an
    // integer.
    r.giftCardId = asInteger(d.giftCardId);
    r.isCertificate = d.isCertificate;
    r.isVoucher = d.isVoucher;
    return r;
}

// Keeps just what an order needs to name the payment type; its other settings are not part of the
// order's record.
OrderCompanyPaymentTypeRecord OrderCompanyPaymentTypeTableMapper::toSqliteOrderRecord(
    const orders::CompanyPaymentTypeDto& d) {
    OrderCompanyPaymentTypeRecord r;
    r.id = d.id;
    r.name = d.name;
    r.paymentTypeId = d.paymentTypeId;
    return r;
}

// An item carries its own name, codes and prices beside the nested product, and each is copied
// from its own source; neither fills gaps in the other.
OrderItemRecord OrderItemTableMapper::toSqliteRecord(const orders::OrderItemsDto& d) {
    OrderItemRecord r;
    r.id = d.id;
    r.sellers = mapList<OrderSellersRecord>(d.sellers, &OrderSellerLinkTableMapper::toSqliteRecord);
    r.product = mapOptional<OrderProductRecord>(d.product, &OrderProductTableMapper::toSqliteRecord);
    r.productId = d.productId;
    r.productTypeId = d.productTypeId;
    r.productVariantId = d.productVariantId;
    r.name = d.name;
    r.sku = d.sku;
    r.barcode = d.barcode;
    // The prices are independent figures from the server. None is derived from another here, so a
    // missing one is left missing.
    r.retailPrice = asReal(d.retailPrice);
    r.supplyPrice = asReal(d.supplyPrice);
    r.totalPrice = asReal(d.totalPrice);
    r.price = asReal(d.price);
    r.salePrice = asReal(d.salePrice);
    r.roundingPrice = asReal(d.roundingPrice);
    r.discountUnit = d.discountUnit;
    r.discountAmount = asReal(d.discountAmount);
    r.discountPercent = asReal(d.discountPercent);
    r.discountValue = asReal(d.discountValue);
    // Quantities are reals, so a weighed item of 1.5 keeps its fraction; the returned quantity is
    // kept beside the sold one and is not subtracted from it.
    r.measurementValue = asReal(d.measurementValue);
    r.returnedMeasurementValue = asReal(d.returnedMeasurementValue);
    r.measurementType = d.measurementType;
    // Counts such as this one and the return days are stored as integers, unlike the quantities
    // above.
    r.sequenceNumber = asInteger(d.sequenceNumber);
    r.isReturned = d.isReturned;
    r.hasManualDiscount = d.hasManualDiscount;
    r.promoId = d.promoId;
    r.usedWholesalePrice = d.usedWholesalePrice;
    r.returnDaysWithDiscount = asInteger(d.returnDaysWithDiscount);
    r.freePrice = d.freePrice;
    r.markingCodes = d.markingCodes;
    // The codes are stored both as the plain list above and as these records, which also say which
    // order returned each code.
    r.markingCodeInfos =
        mapList<OrderMarkingCodeInfoRecord>(d.markingCodeInfos, &OrderMarkingCodeInfoTableMapper::toSqliteRecord);
    return r;
}

// The product as it came with the order item, nested lists included; nothing is looked up in the
// local catalogue.
OrderProductRecord OrderProductTableMapper::toSqliteRecord(const orders::ProductDto& d) {
    OrderProductRecord r;
    r.id = d.id;
    r.name = d.name;
    r.baseName = d.baseName;
    r.barcode = d.barcode;
    r.sku = d.sku;
    r.categoryName = d.categoryName;
    r.brandName = d.brandName;
    r.categoryId = d.categoryId;
    r.brandId = d.brandId;
    r.mainImageUrl = d.mainImageUrl;
    r.mainImage = d.mainImage;
    r.retailPrice = asReal(d.retailPrice);
    r.supplyPrice = asReal(d.supplyPrice);
    r.measurementUnit = mapOptional<OrderMeasurementUnitRecord>(d.measurementUnit, &unitRecord);
    r.productTypeId = d.productTypeId;
    // Stock and prices are lists with one entry per shop, and each entry names its shop by id.
    r.shopMeasurementValues = mapList<OrderShopMeasurementValueRecord>(d.shopMeasurementValues, &stockRecord);
    r.shopPrices = mapList<OrderShopPriceRecord>(d.shopPrices, &OrderShopPriceTableMapper::toSqliteRecord);
    r.freePrice = d.freePrice;
    r.amount = asReal(d.amount);
    r.giftCardId = asInteger(d.giftCardId);
    r.giftCardUseType = d.giftCardUseType;
    r.status = d.status;
    // The parts of a set hold only a product id and a quantity, so the nesting ends there.
    r.setProducts = mapList<OrderSetProductRecord>(d.setProducts, &OrderSetProductTableMapper::toSqliteRecord);
    r.customFields = mapList<OrderCustomFieldRecord>(d.customFields, &OrderCustomFieldTableMapper::toSqliteRecord);
    r.isMarked = d.isMarked;
    return r;
}

// Absent prices stay absent, so a shop with no wholesale price can be told from one whose
// wholesale price is 0.
OrderShopPriceRecord OrderShopPriceTableMapper::toSqliteRecord(const orders::ShopPricesDto& d) {
    OrderShopPriceRecord r;
    r.shopId = d.shopId;
    r.retailPrice = asReal(d.retailPrice);
    r.minSupplyPrice = asReal(d.minSupplyPrice);
    r.maxSupplyPrice = asReal(d.maxSupplyPrice);
    r.supplyPrice = asReal(d.supplyPrice);
    r.wholesalePrice = asReal(d.wholesalePrice);
    r.minPrice = asReal(d.minPrice);
    r.maxPrice = asReal(d.maxPrice);
    return r;
}

// The input type comes from the products client, not the orders one, so a change to that record
// also affects stored orders.
OrderSetProductRecord OrderSetProductTableMapper::toSqliteRecord(const products::SetProductDto& d) {
    OrderSetProductRecord r;
    r.productId = d.productId;
    r.measurementValue = asReal(d.measurementValue);
    return r;
}

// The value is copied as sent, without reading it as a number or date.
OrderCustomFieldRecord OrderCustomFieldTableMapper::toSqliteRecord(const orders::CustomFieldDto& d) {
    OrderCustomFieldRecord r;
    r.customFieldName = d.customFieldName;
    r.customFieldSystemName = d.customFieldSystemName;
    r.customFieldId = d.customFieldId;
    r.customFieldValue = d.customFieldValue;
    return r;
}

OrderMarkingCodeInfoRecord OrderMarkingCodeInfoTableMapper::toSqliteRecord(const orders::MarkingCodeInfoDto& d) {
    return {d.markingCode, d.returnedByOrderId};
}

// Links an item to a seller: the link's own id, the seller's id, and the seller's details when the
// server sent them.
OrderSellersRecord OrderSellerLinkTableMapper::toSqliteRecord(const orders::SellersDto& d) {
    return {d.id, d.sellerId, mapOptional<OrderSellerRecord>(d.seller, &OrderSellerTableMapper::toSqliteRecord)};
}

// Has no id of its own; the link that holds it carries the seller's id.
OrderSellerRecord OrderSellerTableMapper::toSqliteRecord(const orders::SellerDto& d) {
    return {d.name, d.firstName, d.lastName, d.phoneNumber, d.roles};
}

// Serves the order's own debt and its parent order's debt, so a change here affects both. The debt
// and paid amounts are kept separately and no remainder is worked out.
OrderDebtRecord OrderDebtTableMapper::toSqliteRecord(const orders::DebtDto& d) {
    OrderDebtRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.orderNumber = d.orderNumber;
    r.externalId = d.externalId;
    r.amount = asReal(d.amount);
    r.comment = d.comment;
    r.repaymentDate = d.repaymentDate;
    r.createdBy = mapOptional<OrderCreatedByRecord>(d.createdBy, &OrderCreatedByTableMapper::toSqliteRecord);
    r.createdAt = d.createdAt;
    r.status = d.status;
    r.paidAmount = asReal(d.paidAmount);
    r.updatedAt = d.updatedAt;
    // The two Tz times are copied beside the plain ones, with no conversion between them.
    r.createdAtTz = d.createdAtTz;
    r.repaymentAtTz = d.repaymentAtTz;
    return r;
}

OrderCreatedByRecord OrderCreatedByTableMapper::toSqliteRecord(const orders::CreatedByDto& d) {
    return {d.id, d.name, d.firstName, d.lastName};
}

// The amount is passed on unconverted, unlike the debt's own amount, which goes through asReal.
OrderDebtPaymentRecord OrderDebtPaymentTableMapper::toSqliteRecord(const orders::OrderDebtPaymentDto& d) {
    return {d.id, d.amount};
}

// Called for the first fiscal log alone, and only when the list has one; otherwise the snapshot's
// eposInfo stays unset.
OrderEposInfoRecord OrderEposLogTableMapper::toSqliteRecord(const orders::EposLogDto& d) {
    return {d.qrCode, d.fiscalSign, d.terminalId, d.receiptSeq, d.createdAt};
}

}  // namespace marvo
