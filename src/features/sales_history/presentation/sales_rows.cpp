/*
 * Flattens sale days into one list of rows and paints each row for a list view. rowsOf puts a
 * heading before each day's orders, and paintRecord later sends a row to one of two painters by
 * whether it holds an order. Both painters place their text through drawLine, which measures with
 * whatever font the painter holds at that moment, so the font has to be set first. Absent order
 * data becomes zero or empty text, so a row with gaps in it is still painted.
 */
#include "features/sales_history/presentation/sales_rows.h"

#include <QPainter>
#include <QPainterPath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo::sales_history {
namespace {

// An absent amount counts as zero, so callers can't tell a missing figure from a real 0.
double number(const std::optional<Num>& n) { return n ? n->toDouble() : 0.0; }

// Keeps the text to one line: what doesn't fit the rectangle's width ends in an ellipsis. The pen
// keeps the new colour after the call.
void drawLine(QPainter* painter, const QRect& rect, const QString& text, QColor colour, Qt::Alignment align) {
    painter->setPen(colour);
    const QFontMetrics fm = painter->fontMetrics();
    painter->drawText(rect, align | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

std::vector<SalesRow> rowsOf(const std::vector<OrdersDay>& days) {
    std::vector<SalesRow> rows;
    for (const OrdersDay& day : days) {
        // The heading goes in even when the day has no orders. A day with three orders yields four
        // rows, and the empty optional is what marks the first as a heading.
        rows.push_back(SalesRow{day.day, std::nullopt});
        for (const OrderEntity& order : day.orders) rows.push_back(SalesRow{QString(), order});
    }
    return rows;
}

double shownQuantity(const OrderEntity& order) {
    const auto& detail = order.orderDetail;
    if (!detail) return 0.0;
    // The till's return writes its units handed back apart from the units sold, and so does the
    // back office's copy; a whole-receipt rewrite counts them as its products.
    const double returned = number(detail->totalReturnedMeasurementValue);
    // A return without a positive returned figure falls through to the products figure. With 2
    // returned and 5 products, a RETURN shows 2 and any other type shows 5; with nothing returned,
    // the RETURN shows 5 too.
    if (order.orderType == QLatin1String("RETURN") && returned > 0) return returned;
    return number(detail->totalProductsMeasurementValue);
}

QString orderTitle(const OrderEntity& order) {
    const QString type = order.orderType.value_or(QString());
    // Only SALE and RETURN are matched by name; every other type, an absent one included, takes
    // the exchange title.
    const char* key = type == QLatin1String("SALE")     ? "ALL_SALES_ORDER_TYPE_SALE"
                      : type == QLatin1String("RETURN") ? "ALL_SALES_ORDER_TYPE_RETURN"
                                                        : "ALL_SALES_ORDER_TYPE_EXCHANGE";
    return l10n(key) + QStringLiteral(" #") + order.orderNumber.value_or(QString());
}

SalesRowDelegate::SalesRowDelegate(const RecordListModel<SalesRow>& model, QString currency,
                                   ShopClock shopClock, QObject* parent)
    : RecordDelegate(model, parent), _currency(std::move(currency)), _shopClock(std::move(shopClock)) {}

// The height doesn't depend on the row, so headings and orders alike get 76 pixels, and the
// offsets in both painters are chosen within that height.
QSize SalesRowDelegate::recordSize(const QStyleOptionViewItem& option, const SalesRow&) const {
    return {option.rect.width(), rowHeight};
}

void SalesRowDelegate::paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const SalesRow& row) const {
    // The painters change the font, the pen and the render hints. Saving here and restoring at the
    // end keeps those changes from reaching whatever is drawn next with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.isHeading())
        paintHeading(painter, option.rect, option.font, row.day);
    else
        paintOrder(painter, option, *row.order);
    painter->restore();
}

void SalesRowDelegate::paintHeading(QPainter* painter, const QRect& rect, const QFont& base, const QString& day) const {
    QFont font = base;
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    const QString text = day.isEmpty() ? l10n("ALL_SALES_NO_SALE_DAY") : day;
    // Measured after the heading font is set, or the pill would not fit its text. The extra 32
    // leaves 16 pixels on each side, the same as the corner radius, so the text stays clear of the
    // rounded ends.
    const int width = painter->fontMetrics().horizontalAdvance(text) + 32;
    const QRect pill(rect.center().x() - width / 2, rect.center().y() - 16, width, 32);
    QPen dashes(AppColors::color(AppColors::disabledGrey));
    dashes.setStyle(Qt::DashLine);
    painter->setPen(dashes);
    // Each dashed line stops 8 pixels short of the pill. In a row from x 0 to 599 with text 100
    // wide, the pill covers 233 to 364 and the dashes run from 8 to 225 and from 372 to 591.
    painter->drawLine(rect.left() + 8, rect.center().y(), pill.left() - 8, rect.center().y());
    painter->drawLine(pill.right() + 8, rect.center().y(), rect.right() - 8, rect.center().y());
    QPainterPath path;
    path.addRoundedRect(pill, 16, 16);
    // fillPath uses no pen, so the dashed pen still set from the lines doesn't outline the pill.
    painter->fillPath(path, AppColors::color(AppColors::panelGrey));
    drawLine(painter, pill, text, AppColors::color(AppColors::black), Qt::AlignHCenter);
}

void SalesRowDelegate::paintOrder(QPainter* painter, const QStyleOptionViewItem& option, const OrderEntity& order) const {
    // Six pixels off the top and the bottom leave a 12 pixel gap between neighbouring cards.
    const QRect card = option.rect.adjusted(0, 6, 0, -6);
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool chosen = option.state & QStyle::State_Selected;
    painter->fillPath(path, AppColors::color(hovered || chosen ? AppColors::rowHover : AppColors::white));
    // The row the arrows chose is outlined, so a cashier at the keyboard sees what Enter opens.
    if (chosen && (option.state & QStyle::State_HasFocus)) {
        painter->setPen(QPen(AppColors::color(AppColors::primary), 2));
        painter->drawPath(path);
    }
    // With a row of 76 the card is 64 high and the body 48, so each of the two text lines gets 24.
    const QRect body = card.adjusted(20, 8, -20, -8);
    const int half = body.height() / 2;
    const int right = 260;
    // The amount column has a fixed width and the title takes the rest less a 16 pixel gap: a body
    // 700 wide leaves it 424. Long titles are elided there and don't run under the amount.
    const QRect left(body.left(), body.top(), body.width() - right - 16, half);
    const QRect leftBelow = left.translated(0, half);
    const QRect amount(body.right() - right, body.top(), right, half);
    const QRect amountBelow = amount.translated(0, half);
    QFont font = option.font;
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    const bool isReturn = order.orderType == QStringLiteral("RETURN");
    const auto& detail = order.orderDetail;
    drawLine(painter, left, orderTitle(order), AppColors::color(AppColors::black), Qt::AlignLeft);
    const double total = detail ? number(detail->totalPrice) : 0.0;
    drawLine(painter, amount, FormatNumber::formatWithCurrency(total, _currency),
             AppColors::color(isReturn ? AppColors::error : AppColors::primary), Qt::AlignRight);
    // The smaller font is set only after the title and the total are drawn, because drawLine takes
    // the painter's current font.
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    painter->setFont(font);
    QString below = _shopClock.shown(order.displaySoldAt, QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
    // A missing detail, a missing customer and a missing name all end as empty text, and the
    // separator is then left out with the name.
    const QString customer = detail && detail->customer ? detail->customer->name.value_or(QString()) : QString();
    if (!customer.isEmpty()) below += QStringLiteral("  ·  ") + customer;
    drawLine(painter, leftBelow, below, AppColors::color(AppColors::textGrey), Qt::AlignLeft);
    const QString shop = detail && detail->shop ? detail->shop->name.value_or(QString()) : QString();
    const double quantity = shownQuantity(order);
    // The quantity is passed both as a number and as formatted text for the count placeholder.
    drawLine(painter, amountBelow, l10nPlural("TRANSACTIONS_PIECES", quantity, {{QStringLiteral("count"), FormatNumber::formatNumber(quantity)}}) +
                                       (shop.isEmpty() ? QString() : QStringLiteral("  ·  ") + shop),
             AppColors::color(AppColors::textGrey), Qt::AlignRight);
}

}  // namespace marvo::sales_history
