#include "database/app_db/legacy_order_mapper.h"

#include "core/async/clock.h"
#include "database/app_db/legacy_mapping.h"

namespace marvo {

using namespace legacy;
using legacy_mapping::mapList;
using legacy_mapping::mapOne;

namespace {

template <class L>
auto record(const std::optional<L>& v) {
    return mapOne<decltype(IsarOrderTableMapper::toSqliteRecord(std::declval<const L&>()))>(
        v, [](const L& e) { return IsarOrderTableMapper::toSqliteRecord(e); });
}

template <class L>
auto records(const std::optional<std::vector<L>>& v) {
    return mapList<decltype(IsarOrderTableMapper::toSqliteRecord(std::declval<const L&>()))>(
        v, [](const L& e) { return IsarOrderTableMapper::toSqliteRecord(e); });
}

bool isText(const std::optional<QString>& v, const char* text) { return v && *v == QLatin1String(text); }

}  // namespace

OrderSnapshot IsarOrderTableMapper::toSqliteSnapshot(const IsarOrder& order) {
    return toSqliteSnapshot(order, Clock::instance().nowMs());
}

OrderSnapshot IsarOrderTableMapper::toSqliteSnapshot(const IsarOrder& o, qint64 nowMs) {
    const bool hasSyncStatus = o.syncStatus && !o.syncStatus->isEmpty();
    // Earlier releases gave a delivery status only to orders made on this device; an order without
    // one came from the server, and counts as confirmed once it is finished.
    const bool confirmed = isText(o.syncStatus, "SUCCESS") || isText(o.editStatus, "SUCCESS") ||
                           isText(o.deleteStatus, "SUCCESS") || (!hasSyncStatus && isText(o.parkStatus, "completed"));
    OrderSnapshot s;
    s.id = o.id;
    if (confirmed) s.serverConfirmedAtMs = nowMs;
    s.createdOffline = hasSyncStatus;
    s.localRevision = 0;
    s.parentId = o.parentId;
    s.companyId = o.companyId;
    s.orderNumber = o.orderNumber;
    s.orderStatus = o.orderStatus;
    s.orderDetail = record(o.orderDetail);
    s.orderType = o.orderType;
    s.createdAt = o.createdAt;
    s.createdAtUtc = o.createdAtUtc;
    s.futureTime = o.futureTime;
    s.debt = record(o.debt);
    s.parentOrderDebt = record(o.parentOrderDebt);
    s.deleted = o.deleted;
    s.webkassaLogQty = o.webkassaLogQty;
    s.eposLogQty = o.eposLogQty;
    s.finishedAt = o.finishedAt;
    s.displayFinishedAt = o.displayFinishedAt;
    s.soldAt = o.soldAt;
    s.soldAtUtc = o.soldAtUtc;
    s.displaySoldAt = o.displaySoldAt;
    s.parkStatus = o.parkStatus;
    s.exchangeDisabled = o.exchangeDisabled;
    s.isPaid = o.isPaid;
    s.syncError = o.syncError;
    s.errorType = o.errorType;
    s.forceEdit = o.forceEdit;
    s.skipFields = record(o.skipFields);
    s.debtPayments = mapList<OrderDebtPaymentRecord>(o.debtPayments, [](const IsarDebtPayment& p) {
        return OrderDebtPaymentRecord{p.id, p.amount};
    });
    s.eposInfo = mapOne<OrderEposInfoRecord>(o.eposInfo, [](const EposInfo& e) {
        return OrderEposInfoRecord{e.qrCodeUrl, e.fiscalSign, e.terminalId, e.receiptSeq, e.dateTime};
    });
    return s;
}

OrderDetailRecord IsarOrderTableMapper::toSqliteRecord(const OrderDetail& v) {
    OrderDetailRecord r;
    r.id = v.id;
    r.orderId = v.orderId;
    r.customerId = v.customerId;
    r.customer = record(v.customer);
    r.userId = v.userId;
    r.user = record(v.user);
    r.cashboxName = v.cashboxName;
    r.cashboxId = v.cashboxId;
    r.cashboxHistoryId = v.cashboxHistoryId;
    r.shiftId = v.shiftId;
    r.shopId = v.shopId;
    r.shop = record(v.shop);
    r.totalPrice = v.totalPrice;
    r.discountValue = v.discountValue;
    r.discountUnit = v.discountUnit;
    r.hasDiscount = v.hasDiscount;
    r.totalProductsMeasurementValue = v.totalProductsMeasurementValue;
    r.totalSetsMeasurementValue = v.totalSetsMeasurementValue;
    r.totalServicesMeasurementValue = v.totalServicesMeasurementValue;
    r.totalReturnedMeasurementValue = v.totalReturnedMeasurementValue;
    r.versionNumber = v.versionNumber;
    r.comment = v.comment;
    r.createdAt = v.createdAt;
    r.orderItems = records(v.orderItems);
    r.orderPayments = records(v.orderPayments);
    r.withCashback = v.withCashback;
    r.returnedCashback = v.returnedCashback;
    r.loyaltyBalanceIncome = v.loyaltyBalanceIncome;
    r.loyaltyBalanceOutcome = v.loyaltyBalanceOutcome;
    r.loyaltyPayment = v.loyaltyPayment;
    r.notLoyaltyPayment = v.notLoyaltyPayment;
    r.giftCardPayment = v.giftCardPayment;
    r.isAuthorized = v.isAuthorized;
    r.hasCertificate = v.hasCertificate;
    r.hasVoucher = v.hasVoucher;
    r.promoCodes = v.promoCodes;
    r.withoutCashback = v.withoutCashback;
    r.userHasAuthRole = v.userHasAuthRole;
    r.chequeId = v.chequeId;
    return r;
}

OrderCustomerRecord IsarOrderTableMapper::toSqliteRecord(const OrderCustomer& v) {
    return {v.firstName, v.lastName, v.name, v.customerType, v.phoneNumbers, v.balance};
}

OrderUserRecord IsarOrderTableMapper::toSqliteRecord(const User& v) {
    return {v.id, v.name, v.firstName, v.lastName, v.phoneNumber};
}

OrderShopRecord IsarOrderTableMapper::toSqliteRecord(const Shop& v) { return {v.id, v.name}; }

OrderDebtRecord IsarOrderTableMapper::toSqliteRecord(const Debt& v) {
    OrderDebtRecord r;
    r.id = v.id;
    r.orderId = v.orderId;
    r.orderNumber = v.orderNumber;
    r.externalId = v.externalId;
    r.amount = v.amount;
    r.comment = v.comment;
    r.repaymentDate = v.repaymentDate;
    r.createdBy = mapOne<OrderCreatedByRecord>(v.createdBy, [](const CreatedBy& c) {
        return OrderCreatedByRecord{c.id, c.name, c.firstName, c.lastName};
    });
    r.createdAt = v.createdAt;
    r.status = v.status;
    r.paidAmount = v.paidAmount;
    r.updatedAt = v.updatedAt;
    r.createdAtTz = v.createdAtTz;
    r.repaymentAtTz = v.repaymentAtTz;
    return r;
}

OrderSkipFieldsRecord IsarOrderTableMapper::toSqliteRecord(const SkipFieldsValidation& v) {
    return {v.measurementValue, v.price, v.archive, v.sellerAccessToShop, v.deletedUser, v.deletedCustomer,
            v.deletedCompanyPaymentType, v.finishedDraft};
}

OrderItemRecord IsarOrderTableMapper::toSqliteRecord(const OrderItem& v) {
    OrderItemRecord r;
    r.id = v.id;
    r.sellers = records(v.sellers);
    r.product = record(v.product);
    r.productId = v.productId;
    r.productTypeId = v.productTypeId;
    r.productVariantId = v.productVariantId;
    r.name = v.name;
    r.sku = v.sku;
    r.barcode = v.barcode;
    r.retailPrice = v.retailPrice;
    r.supplyPrice = v.supplyPrice;
    r.totalPrice = v.totalPrice;
    r.price = v.price;
    r.salePrice = v.salePrice;
    r.roundingPrice = v.roundingPrice;
    r.discountUnit = v.discountUnit;
    r.discountAmount = v.discountAmount;
    r.discountPercent = v.discountPercent;
    r.discountValue = v.discountValue;
    r.measurementValue = v.measurementValue;
    r.returnedMeasurementValue = v.returnedMeasurementValue;
    r.measurementType = v.measurementType;
    r.sequenceNumber = v.sequenceNumber;
    r.isReturned = v.isReturned;
    r.hasManualDiscount = v.hasManualDiscount;
    r.promoId = v.promoId;
    r.usedWholesalePrice = v.usedWholesalePrice;
    r.returnDaysWithDiscount = v.returnDaysWithDiscount;
    r.freePrice = v.freePrice;
    r.markingCodes = v.markingCodes;
    r.markingCodeInfos = mapList<OrderMarkingCodeInfoRecord>(v.markingCodeInfos, [](const MarkingCodeInfo& m) {
        return OrderMarkingCodeInfoRecord{m.markingCode, m.returnedByOrderId};
    });
    return r;
}

OrderSellersRecord IsarOrderTableMapper::toSqliteRecord(const Sellers& v) {
    return {v.id, v.sellerId, mapOne<OrderSellerRecord>(v.seller, [](const Seller& s) {
                return OrderSellerRecord{s.name, s.firstName, s.lastName, s.phoneNumber, s.roles};
            })};
}

OrderProductRecord IsarOrderTableMapper::toSqliteRecord(const Product& v) {
    OrderProductRecord r;
    r.id = v.id;
    r.name = v.name;
    r.baseName = v.baseName;
    r.barcode = v.barcode;
    r.sku = v.sku;
    r.categoryName = v.categoryName;
    r.brandName = v.brandName;
    r.categoryId = v.categoryId;
    r.brandId = v.brandId;
    r.mainImageUrl = v.mainImageUrl;
    r.mainImage = v.mainImage;
    r.retailPrice = v.retailPrice;
    r.supplyPrice = v.supplyPrice;
    r.measurementUnit = record(v.measurementUnit);
    r.productTypeId = v.productTypeId;
    r.shopMeasurementValues = records(v.shopMeasurementValues);
    r.shopPrices = records(v.shopPrices);
    r.freePrice = v.freePrice;
    r.amount = v.amount;
    r.giftCardId = v.giftCardId;
    r.giftCardUseType = v.giftCardUseType;
    r.status = v.status;
    r.setProducts = records(v.setProducts);
    r.customFields = records(v.customFields);
    r.isMarked = v.isMarked;
    return r;
}

OrderMeasurementUnitRecord IsarOrderTableMapper::toSqliteRecord(const MeasurementUnit& v) {
    return {v.id, v.name, v.companyId, v.shortName, v.precision, v.isDefault};
}

OrderShopMeasurementValueRecord IsarOrderTableMapper::toSqliteRecord(const ShopMeasurementValue& v) {
    OrderShopMeasurementValueRecord r;
    legacy_mapping::copyShopMeasurementValue(v, r);
    return r;
}

OrderShopPriceRecord IsarOrderTableMapper::toSqliteRecord(const ShopPrice& v) {
    OrderShopPriceRecord r;
    r.shopId = v.shopId;
    r.retailPrice = v.retailPrice;
    r.retailCurrency = v.retailCurrency;
    r.supplyCurrency = v.supplyCurrency;
    r.minSupplyPrice = v.minSupplyPrice;
    r.maxSupplyPrice = v.maxSupplyPrice;
    r.supplyPrice = v.supplyPrice;
    r.wholesalePrice = v.wholesalePrice;
    r.minPrice = v.minPrice;
    r.maxPrice = v.maxPrice;
    r.fromSupplyPrice = v.fromSupplyPrice;
    r.currencyPrices = mapList<OrderCurrencyPriceRecord>(v.currencyPrices, [](const CurrencyPrice& c) {
        return OrderCurrencyPriceRecord{c.currency,    c.retailPrice,    c.minSupplyPrice, c.maxSupplyPrice,
                                        c.supplyPrice, c.wholesalePrice, c.minPrice,       c.maxPrice};
    });
    r.promoPrice = v.promoPrice;
    r.promos = mapList<OrderProductPromoRecord>(v.promos, [](const IsarProductPromo& p) {
        return OrderProductPromoRecord{p.id, p.externalId, p.name, p.discountValue, p.discountType, p.shopIds};
    });
    return r;
}

OrderSetProductRecord IsarOrderTableMapper::toSqliteRecord(const SetProduct& v) {
    return {v.productId, v.measurementValue, v.imageUrl};
}

OrderCustomFieldRecord IsarOrderTableMapper::toSqliteRecord(const CustomField& v) {
    return {v.customFieldName, v.customFieldSystemName, v.customFieldId, v.customFieldValue, v.fromParent};
}

OrderPaymentRecord IsarOrderTableMapper::toSqliteRecord(const OrderPayment& v) {
    OrderPaymentRecord r;
    r.id = v.id;
    r.companyPaymentTypeId = v.companyPaymentTypeId;
    r.companyPaymentType = record(v.companyPaymentType);
    r.paidAmount = v.paidAmount;
    r.returnedAmount = v.returnedAmount;
    r.giftCardId = v.giftCardId;
    r.isCertificate = v.isCertificate;
    r.isVoucher = v.isVoucher;
    return r;
}

OrderCompanyPaymentTypeRecord IsarOrderTableMapper::toSqliteRecord(const CompanyPaymentType& v) {
    OrderCompanyPaymentTypeRecord r;
    r.id = v.id;
    r.companyId = v.companyId;
    r.paymentType = mapOne<OrderPaymentTypeRecord>(v.paymentType, [](const PaymentType& p) {
        return OrderPaymentTypeRecord{p.id, p.name};
    });
    r.token = v.token;
    r.name = v.name;
    r.isCashPaymentType = v.isCashPaymentType;
    r.sequence = v.sequence;
    r.dontShowInMakePayment = v.dontShowInMakePayment;
    r.paymentTypeId = v.paymentTypeId;
    return r;
}

}  // namespace marvo
