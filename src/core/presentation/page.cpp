/*
 * Folds render and effect requests into one queued call, which draws the state current by then
 * before it hands over effects.
 */
#include "core/presentation/page.h"

#include <QMetaObject>

#include "core/presentation/bloc.h"

namespace marvo {

namespace detail {
// A depth, not a flag: a section may draw inside its page's render.
Rendering::Rendering() { ++renderDepth(); }
Rendering::~Rendering() { --renderDepth(); }
}  // namespace detail

PageBase::PageBase(QWidget* parent) : QWidget(parent) {}

PageBase::~PageBase() = default;

void PageBase::scheduleRender() {
    _renderWanted = true;
    scheduleTurn();
}

void PageBase::scheduleEffects() {
    _effectsWanted = true;
    scheduleTurn();
}

void PageBase::scheduleTurn() {
    if (_scheduled) return;
    _scheduled = true;
    // Queued on this widget: dropped with it if the page goes before the turn ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a request made while rendering or delivering queues
            // another turn.
            _scheduled = false;
            if (std::exchange(_renderWanted, false)) renderNow();
            // Comes last because an effect may delete the page, and these members with it.
            if (std::exchange(_effectsWanted, false)) deliverEffects();
        },
        Qt::QueuedConnection);
}

void PageBase::renderNow() {
    ++_renders;
    detail::Rendering rendering;
    renderCurrent();
}

void PageBase::showEvent(QShowEvent* event) {
    startOnce();
    QWidget::showEvent(event);
}

}  // namespace marvo
