/*
 * Shows a painted bubble beside a widget while the pointer is over it. An event filter on the
 * widget turns enter, leave and hide events into showing and hiding. Each showing builds a new
 * bubble as a child of the widget's window, so the widget's own bounds do not clip it. The
 * bubble's size and painting must agree with the arrow room that the outline takes.
 */
#include "shared/presentation/tool_tips/custom_tool_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"

namespace marvo {

// With preferBelow the arrow rises arrowHeight / 2 above r.top(), outside the rectangle, so the
// caller has to leave that room.
QPainterPath TooltipShapeBorder::outerPath(const QRectF& r) const {
    const QRectF body(r.left(), r.top(), r.width(), r.height() - arrowHeight);
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QPainterPath arrow;
    if (preferBelow) {
        const double cx = body.center().x();
        arrow.moveTo(cx, body.top());
        arrow.lineTo(cx + arrowWidth / 2, body.top() - arrowHeight / 2);
        arrow.lineTo(cx + arrowWidth, body.top());
    } else {
        const double cx = body.center().x();
        const double b = body.bottom();
        arrow.moveTo(cx + arrowWidth / 2, b);
        arrow.lineTo(cx + arrowWidth / 4, b + arrowHeight / 2);
        arrow.quadTo(cx, b + arrowHeight, cx - arrowWidth / 4, b + arrowHeight / 2);
        arrow.lineTo(cx - arrowWidth / 2, b);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

namespace {
class Bubble : public QWidget {
public:
    Bubble(QWidget* window, QString text, bool preferBelow)
        : QWidget(window), _text(std::move(text)), _shape{.preferBelow = preferBelow} {
        // Mouse events pass through, so a bubble lying over the control does not take the pointer
        // from it and cause a leave.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(AppStyle::baseFont());
        const QSize t = QFontMetrics(font()).size(0, _text);
        // Padding 16 on every side, at least 51 high, plus the 10 kept for the arrow.
        setFixedSize(t.width() + 32, std::max(51, t.height() + 32) + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved down by half the default arrowHeight for the upward arrow: in a bubble 61 high the
        // tip is at 0 and the body runs from 5 to 56.
        const QRectF area = QRectF(rect()).adjusted(0, _shape.preferBelow ? 5 : 0, 0, _shape.preferBelow ? 5 : 0);
        p.fillPath(_shape.outerPath(area), AppColors::color(AppColors::disabledGrey));
        p.setPen(Qt::white);
        p.drawText(QRectF(area.left(), area.top(), area.width(), area.height() - 10), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    TooltipShapeBorder _shape;
};
}  // namespace

CustomToolTip* CustomToolTip::attach(QWidget* child, const QString& message, bool preferBelow,
                                     std::optional<int> verticalOffset) {
    return new CustomToolTip(child, message, preferBelow, verticalOffset.value_or(preferBelow ? 38 : 24));
}

CustomToolTip::CustomToolTip(QWidget* child, QString message, bool preferBelow, int verticalOffset)
    : QObject(child), _child(child), _message(std::move(message)), _preferBelow(preferBelow),
      _verticalOffset(verticalOffset) {
    child->setAttribute(Qt::WA_Hover);
    child->installEventFilter(this);
}

void CustomToolTip::showBubble() {
    if (_bubble || _message.isEmpty()) return;
    QWidget* top = _child->window();
    auto* bubble = new Bubble(top, _message, _preferBelow);
    const QPoint anchor = _child->mapTo(top, QPoint(_child->width() / 2, _child->height() / 2));
    // With a bubble 61 high, the centre at 100 and the default offsets, the top is 100 + 38 - 30 +
    // 10 = 118 below, or 100 - 24 - 61 + 30 - 10 = 35 above.
    const int y = _preferBelow ? anchor.y() + _verticalOffset - bubble->height() / 2 + 10
                               : anchor.y() - _verticalOffset - bubble->height() + bubble->height() / 2 - 10;
    // The inner max keeps the upper bound from falling below 0 when the bubble is wider than the
    // window; std::clamp needs its bounds in order.
    const int x = std::clamp(anchor.x() - bubble->width() / 2, 0, std::max(0, top->width() - bubble->width()));
    bubble->move(x, std::max(0, y));
    bubble->show();
    bubble->raise();
    _bubble = bubble;
}

void CustomToolTip::setMessage(const QString& message) {
    if (message == _message) return;
    // A bubble takes its text when it is built, so the old one goes and the new text appears at
    // the next showBubble().
    hideBubble();
    _message = message;
}

void CustomToolTip::hideBubble() {
    // The pointer is cleared at once, so a new bubble can be built before the event loop deletes
    // the old one.
    if (_bubble) _bubble->deleteLater();
    _bubble = nullptr;
}

bool CustomToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _child) {
        if (event->type() == QEvent::Enter) showBubble();
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) hideBubble();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace marvo
