#include "shared/data/order_dto_snapshot_mapper.h"

#include "core/network/clients/orders/order_dto.h"
#include "core/utils/num.h"

namespace marvo {

namespace {

std::optional<double> real(const std::optional<Num>& n) {
    return n ? std::optional(n->toDouble()) : std::nullopt;
}
// Through the guarded truncation: a huge or NaN real from the server must not overflow the cast.
std::optional<qint64> integer(const std::optional<Num>& n) {
    if (!n) return std::nullopt;
    return n->isInt() ? n->toInt() : truncateToInt(n->toDouble());
}
template <typename Out, typename In, typename F>
std::optional<Out> mapped(const std::optional<In>& value, F step) {
    return value ? std::optional<Out>(step(*value)) : std::nullopt;
}
template <typename Out, typename In, typename F>
std::optional<std::vector<Out>> mappedList(const std::optional<std::vector<In>>& list, F step) {
    if (!list) return std::nullopt;
    std::vector<Out> out;
    out.reserve(list->size());
    for (const auto& element : *list) out.push_back(step(element));
    return out;
}

OrderUserRecord userRecord(const orders::UserDto& d) { return {d.id, d.name, d.firstName, d.lastName, d.phoneNumber}; }
OrderShopRecord shopRecord(const orders::ShopDto& d) { return {d.id, d.name}; }
OrderMeasurementUnitRecord unitRecord(const orders::MeasurementUnitDto& d) {
    return {d.id, d.name, d.companyId, d.shortName, d.precision, d.isDefault};
}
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

OrderSnapshot orderSnapshotFromServerJson(const nlohmann::ordered_json& json) {
    return OrderTableMapper::toSqliteSnapshot(fromJson<orders::OrderDto>(json));
}

OrderSnapshot OrderTableMapper::toSqliteSnapshot(const orders::OrderDto& d) {
    OrderSnapshot s;
    s.id = d.id;
    s.createdOffline = false;
    s.localRevision = 0;
    s.parentId = d.parentId;
    s.companyId = d.companyId;
    s.orderNumber = d.orderNumber;
    s.orderStatus = d.orderStatus;
    s.orderDetail = mapped<OrderDetailRecord>(d.orderDetail, &OrderDetailTableMapper::toSqliteRecord);
    s.orderType = d.orderType;
    s.createdAt = d.createdAt;
    s.createdAtUtc = d.createdAtUtc;
    s.futureTime = d.futureTime;
    s.debt = mapped<OrderDebtRecord>(d.debt, &OrderDebtTableMapper::toSqliteRecord);
    s.parentOrderDebt = mapped<OrderDebtRecord>(d.parentOrderDebt, &OrderDebtTableMapper::toSqliteRecord);
    s.deleted = d.deleted;
    s.webkassaLogQty = real(d.webkassaLogQty);
    s.eposLogQty = real(d.eposLogQty);
    s.finishedAt = d.finishedAt;
    s.displayFinishedAt = d.displayFinishedAt;
    s.soldAt = d.soldAt;
    s.soldAtUtc = d.soldAtUtc;
    s.displaySoldAt = d.displaySoldAt;
    s.parkStatus = d.parkStatus;
    s.exchangeDisabled = d.exchangeDisabled;
    s.debtPayments =
        mappedList<OrderDebtPaymentRecord>(d.orderDebtPayments, &OrderDebtPaymentTableMapper::toSqliteRecord);
    // The store keeps one fiscal receipt per order: the first log is the one the sale printed.
    if (d.eposLogs && !d.eposLogs->empty()) s.eposInfo = OrderEposLogTableMapper::toSqliteRecord(d.eposLogs->front());
    return s;
}

OrderDetailRecord OrderDetailTableMapper::toSqliteRecord(const orders::OrderDetailDto& d) {
    OrderDetailRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.customerId = d.customerId;
    r.customer = mapped<OrderCustomerRecord>(d.customer, &OrderCustomerTableMapper::toSqliteRecord);
    r.userId = d.userId;
    r.user = mapped<OrderUserRecord>(d.user, &userRecord);
    r.cashboxName = d.cashboxName;
    r.cashboxId = d.cashboxId;
    r.cashboxHistoryId = d.cashboxHistoryId;
    r.shiftId = d.shiftId;
    r.shopId = d.shopId;
    r.shop = mapped<OrderShopRecord>(d.shop, &shopRecord);
    r.totalPrice = real(d.totalPrice);
    r.discountValue = real(d.discountValue);
    r.discountUnit = d.discountUnit;
    r.hasDiscount = d.hasDiscount;
    r.totalProductsMeasurementValue = real(d.totalProductsMeasurementValue);
    r.totalSetsMeasurementValue = real(d.totalSetsMeasurementValue);
    r.totalServicesMeasurementValue = real(d.totalServicesMeasurementValue);
    r.totalReturnedMeasurementValue = real(d.totalReturnedMeasurementValue);
    r.versionNumber = integer(d.versionNumber);
    r.comment = d.comment;
    r.createdAt = d.createdAt;
    r.orderItems = mappedList<OrderItemRecord>(d.orderItems, &OrderItemTableMapper::toSqliteRecord);
    r.orderPayments = mappedList<OrderPaymentRecord>(d.orderPayments, &OrderPaymentTableMapper::toSqliteRecord);
    r.withCashback = real(d.withCashback);
    r.returnedCashback = real(d.returnedCashback);
    r.loyaltyBalanceIncome = real(d.loyaltyBalanceIncome);
    r.loyaltyBalanceOutcome = real(d.loyaltyBalanceOutcome);
    r.loyaltyPayment = real(d.loyaltyPayment);
    r.notLoyaltyPayment = real(d.notLoyaltyPayment);
    r.giftCardPayment = real(d.giftCardPayment);
    r.isAuthorized = d.isAuthorized;
    r.hasCertificate = d.hasCertificate;
    r.hasVoucher = d.hasVoucher;
    r.promoCodes = d.promoCodes;
    r.withoutCashback = d.withoutCashback;
    r.userHasAuthRole = d.userHasAuthRole;
    r.chequeId = d.chequeId;
    return r;
}

OrderCustomerRecord OrderCustomerTableMapper::toSqliteRecord(const orders::OrderCustomerDto& d) {
    return {d.firstName, d.lastName, d.name, d.customerType, d.phoneNumbers, real(d.balance)};
}

OrderPaymentRecord OrderPaymentTableMapper::toSqliteRecord(const orders::OrderPaymentsDto& d) {
    OrderPaymentRecord r;
    r.id = d.id;
    r.companyPaymentTypeId = d.companyPaymentTypeId;
    r.companyPaymentType = mapped<OrderCompanyPaymentTypeRecord>(
        d.companyPaymentType, &OrderCompanyPaymentTypeTableMapper::toSqliteOrderRecord);
    r.paidAmount = real(d.paidAmount);
    r.returnedAmount = real(d.returnedAmount);
    r.giftCardId = integer(d.giftCardId);
    r.isCertificate = d.isCertificate;
    r.isVoucher = d.isVoucher;
    return r;
}

OrderCompanyPaymentTypeRecord OrderCompanyPaymentTypeTableMapper::toSqliteOrderRecord(
    const orders::CompanyPaymentTypeDto& d) {
    OrderCompanyPaymentTypeRecord r;
    r.id = d.id;
    r.name = d.name;
    r.paymentTypeId = d.paymentTypeId;
    return r;
}

OrderItemRecord OrderItemTableMapper::toSqliteRecord(const orders::OrderItemsDto& d) {
    OrderItemRecord r;
    r.id = d.id;
    r.sellers = mappedList<OrderSellersRecord>(d.sellers, &OrderSellerLinkTableMapper::toSqliteRecord);
    r.product = mapped<OrderProductRecord>(d.product, &OrderProductTableMapper::toSqliteRecord);
    r.productId = d.productId;
    r.productTypeId = d.productTypeId;
    r.productVariantId = d.productVariantId;
    r.name = d.name;
    r.sku = d.sku;
    r.barcode = d.barcode;
    r.retailPrice = real(d.retailPrice);
    r.supplyPrice = real(d.supplyPrice);
    r.totalPrice = real(d.totalPrice);
    r.price = real(d.price);
    r.salePrice = real(d.salePrice);
    r.roundingPrice = real(d.roundingPrice);
    r.discountUnit = d.discountUnit;
    r.discountAmount = real(d.discountAmount);
    r.discountPercent = real(d.discountPercent);
    r.discountValue = real(d.discountValue);
    r.measurementValue = real(d.measurementValue);
    r.returnedMeasurementValue = real(d.returnedMeasurementValue);
    r.measurementType = d.measurementType;
    r.sequenceNumber = integer(d.sequenceNumber);
    r.isReturned = d.isReturned;
    r.hasManualDiscount = d.hasManualDiscount;
    r.promoId = d.promoId;
    r.usedWholesalePrice = d.usedWholesalePrice;
    r.returnDaysWithDiscount = integer(d.returnDaysWithDiscount);
    r.freePrice = d.freePrice;
    r.markingCodes = d.markingCodes;
    r.markingCodeInfos =
        mappedList<OrderMarkingCodeInfoRecord>(d.markingCodeInfos, &OrderMarkingCodeInfoTableMapper::toSqliteRecord);
    return r;
}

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
    r.retailPrice = real(d.retailPrice);
    r.supplyPrice = real(d.supplyPrice);
    r.measurementUnit = mapped<OrderMeasurementUnitRecord>(d.measurementUnit, &unitRecord);
    r.productTypeId = d.productTypeId;
    r.shopMeasurementValues = mappedList<OrderShopMeasurementValueRecord>(d.shopMeasurementValues, &stockRecord);
    r.shopPrices = mappedList<OrderShopPriceRecord>(d.shopPrices, &OrderShopPriceTableMapper::toSqliteRecord);
    r.freePrice = d.freePrice;
    r.amount = real(d.amount);
    r.giftCardId = integer(d.giftCardId);
    r.giftCardUseType = d.giftCardUseType;
    r.status = d.status;
    r.setProducts = mappedList<OrderSetProductRecord>(d.setProducts, &OrderSetProductTableMapper::toSqliteRecord);
    r.customFields = mappedList<OrderCustomFieldRecord>(d.customFields, &OrderCustomFieldTableMapper::toSqliteRecord);
    r.isMarked = d.isMarked;
    return r;
}

OrderShopPriceRecord OrderShopPriceTableMapper::toSqliteRecord(const orders::ShopPricesDto& d) {
    OrderShopPriceRecord r;
    r.shopId = d.shopId;
    r.retailPrice = real(d.retailPrice);
    r.minSupplyPrice = real(d.minSupplyPrice);
    r.maxSupplyPrice = real(d.maxSupplyPrice);
    r.supplyPrice = real(d.supplyPrice);
    r.wholesalePrice = real(d.wholesalePrice);
    r.minPrice = real(d.minPrice);
    r.maxPrice = real(d.maxPrice);
    return r;
}

OrderSetProductRecord OrderSetProductTableMapper::toSqliteRecord(const products::SetProductDto& d) {
    OrderSetProductRecord r;
    r.productId = d.productId;
    r.measurementValue = real(d.measurementValue);
    return r;
}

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

OrderSellersRecord OrderSellerLinkTableMapper::toSqliteRecord(const orders::SellersDto& d) {
    return {d.id, d.sellerId, mapped<OrderSellerRecord>(d.seller, &OrderSellerTableMapper::toSqliteRecord)};
}

OrderSellerRecord OrderSellerTableMapper::toSqliteRecord(const orders::SellerDto& d) {
    return {d.name, d.firstName, d.lastName, d.phoneNumber, d.roles};
}

OrderDebtRecord OrderDebtTableMapper::toSqliteRecord(const orders::DebtDto& d) {
    OrderDebtRecord r;
    r.id = d.id;
    r.orderId = d.orderId;
    r.orderNumber = d.orderNumber;
    r.externalId = d.externalId;
    r.amount = real(d.amount);
    r.comment = d.comment;
    r.repaymentDate = d.repaymentDate;
    r.createdBy = mapped<OrderCreatedByRecord>(d.createdBy, &OrderCreatedByTableMapper::toSqliteRecord);
    r.createdAt = d.createdAt;
    r.status = d.status;
    r.paidAmount = real(d.paidAmount);
    r.updatedAt = d.updatedAt;
    r.createdAtTz = d.createdAtTz;
    r.repaymentAtTz = d.repaymentAtTz;
    return r;
}

OrderCreatedByRecord OrderCreatedByTableMapper::toSqliteRecord(const orders::CreatedByDto& d) {
    return {d.id, d.name, d.firstName, d.lastName};
}

OrderDebtPaymentRecord OrderDebtPaymentTableMapper::toSqliteRecord(const orders::OrderDebtPaymentDto& d) {
    return {d.id, d.amount};
}

OrderEposInfoRecord OrderEposLogTableMapper::toSqliteRecord(const orders::EposLogDto& d) {
    return {d.qrCode, d.fiscalSign, d.terminalId, d.receiptSeq, d.createdAt};
}

}  // namespace marvo
