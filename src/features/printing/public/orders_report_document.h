#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

#include "features/printing/documents/generated_pdf_file.h"
#include "shared/domain/order_entity.h"

namespace marvo {

// Money taken through one payment type over the period.
struct PaymentTypeStatsEntity {
    QString name;
    qint64 count = 0;   // orders paid (or refunded) with it
    double amount = 0;  // net of change, refunds counted negative
    bool operator==(const PaymentTypeStatsEntity&) const = default;
};

// The figures the shift report prints.
struct OrdersStatsEntity {
    qint64 count = 0;                   // sale receipts
    double totalTransactionsSum = 0;    // their totals
    qint64 returnOrderCount = 0;
    double returnOrderSum = 0;
    qint64 exchangeOrderCount = 0;
    double exchangeOrderSum = 0;
    double totalProductsMeasurementValue = 0;  // quantity sold on sale receipts
    // Quantity taken back by return and exchange receipts (a sale's lines also note what was taken
    // back from them later, which the receipt that took it back counts already).
    double totalReturnedMeasurementValue = 0;
    std::vector<PaymentTypeStatsEntity> paymentTypesStats;  // in order of first use
    qint64 creditCount = 0;  // orders (sales, exchanges) that left part of their total as a customer's debt
    double creditSum = 0;    // the debts those orders opened
    bool operator==(const OrdersStatsEntity&) const = default;
};

// The report figures of a list of orders; deleted orders count for nothing.
[[nodiscard]] OrdersStatsEntity ordersStatsOf(const std::vector<OrderEntity>& orders);

struct OrdersReportInput {
    QDateTime periodStart;
    QDateTime periodEnd;
    OrdersStatsEntity stats;
    QString userFirstName;
    QString userLastName;
    QDateTime printedAt;
};

// The shift (orders) report on a receipt roll, one page as tall as its content.
[[nodiscard]] GeneratedPdfFile renderOrdersReport(const OrdersReportInput& input, int paperSizeMm);

}  // namespace marvo
