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
// movement, and the delivery strip for an order that passed through the outbound queue.
class OrderItemWidget : public QWidget {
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

private:
    QWidget* build(OutboundEntityStatus status);
    Params _p;
    OutboundStatusBuilder* _status;
    bool _hovered = false;
};

}  // namespace marvo
