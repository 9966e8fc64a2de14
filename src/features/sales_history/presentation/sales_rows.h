#pragma once

#include <QString>

#include <vector>

#include "core/local_source/shop_clock.h"
#include "core/presentation/record_list_model.h"
#include "features/sales_history/domain/sales_history_entities.h"

namespace marvo::sales_history {

// One row of the sales list: a sale day's heading, or an order of that day.
struct SalesRow {
    QString day;                     // the heading's day; empty for an order row
    std::optional<OrderEntity> order;
    [[nodiscard]] bool isHeading() const { return !order.has_value(); }
};

// The page's rows: each day's heading followed by its orders, days in order.
[[nodiscard]] std::vector<SalesRow> rowsOf(const std::vector<OrdersDay>& days);

// "Sale #AB-1", "Return #AB-2", "Exchange #AB-3".
[[nodiscard]] QString orderTitle(const OrderEntity& order);
// The units a row shows: a return's units handed back, any other order's units sold.
[[nodiscard]] double shownQuantity(const OrderEntity& order);

// Paints the rows: a heading as a pill on a dashed line; an order as a card with its title, sale
// time, customer, quantity, total and shop.
class SalesRowDelegate final : public RecordDelegate<SalesRow> {
public:
    // `shopClock` shows each sale's time.
    SalesRowDelegate(const RecordListModel<SalesRow>& model, QString currency, ShopClock shopClock = ShopClock(),
                     QObject* parent = nullptr);
    static constexpr int rowHeight = 76;

protected:
    void paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const SalesRow& row) const override;
    [[nodiscard]] QSize recordSize(const QStyleOptionViewItem& option, const SalesRow& row) const override;

private:
    void paintHeading(QPainter* painter, const QRect& rect, const QFont& base, const QString& day) const;
    void paintOrder(QPainter* painter, const QStyleOptionViewItem& option, const OrderEntity& order) const;

    QString _currency;
    ShopClock _shopClock;
};

}  // namespace marvo::sales_history
