#include "features/sales_history/data/sales_workbook.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/database_sqlite/daos/order_goods_counted.h"
#include "core/local_source/shop_clock.h"
#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo::sales_history {
namespace {

double number(const std::optional<Num>& n) { return n ? n->toDouble() : 0.0; }

XlsxCell text(const std::optional<QString>& value) { return value ? XlsxCell::ofText(*value) : XlsxCell::empty(); }

// A quantity as every screen shows it (FormatNumber::formatMeasure): rounded to the places of its
// unit's precision, which is the smallest step the unit counts in ("0.001" keeps three places, "1"
// none; no precision six), and shown with no more decimals than it has, a whole number without a
// decimal point.
XlsxCell quantity(const std::optional<Num>& value, const std::optional<MeasurementUnitEntity>& unit) {
    if (!value) return XlsxCell::empty();
    const int places = std::clamp(FormatNumber::measurePlaces(unit ? unit->precision : std::nullopt), 0, 15);
    const double rounded = FormatNumber::roundUp(value->toDouble(), places);
    const bool whole = places == 0 || std::trunc(rounded) == rounded;
    const QString format = whole ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(places, u'#');
    return XlsxCell::ofNumber(rounded, format);
}

// The unit price the customer paid: the line's total over its quantity, so that the line's
// discount (and a receipt discount spread over the lines) counts; the list price of a line
// without a total or a quantity.
double paidUnitPrice(const OrderItemEntity& line) {
    const double sold = number(line.measurementValue);
    if (line.totalPrice && sold > 0) return line.totalPrice->toDouble() / sold;
    return number(line.price);
}

XlsxCell money(double value) { return XlsxCell::ofNumber(value, QStringLiteral("#,##0.00")); }

// When it was sold, as the receipt prints it: an order opened empty long before it was paid is
// dated by its payment, never by its opening. An order not sold yet has no date.
XlsxCell soldAt(const OrderEntity& order, const QString& shopZone) {
    if (!order.displaySoldAt || order.displaySoldAt->trimmed().isEmpty()) return XlsxCell::empty();
    return XlsxCell::ofText(ShopClock::shownInZone(order.displaySoldAt, server_date_patterns::local, shopZone));
}

std::vector<XlsxCell> header() {
    std::vector<XlsxCell> row;
    for (const char* key : {"EXCEL_DATE", "EXCEL_TRANSACTION_ID", "EXCEL_TRANSACTION_TYPE", "EXCEL_SHOP", "EXCEL_CLIENT_NAME",
                            "EXCEL_CLIENT_PHONE", "EXCEL_CASHIER_NAME", "EXCEL_PRODUCT_NAME", "EXCEL_ARTICULE", "EXCEL_BARCODE",
                            "EXCEL_MEASUREMENT_UNIT", "EXCEL_SOLD_QUANTITY", "EXCEL_RETURNED_QUANTITY", "EXCEL_REVENUE",
                            "EXCEL_RETURNS_SUM", "EXCEL_NET_REVENUE"})
        row.push_back(XlsxCell::headerText(l10n(key)));
    row.push_back(XlsxCell::headerText(QStringLiteral("deleted")));
    row.push_back(XlsxCell::headerText(l10n("EXCEL_COMMENT")));
    row.push_back(XlsxCell::headerText(l10n("EXCEL_CASHBOX")));
    return row;
}

std::vector<XlsxCell> lineRow(const OrderEntity& order, const OrderItemEntity& line, const XlsxCell& date) {
    const auto& d = *order.orderDetail;
    const auto& product = line.product;
    // The quantities are those the day's figures count of the line: a sale's row shows what it
    // sold, and what came back of it shows once, on the row of the return or exchange that took
    // it back, at the money that document gave back.
    const QString type = order.orderType.value_or(QString());
    const std::optional<Num> soldQuantity = order_goods::countsSold(type) ? line.measurementValue : Num(0);
    const std::optional<Num> returnedQuantity = order_goods::countsReturned(type) ? line.returnedMeasurementValue : Num(0);
    const double price = paidUnitPrice(line);
    const double sold = number(soldQuantity);
    const double revenue = price * sold;
    double returned = 0;
    if (number(returnedQuantity) > 0)
        returned = sold <= 0 && line.totalPrice ? std::abs(line.totalPrice->toDouble()) : price * number(returnedQuantity);
    QString phones;
    if (d.customer && d.customer->phoneNumbers) phones = QStringList(d.customer->phoneNumbers->begin(), d.customer->phoneNumbers->end()).join(u',');
    return {date,
            text(order.orderNumber),
            text(order.orderType),
            text(d.shop ? d.shop->name : std::nullopt),
            text(d.customer ? d.customer->name : std::nullopt),
            d.customer && d.customer->phoneNumbers ? XlsxCell::ofText(phones) : XlsxCell::empty(),
            text(d.user ? d.user->name : std::nullopt),
            text(product.name),
            text(product.sku),
            text(product.barcode),
            text(product.measurementUnit ? product.measurementUnit->name : std::nullopt),
            quantity(soldQuantity, product.measurementUnit),
            quantity(returnedQuantity, product.measurementUnit),
            money(revenue),
            money(returned),
            money(revenue - returned),
            order.deleted ? XlsxCell::ofText(*order.deleted ? QStringLiteral("true") : QStringLiteral("false")) : XlsxCell::empty(),
            text(d.comment),
            text(d.cashboxId)};
}

}  // namespace

std::vector<XlsxCell> salesSheetHeader() { return header(); }

std::vector<std::vector<XlsxCell>> salesSheetRows(const std::vector<OrderEntity>& orders, std::size_t first,
                                                  std::size_t count, const QString& shopZone) {
    std::vector<std::vector<XlsxCell>> rows;
    const std::size_t end = first + std::min(count, orders.size() - std::min(first, orders.size()));
    for (std::size_t i = first; i < end; ++i) {
        const OrderEntity& order = orders[i];
        if (!order.orderDetail || !order.orderDetail->orderItems) continue;
        const XlsxCell date = soldAt(order, shopZone);
        for (const OrderItemEntity& line : *order.orderDetail->orderItems) rows.push_back(lineRow(order, line, date));
    }
    return rows;
}

}  // namespace marvo::sales_history
