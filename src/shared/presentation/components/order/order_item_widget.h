#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "shared/domain/order_entity.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

class OutboundStatusBuilder;

// The figures an order row derives from the order's detail (absent values count as 0).
struct OrderRowFigures {
    double quantity = 0;
    double returned = 0;
    double loyaltyMovement = 0;
};
[[nodiscard]] OrderRowFigures orderRowFiguresOf(const OrderEntity& order);
// The colour of the park-status mark of a postponed order.
[[nodiscard]] QRgb parkStatusColor(const std::optional<QString>& parkStatus);
// The key of the status strip's text.
[[nodiscard]] const char* outboundStatusTextKey(OutboundEntityStatus status);

// One row of an order list: quantity, title and number, date, customer, total, shop, loyalty
// movement, and the delivery strip for an order that passed through the outbound queue. From the
// keys: Tab reaches the row, arrow down and arrow up go to the next row and the one before, and
// Enter or Space opens it.
class OrderItemWidget : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onTap;
        OrderEntity order;
        bool isPostponed = false;
        QString title;
        QString customerName;
        QString date;
        QString currency = QStringLiteral("UZS");
        std::shared_ptr<OutboundStatusSnapshots> reader;  // the session's when absent
    };
    explicit OrderItemWidget(Params params, QWidget* parent = nullptr);
    [[nodiscard]] OutboundStatusBuilder* statusBuilder() const { return _status; }
    // The part of the row that takes the keys (none until the row is built).
    [[nodiscard]] QWidget* keysTarget() const;
    // Arrow down in `field` (the list's search) gives the keys to the first row under `rows`.
    static void downToRows(QWidget* field, QWidget* rows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build(OutboundEntityStatus status);
    Params _p;
    OutboundStatusBuilder* _status;
    bool _hovered = false;
};

}  // namespace marvo
