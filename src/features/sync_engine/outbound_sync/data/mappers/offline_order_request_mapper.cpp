/*
 * Builds the request that uploads one offline order, copying the order, its lines, payments,
 * validation skips and debt into transfer objects. Whether the order is a sale is decided once and
 * passed down, because it determines how returned quantities enter each line and its delta. The
 * mapping touches no storage or network, and its one explicit refusal is a debt without a
 * customer.
 */
#include "features/sync_engine/public/offline_order_request_mapper.h"

#include "core/network/errors/api_exception.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/order_debt_without_customer.h"

namespace marvo {
namespace {

// None stays none here, so a missing number is not sent as 0; `valueOf` below gives 0 instead, for
// arithmetic.
std::optional<Num> num(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return Num(*v);
}
double valueOf(const std::optional<Num>& v) { return v ? v->toDouble() : 0.0; }

// The returned quantity a line sends: none on a sale, else rounded to six places.
std::optional<double> returnedPart(const OrderItemEntity& line, bool isSale) {
    if (isSale) return std::nullopt;
    // The line's sent quantity and its delta both use this rounded value, so the two agree.
    return FormatNumber::roundUp(valueOf(line.returnedMeasurementValue), 6);
}

orders::OfflineOrderItemDto lineOf(const OrderItemEntity& line, bool isSale) {
    orders::OfflineOrderItemDto dto;
    dto.id = line.id;
    dto.productId = line.productId;
    dto.productTypeId = line.productTypeId;
    dto.name = line.name;
    dto.sku = line.sku;
    dto.barcode = line.barcode;
    dto.retailPrice = line.retailPrice;
    dto.totalPrice = line.totalPrice;
    dto.price = line.price;
    dto.salePrice = line.salePrice;
    dto.discountValue = line.discountValue;
    dto.discountUnit = line.discountUnit;
    dto.discountPercent = line.discountPercent;
    dto.measurementValue = line.measurementValue;
    dto.returnedMeasurementValue = num(returnedPart(line, isSale));
    dto.delta = Num(offlineOrderLineDelta(line, isSale));
    dto.hasManualDiscount = line.hasManualDiscount;
    dto.usedWholesalePrice = line.usedWholesalePrice;
    if (line.sellers) {
        std::vector<orders::OfflineOrderSellerDto> sellers;
        // An absent seller list leaves the field unset, while an empty one is sent as an empty
        // list.
        for (const auto& s : *line.sellers) sellers.push_back({s.sellerId, s.seller.name});
        dto.sellers = std::move(sellers);
    }
    dto.freePrice = line.freePrice;
    // Read from the line's own quantity, independent of the order type.
    dto.isReturned = valueOf(line.returnedMeasurementValue) > 0;
    if (line.markingCodes) dto.markingCodes = *line.markingCodes;
    return dto;
}

}  // namespace

// The gap between the line's stored total and unit price times the quantity kept. For a return
// with price 200, 10 PERCENTAGE off, quantity 3, 1 returned and total 359.5: unit 180, 180 * 2 =
// 360, delta -0.5. On a sale the returned quantity counts as 0, and missing numbers count as 0 as
// well.
double offlineOrderLineDelta(const OrderItemEntity& line, bool isSale) {
    const double returned = returnedPart(line, isSale).value_or(0.0);
    double unit = valueOf(line.price);
    const double discount = valueOf(line.discountValue);
    const QString unitKind = line.discountUnit.value_or(QString());
    // PERCENTAGE lowers the price by that share; with CURRENCY the discount value itself takes the
    // place of the unit price. Any other unit leaves the price as it is.
    if (unitKind == QLatin1String("PERCENTAGE") && discount != 0) unit = unit * (100 - discount) / 100;
    else if (unitKind == QLatin1String("CURRENCY")) unit = discount;
    return FormatNumber::roundUp(valueOf(line.totalPrice) - unit * (valueOf(line.measurementValue) - returned), 8);
}

orders::OfflineOrderRequest offlineOrderRequest(const OrderEntity& order, bool skipOfd, const QString& deviceId) {
    // An order without detail is mapped as if its detail were empty, leaving lines and payments
    // unset.
    const OrderDetailEntity detail = order.orderDetail.value_or(OrderDetailEntity{});
    const bool hasCustomer = detail.customerId && !detail.customerId->isEmpty();
    // Thrown before anything is built, so callers must be ready for it. An empty customer id
    // counts as no customer.
    if (order.debt && order.debt->amount && !hasCustomer) throw OrderDebtWithoutCustomer();

    // Any other type, or none, is treated as a non-sale, and its lines then carry returned
    // quantities.
    const bool isSale = order.orderType == QStringLiteral("SALE");
    orders::OfflineOrderDto dto;
    dto.orderId = order.id;
    dto.orderNumber = order.orderNumber;
    dto.orderType = order.orderType;
    dto.createdAt = order.createdAtUtc;
    dto.customerId = detail.customerId;
    dto.deleted = order.deleted;
    // The same parent id also fills `parentId` further down.
    dto.returnOrderId = order.parentId;
    dto.cashboxId = detail.cashboxId;
    if (detail.orderItems) {
        std::vector<orders::OfflineOrderItemDto> lines;
        for (const auto& line : *detail.orderItems) lines.push_back(lineOf(line, isSale));
        dto.orderItems = std::move(lines);
    }
    if (detail.orderPayments) {
        std::vector<orders::OfflineOrderPaymentDto> payments;
        for (const auto& p : *detail.orderPayments)
            payments.push_back({p.companyPaymentTypeId, p.id, p.paidAmount, p.returnedAmount});
        dto.orderPayments = std::move(payments);
    }
    dto.totalPrice = detail.totalPrice;
    dto.shopId = detail.shopId;
    dto.userId = detail.userId;
    dto.withCashback = num(detail.withCashback);
    dto.soldAt = order.soldAtUtc;
    if (order.skipFields) {
        const auto& s = *order.skipFields;
        auto& out = dto.skipFieldsValidation;
        // Absent lists are sent as empty ones; `deletedCustomer` and `finishedDraft` are passed on
        // as they stand.
        out.measurementValue = s.measurementValue.value_or(std::vector<QString>{});
        out.price = s.price.value_or(std::vector<QString>{});
        out.archive = s.archive.value_or(std::vector<QString>{});
        out.sellerAccessToShop = s.sellerAccessToShop.value_or(std::vector<QString>{});
        out.deletedUser = s.deletedUser.value_or(std::vector<QString>{});
        out.deletedCustomer = s.deletedCustomer;
        out.deletedCompanyPaymentType = s.deletedCompanyPaymentType.value_or(std::vector<QString>{});
        out.finishedDraft = s.finishedDraft;
    }
    dto.futureTime = order.futureTime;
    dto.parkStatus = order.parkStatus;
    dto.comment = detail.comment;
    dto.parentId = order.parentId;
    dto.cashboxHistoryId = detail.cashboxHistoryId;
    dto.skipOfd = skipOfd;
    // Without a debt the DTO keeps its default debt object.
    if (order.debt) {
        dto.debt.orderId = order.debt->orderId;
        dto.debt.amount = order.debt->amount;
        dto.debt.comment = order.debt->comment;
        dto.debt.repaymentDate = order.debt->repaymentDate;
        dto.debt.id = order.debt->id;
    }
    // The request carries just this one order, together with the device id.
    return orders::OfflineOrderRequest{{dto}, deviceId};
}

}  // namespace marvo
