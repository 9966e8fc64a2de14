/*
 * Models a whole order as one tree of values: the snapshot holds a detail, the detail holds lines
 * and payments, and the records from order_records.h hang below them. mapItems returns its result
 * as a new snapshot, so the caller has to assign it for the change to take effect. Copying
 * duplicates the lists, while QString data stays shared until written.
 */
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/database_sqlite/models/order_records.h"

namespace marvo {

struct OrderShopRecord {
    std::optional<QString> id;
    std::optional<QString> name;
};

struct OrderEposInfoRecord {
    std::optional<QString> qrCodeUrl;
    std::optional<QString> fiscalSign;
    std::optional<QString> terminalId;
    // Text keeps leading zeros, and they count: "007" and "7" are different values.
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
};

struct OrderPaymentRecord {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    // An embedded record beside companyPaymentTypeId; either can be present without the other.
    std::optional<OrderCompanyPaymentTypeRecord> companyPaymentType;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
};

// One order line.
struct OrderItemRecord {
    std::optional<QString> id;
    std::optional<std::vector<OrderSellersRecord>> sellers;
    // The product carries its own name, sku, barcode, retailPrice and supplyPrice beside those of
    // the line. Changing product->retailPrice leaves the line's retailPrice alone.
    std::optional<OrderProductRecord> product;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> roundingPrice;
    std::optional<QString> discountUnit;
    // The discount numbers are stored separately, so a mapItems transform that alters one has to
    // set the others, and the prices, itself.
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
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
    // Nothing ties the length or order of this list to markingCodeInfos, so match entries by
    // markingCode, not by index.
    std::optional<std::vector<QString>> markingCodes;
    std::optional<std::vector<OrderMarkingCodeInfoRecord>> markingCodeInfos;
};

// The body of an order.
struct OrderDetailRecord {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<OrderCustomerRecord> customer;
    std::optional<QString> userId;
    std::optional<OrderUserRecord> user;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<OrderShopRecord> shop;
    // Not updated by mapItems: with lines of 100 and 50 and a total of 150, halving both lines
    // leaves 150 here until the caller writes 75.
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<std::vector<OrderItemRecord>> orderItems;
    std::optional<std::vector<OrderPaymentRecord>> orderPayments;
    // A number, while withoutCashback is a flag. if (withCashback) also passes for a stored 0.0,
    // so test the value.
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

// One order, whatever its state (open cart, postponed, draft, paid, return, exchange, server
// copy). A value: changes are made on a copy ("copy, then assign").
struct OrderSnapshot {
    std::optional<QString> id;
    std::optional<qint64> serverConfirmedAtMs;
    // This flag and localRevision start as false and 0 instead of absent, so a revision of 0
    // cannot be told from one that was not set.
    bool createdOffline = false;
    qint64 localRevision = 0;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    // Both this and its orderItems can be absent, so reaching a line takes two checks.
    std::optional<OrderDetailRecord> orderDetail;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<OrderDebtRecord> debt;
    // Has the same type as debt, so mixing up the two still compiles.
    std::optional<OrderDebtRecord> parentOrderDebt;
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
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    std::optional<OrderSkipFieldsRecord> skipFields;
    std::optional<std::vector<OrderDebtPaymentRecord>> debtPayments;
    std::optional<OrderEposInfoRecord> eposInfo;

    // A copy whose lines are replaced by transform(line), in order; this same value when there is
    // no detail or no line list. Nothing derived (totals) is recomputed.
    [[nodiscard]] OrderSnapshot mapItems(const std::function<OrderItemRecord(const OrderItemRecord&)>& transform) const;
};

// As equality takes in every field, two copies of one order that differ just in localRevision are
// unequal; compare ids to ask whether they are the same order.
MARVO_ORDER_VALUE_OPS(OrderShopRecord)
MARVO_ORDER_VALUE_OPS(OrderEposInfoRecord)
MARVO_ORDER_VALUE_OPS(OrderPaymentRecord)
MARVO_ORDER_VALUE_OPS(OrderItemRecord)
MARVO_ORDER_VALUE_OPS(OrderDetailRecord)
MARVO_ORDER_VALUE_OPS(OrderSnapshot)

}  // namespace marvo
