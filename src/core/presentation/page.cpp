#include "core/presentation/page.h"

#include <QMetaObject>

namespace marvo {

PageBase::PageBase(QWidget* parent) : QWidget(parent) {}

PageBase::~PageBase() = default;

void PageBase::scheduleRender() {
    if (_scheduled) return;
    _scheduled = true;
    // Queued on this widget: dropped with it if the page goes before the turn ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _scheduled = false;
            renderNow();
        },
        Qt::QueuedConnection);
}

void PageBase::renderNow() {
    ++_renders;
    renderCurrent();
}

void PageBase::showEvent(QShowEvent* event) {
    startOnce();
    QWidget::showEvent(event);
}

}  // namespace marvo
