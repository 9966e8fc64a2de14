/*
 * Tells a click from a long press with a single-shot timer: the press starts it, its timeout calls
 * onLongPress, and a release while it still runs calls onTap.
 */
#include "shared/presentation/widgets/pressable_picture.h"

#include <QMouseEvent>
#include <QTimer>

namespace marvo {

PressablePicture::PressablePicture(QWidget* parent) : PlainLabel(parent), _timer(new QTimer(this)) {
    _timer->setSingleShot(true);
    _timer->setInterval(longPressMs);
    setCursor(Qt::PointingHandCursor);
    connect(_timer, &QTimer::timeout, this, [this] {
        _longFired = true;
        if (onLongPress) onLongPress();
    });
}

void PressablePicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _longFired = false;
    _timer->start();
}

void PressablePicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Read before stop(), which would make it false. A release after 200 ms is a tap if it falls
    // inside the picture; after 600 ms it is not.
    const bool wasRunning = _timer->isActive();
    _timer->stop();
    if (wasRunning && !_longFired && rect().contains(event->position().toPoint()) && onTap) onTap();
}

}  // namespace marvo
