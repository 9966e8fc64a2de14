/*
 * Sums a list of orders into sales figures and lays such figures out as a printable report. The
 * two steps are separate: ordersStatsOf() produces an OrdersStatsEntity, and renderOrdersReport()
 * prints the one it finds in its input without computing the sums again. The layout is gathered
 * line by line in a PdfColumn, so the order of the calls is the order on paper, and the PDF is
 * made by the final render().
 */
#include "features/printing/public/orders_report_document.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "core/database_sqlite/daos/order_goods_counted.h"
#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "features/printing/public/pdf_column.h"
#include "features/printing/documents/receipt_document.h"

namespace marvo {

namespace {

// An absent amount counts as zero, so incomplete orders can be summed without a check at each use.
double number(const std::optional<Num>& value) { return value ? value->toDouble() : 0.0; }

QString figure(double value) { return FormatNumber::formatNumber(value); }

// The count goes through the same number formatting as the sum, hence the conversion to double.
QString countForSum(qint64 count, double sum) {
    return Localization::text(QStringLiteral("REPORT_COUNT_FOR_SUM"),
                              {{QStringLiteral("count"), figure(double(count))}, {QStringLiteral("sum"), figure(sum)}});
}

}  // namespace

// One pass over the orders. Totals are split by order type, while goods, debts and payments are
// gathered over all the types together.
OrdersStatsEntity ordersStatsOf(const std::vector<OrderEntity>& orders) {
    OrdersStatsEntity stats;
    for (const OrderEntity& order : orders) {
        // A skipped order adds nothing at all, neither its debt nor its payments. An unset deleted
        // flag counts as not deleted.
        if (order.deleted.value_or(false) || !order.orderDetail) continue;
        const OrderDetailEntity& detail = *order.orderDetail;
        const QString type = order.orderType.value_or(QString());
        // The absolute value makes the sums independent of the sign a total is stored with;
        // refunds are told apart by the order type instead.
        const double total = std::abs(number(detail.totalPrice));
        const bool refund = type == QLatin1String("RETURN");
        // An order of a type other than these three adds to no count or total here, but its debt
        // and payments below are still taken in.
        if (type == QLatin1String("SALE")) {
            ++stats.count;
            stats.totalTransactionsSum += total;
        } else if (refund) {
            ++stats.returnOrderCount;
            stats.returnOrderSum += total;
        } else if (type == QLatin1String("EXCHANGE")) {
            ++stats.exchangeOrderCount;
            stats.exchangeOrderSum += total;
        }
        for (const OrderItemEntity& item : detail.orderItems.value_or(std::vector<OrderItemEntity>{})) {
            // The two tests are independent: a type that passes both adds its items to the sold
            // and the returned quantity alike.
            if (order_goods::countsSold(type)) stats.totalProductsMeasurementValue += number(item.measurementValue);
            if (order_goods::countsReturned(type)) stats.totalReturnedMeasurementValue += number(item.returnedMeasurementValue);
        }
        // A debt record with a zero or absent amount is not a credit sale and leaves the count
        // alone.
        if (order.debt && number(order.debt->amount) != 0) {
            ++stats.creditCount;
            stats.creditSum += number(order.debt->amount);
        }
        for (const OrderPaymentEntity& payment : detail.orderPayments.value_or(std::vector<OrderPaymentEntity>{})) {
            const QString name = payment.companyPaymentType.name.value_or(QString());
            // Entries are matched by name, so payments without a name share one entry under the
            // empty string. The vector keeps the order in which names first appear, which is also
            // the order they are printed in.
            auto entry = std::find_if(stats.paymentTypesStats.begin(), stats.paymentTypesStats.end(),
                                      [&](const PaymentTypeStatsEntity& e) { return e.name == name; });
            if (entry == stats.paymentTypesStats.end()) {
                stats.paymentTypesStats.push_back(PaymentTypeStatsEntity{name, 0, 0});
                // push_back may reallocate the vector and invalidate the iterator, so it is taken
                // again from the end.
                entry = std::prev(stats.paymentTypesStats.end());
            }
            // Paid 100 with 20 returned gives a net of 80. In a SALE or EXCHANGE order that adds
            // 80 to the entry; in a RETURN order it subtracts 80, so the amount can fall below
            // zero. The entry's count rises by one either way.
            const double net = std::abs(number(payment.paidAmount)) - std::abs(number(payment.returnedAmount));
            ++entry->count;
            entry->amount += refund ? -net : net;
        }
    }
    return stats;
}

// Fonts and gaps are the same for every paper size; a narrow roll is handled by how the rows wrap,
// not by smaller type.
GeneratedPdfFile renderOrdersReport(const OrdersReportInput& input, int paperSizeMm) {
    const QString family = receiptFontFamily();
    const QFont small = documentFont(family, 10);
    const QFont title = documentFont(family, 17, true);
    const QFont label = documentFont(family, 12, true);
    const QFont value = documentFont(family, 12);
    const QFont dashes = documentFont(family, 12);
    const OrdersStatsEntity& stats = input.stats;

    PdfColumn column;
    column.text({{input.printedAt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")), small}});
    column.text({{QStringLiteral("Marvo | ") + l10n("MENU_ALL_SALES"), small}}, Qt::AlignRight);
    column.gap(8);
    column.text({{l10n("REPORT_ALL_SHOPS"), title}}, Qt::AlignHCenter);
    column.gap(10);
    column.rule(1, 0.1);
    column.gap(10);
    const QString period = input.periodStart.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                           input.periodEnd.toString(QStringLiteral("dd.MM.yyyy"));
    column.text({{l10n("REPORT_SALES_FOR"), label}, {.text = period, .font = value, .keepTogether = true}});
    column.gap(5);
    // On a narrow roll a label keeps its line and the value goes under it.
    const auto row = [&](const char* key, const QString& text) {
        column.leaderRow({{l10n(key), label}}, {{text, value}}, false, NarrowRow::below);
    };
    row("REPORT_USER", input.userFirstName + QLatin1Char(' ') + input.userLastName);
    row("REPORT_DATE_TIME", input.printedAt.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
    column.dashedText(dashes, 78);
    column.gap(8);
    column.text({{l10n("REPORT_TRANSACTIONS"), label}});
    column.gap(5);
    // Count and sum share one localized sentence, so a translation can place the two figures in
    // its own order.
    row("REPORT_SALES_RECEIPTS", countForSum(stats.count, stats.totalTransactionsSum));
    row("REPORT_RETURN_RECEIPTS", countForSum(stats.returnOrderCount, stats.returnOrderSum));
    row("REPORT_EXCHANGE_RECEIPTS", countForSum(stats.exchangeOrderCount, stats.exchangeOrderSum));
    column.dashedText(dashes, 78);
    column.gap(8);
    column.text({{l10n("REPORT_PRODUCTS"), label}});
    column.gap(5);
    row("REPORT_PRODUCTS_SOLD", figure(stats.totalProductsMeasurementValue));
    row("REPORT_PRODUCTS_RETURNED", figure(stats.totalReturnedMeasurementValue));
    // Sold 10 and returned 3 prints 7; the figure is negative when more came back in the period
    // than was sold.
    row("REPORT_PRODUCTS_NET", figure(stats.totalProductsMeasurementValue - stats.totalReturnedMeasurementValue));
    column.dashedText(dashes, 78);
    column.gap(10);
    column.text({{l10n("REPORT_CASHBOX"), value}});
    column.gap(5);
    // One row for each payment name met in the orders; with no payments the section has only its
    // heading, and perhaps the credit row.
    for (const PaymentTypeStatsEntity& entry : stats.paymentTypesStats) {
        column.leaderRow({{entry.name, value}}, {{figure(entry.amount), label}});
        column.gap(3);
    }
    // Sold on credit: money the cashbox did not take, listed as one more way the sales were paid.
    if (stats.creditCount > 0) {
        // The sum is printed on its own row and is not added to any payment entry above.
        column.leaderRow({{l10n("REPORT_CREDIT"), value}}, {{figure(stats.creditSum), label}});
        column.gap(3);
    }
    column.gap(25);
    column.dashedText(dashes, 78);
    column.gap(20);
    column.text({{l10n("REPORT_GENERATED_BY"), value}});
    column.gap(20);
    column.gap(5);
    column.rule(1, 0.1);
    column.gap(5);
    // The paper size enters only here: everything above is recorded without a width, and the
    // column is laid out for the roll at this point.
    return column.render(receiptRollWidthPt(paperSizeMm), receiptRollMarginPt, receiptRollMarginPt,
                         QStringLiteral("Sales report"));
}

}  // namespace marvo
