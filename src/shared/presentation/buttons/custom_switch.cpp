/*
 * Paints two sliding selectors, one with two labels and one with any number, over a shared
 * animation helper. setParams() stores the new selection and, if it differs from the drawn
 * position, starts a slide; each animation step writes `_position` and asks for a repaint, and the
 * knob or indicator rectangle is computed from that value. Input does not move anything by itself:
 * it calls the handler, and the slide starts once the caller passes a new selectedIndex to
 * setParams().
 */
#include "shared/presentation/buttons/custom_switch.h"

#include <QKeyEvent>

#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"

namespace marvo {
namespace {
// The fills overlap, so the shadow is densest near the knob and fades outwards. The shift of 2
// makes it hang lower: the last outline reaches 2 pixels above the knob and 6 below.
void drawSoftShadow(QPainter& p, const QRectF& r, double radius) {
    // A few widening translucent outlines stand in for a 16-pixel blur.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath path;
        path.addRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
        p.fillPath(path, AppColors::color(AppColors::knobShadow));
    }
}

// `owner` is both the animation's parent and the connection's context, so neither outlives it.
// `position` is kept as a raw pointer and must therefore point to a member of `owner`.
QVariantAnimation* slide(QWidget* owner, double* position) {
    auto* a = new QVariantAnimation(owner);
    a->setDuration(200);
    a->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [owner, position](const QVariant& v) {
        *position = v.toDouble();
        owner->update();
    });
    return a;
}

// Passing the drawn position as `from` lets a change in mid-slide carry on from there, for example
// from 0.4 back to 0, without a jump.
void animateTo(QVariantAnimation* a, double from, double to) {
    a->stop();
    a->setStartValue(from);
    a->setEndValue(to);
    a->start();
}
}  // namespace

CustomSwitch::CustomSwitch(Params params, QWidget* parent) : QWidget(parent), _move(slide(this, &_position)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Set before setParams(), which then finds the target already reached, so a new switch appears
    // in place without sliding. MultiOptionSwitch does the same.
    _position = params.selectedIndex != 0 ? 1 : 0;
    setParams(std::move(params));
}

namespace {
// Room a label needs inside its half (or segment): the text, 16 px either side, and the 4 px
// inset of the knob on both sides.
int segmentWidthFor(const QStringList& labels) {
    const QFontMetrics metrics(AppStyle::baseFont());
    int widest = 0;
    for (const QString& label : labels) widest = std::max(widest, metrics.horizontalAdvance(label));
    // A widest label of 80 pixels needs 80 + 32 + 8 = 120, so the two-option switch asks for 240.
    return widest + 2 * 16 + 2 * 4;
}
}  // namespace

QSize CustomSwitch::sizeHint() const {
    return {2 * segmentWidthFor({_p.firstLabel, _p.secondLabel}), _p.height.value_or(56)};
}

// The minimum equals the hint, so layouts do not squeeze the labels below the room they need.
QSize CustomSwitch::minimumSizeHint() const { return sizeHint(); }

QSize MultiOptionSwitch::sizeHint() const {
    // Segments are equal, so the longest label sets the width of them all: three labels with a
    // widest text of 80 give 360, and an empty list gives 0.
    return {static_cast<int>(_p.labels.size()) * segmentWidthFor(_p.labels), _p.height};
}

QSize MultiOptionSwitch::minimumSizeHint() const { return sizeHint(); }

void CustomSwitch::setParams(Params params) {
    const double target = params.selectedIndex != 0 ? 1 : 0;
    _p = std::move(params);
    setFixedHeight(_p.height.value_or(56));
    // Must follow the storing of `_p`, since sizeHint() measures the new labels. A requested width
    // of 200 is raised to 240 if the labels need that much.
    if (_p.width) setFixedWidth(std::max(*_p.width, sizeHint().width()));
    updateGeometry();
    if (target != _position) animateTo(_move, _position, target);
    update();
}

QRectF CustomSwitch::knobRect() const {
    const double half = width() / 2.0;
    // With a width of 240 the knob is 112 wide and its left edge travels from 4 to 124, which
    // leaves 4 pixels free at either end.
    return {4 + _position * half, (height() - 48) / 2.0, half - 8, 48};
}

void CustomSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(rect(), 16, 16);
    p.fillPath(track, AppColors::color(AppColors::panelGrey));
    p.setFont(AppStyle::baseFont());
    const QRectF knob = knobRect();
    QPainterPath k;
    k.addRoundedRect(knob, 12, 12);
    // The track's labels only beside the knob, and inside it only the label of the side it is
    // nearer to: however far it has travelled, no two labels are drawn over each other.
    p.save();
    QPainterPath beside;
    beside.addRect(rect());
    p.setClipPath(beside.subtracted(k));
    p.setPen(AppColors::color(AppColors::disabledGrey));
    const QRectF left(0, 0, width() / 2.0, height()), right(width() / 2.0, 0, width() / 2.0, height());
    p.drawText(left, Qt::AlignCenter, _p.firstLabel);
    p.drawText(right, Qt::AlignCenter, _p.secondLabel);
    // Lifts the clip, which would otherwise cut away the knob drawn next.
    p.restore();
    drawSoftShadow(p, knob, 12);
    p.fillPath(k, Qt::white);
    p.setPen(AppColors::color(AppColors::textGrey));
    p.drawText(knob, Qt::AlignCenter, _position < 0.5 ? _p.firstLabel : _p.secondLabel);
}

void CustomSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // Both halves report the same tap; the side that was touched makes no difference.
    if (rect().contains(event->position().toPoint()) && _p.onTap) _p.onTap();
}

void CustomSwitch::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    const bool flips = k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Left || k == Qt::Key_Right;
    if (flips && event->modifiers() == Qt::NoModifier && _p.onTap) {
        _p.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

MultiOptionSwitch::MultiOptionSwitch(Params params, QWidget* parent) : QWidget(parent), _move(slide(this, &_position)) {
    setCursor(Qt::PointingHandCursor);
    _position = params.selectedIndex;
    setParams(std::move(params));
}

void MultiOptionSwitch::setParams(Params params) {
    const double target = params.selectedIndex;
    _p = std::move(params);
    setFixedHeight(_p.height);
    updateGeometry();
    if (target != _position) animateTo(_move, _position, target);
    update();
}

QRectF MultiOptionSwitch::indicatorRect() const {
    const auto n = _p.labels.size();
    // No labels means no segment width to divide by, so the rectangle is empty.
    if (n == 0) return {};
    const double segment = static_cast<double>(width()) / static_cast<double>(n);
    // With a width of 300, three labels and position 1, the segment is 100 and the indicator
    // covers 104 to 196.
    return {_position * segment + 4, 4, segment - 8, static_cast<double>(height()) - 8};
}

void MultiOptionSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(rect(), _p.borderRadius, _p.borderRadius);
    p.fillPath(track, _p.color.value_or(AppColors::color(AppColors::panelGrey)));
    const auto n = _p.labels.size();
    if (n == 0) return;
    const double segment = static_cast<double>(width()) / static_cast<double>(n);
    p.setFont(AppStyle::baseFont());
    p.setPen(AppColors::color(AppColors::textGrey));
    for (qsizetype i = 0; i < n; ++i)
        p.drawText(QRectF(static_cast<double>(i) * segment, 0, segment, height()), Qt::AlignCenter, _p.labels[i]);
    const QRectF ind = indicatorRect();
    const double radius = _p.indicatorBorderRadius.value_or(_p.borderRadius);
    if (_p.hasShadow) drawSoftShadow(p, ind, radius);
    QPainterPath k;
    k.addRoundedRect(ind, radius, radius);
    p.fillPath(k, Qt::white);
    // Keeps the label lookup in range whatever index the caller gave: -1 picks the first label.
    // The upper bound is valid because an empty list has already returned.
    const int chosen = std::clamp(_p.selectedIndex, 0, static_cast<int>(n) - 1);
    p.setPen(AppColors::color(AppColors::black));
    // The white indicator has covered the track's labels beneath it, so the chosen one is drawn
    // again on top and travels with the slide.
    p.drawText(ind, Qt::AlignCenter, _p.labels[chosen]);
}

void MultiOptionSwitch::mouseReleaseEvent(QMouseEvent* event) {
    const auto n = _p.labels.size();
    if (n == 0 || !rect().contains(event->position().toPoint()) || !_p.onChanged) return;
    // A tap at x = 250 on a 300-wide switch with three labels gives 2.5, cut to index 2. The clamp
    // below keeps the result a valid index at the edges.
    const int index = static_cast<int>(event->position().x() * static_cast<double>(n) / width());
    _p.onChanged(std::clamp(index, 0, static_cast<int>(n) - 1));
}

}  // namespace marvo
