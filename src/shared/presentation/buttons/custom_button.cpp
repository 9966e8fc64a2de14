/*
 * Draws a rounded button by hand and turns mouse and key input into its two callbacks. New
 * parameters pass through setParams() into apply(), which derives size, cursor, enabled state,
 * spinner and key cap from them; paintEvent() then reads the same parameters. A mouse press starts
 * the long-press timer and the release decides whether a normal press follows, so the two handlers
 * share the pressed and long-press flags. The loader is an endless animation whose current angle
 * is read at each repaint.
 */
#include "shared/presentation/buttons/custom_button.h"

#include <QFontMetrics>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/short_cut_container_widget.h"

namespace marvo {

CustomButton::CustomButton(Params params, QWidget* parent)
    : QWidget(parent), _longPress(new QTimer(this)), _spin(new QVariantAnimation(this)) {
    _longPress->setSingleShot(true);
    _longPress->setInterval(500);
    connect(_longPress, &QTimer::timeout, this, [this] {
        // Set before the callback, so the release that ends this hold does not also count as a
        // normal press.
        _longPressFired = true;
        if (_p.onLongPress) _p.onLongPress();
    });
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(1000);
    // A loop count of -1 repeats the turn until apply() stops it.
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::StrongFocus);
    setParams(std::move(params));
}

void CustomButton::setParams(Params params) {
    _p = std::move(params);
    apply();
}

void CustomButton::apply() {
    setFixedHeight(_p.height);
    // A fixed width pins both minimum and maximum, so when new parameters carry no width both
    // limits must be opened again, or the old width would stay.
    if (_p.width) setFixedWidth(*_p.width);
    else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    setCursor(pressable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A disabled button is disabled for Qt too: it takes no focus, and whoever asks isEnabled() (the
    // focus chain, accessibility, a test waiting to click) sees what the cashier sees. A long press
    // still reaches a disabled button, so one that has it stays enabled.
    setEnabled(!_p.isDisabled || bool(_p.onLongPress));
    // Starting an animation that already runs does nothing, so new parameters during loading do
    // not make the arc jump.
    if (_p.isLoading) _spin->start();
    else _spin->stop();
    if (_p.shortcut && !_p.isLoading) {
        // The cap is made on first need, then hidden and reused rather than deleted.
        if (!_cap) _cap = new ShortCutContainerWidget(this);
        _cap->setParams({*_p.shortcut, _p.shortcutBorderColor, _p.shortcutTextColor});
        _cap->show();
    } else if (_cap) {
        _cap->hide();
    }
    updateGeometry();
    update();
}

// A long-press handler is enough on its own, even when the button is disabled; `onPressed` counts
// only while it is enabled.
bool CustomButton::pressable() const { return (!_p.isDisabled && _p.onPressed) || _p.onLongPress; }

QColor CustomButton::fillColor() const { return _p.isDisabled ? AppColors::color(AppColors::panelLightGrey) : _p.color; }

QColor CustomButton::labelColor() const {
    return _p.isDisabled ? AppColors::color(AppColors::disabledGrey) : _p.textColor;
}

// Width before scaling: the default scale 0.6 gives 0.6 * 4 + 4 = 6.4, which paintEvent()
// multiplies by the scale again to 3.84.
double CustomButton::loaderStrokeWidth() const { return loaderScaleValue() * 4 + 4; }

QSize CustomButton::sizeHint() const {
    QFont f = AppStyle::baseFont(_p.fontSize);
    // With a cap, 8 for the gap and 24 for the cap are added: a 60-pixel text and the default
    // padding give 60 + 32 + 48 = 140.
    const int text = QFontMetrics(f).horizontalAdvance(_p.text) + (_cap ? 8 + 24 : 0);
    const QMargins pad = _p.padding.value_or(QMargins(24, 0, 24, 0));
    return {_p.width.value_or(text + pad.left() + pad.right()), _p.height};
}

void CustomButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const int radius = _p.borderRadius.value_or(16);
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    p.fillPath(shape, fillColor());
    if (_pressed && !_p.isDisabled) p.fillPath(shape, AppColors::color(AppColors::pressTintOnColour));
    if (_keyboardFocus && hasFocus() && pressable()) {
        p.setPen(QPen(AppColors::color(AppColors::primaryLight), 2));
        p.drawPath(shape);
    }

    if (_p.isLoading) {
        // A square box of side `height`, the 36-wide indicator scaled by loaderScale.
        const double scale = loaderScaleValue();
        const double side = 36 * scale;
        const double stroke = loaderStrokeWidth() * scale;
        // The pen straddles its path, so the box is inset by half a stroke on each side to keep
        // the arc within `side`. At scale 0.6 the side is 21.6 and the box 17.76.
        const QRectF box(r.center().x() - side / 2 + stroke / 2, r.center().y() - side / 2 + stroke / 2,
                         side - stroke, side - stroke);
        p.setPen(QPen(_p.loaderColor, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive. The minus
        // sign makes the loader turn clockwise: 90 degrees becomes -1440.
        const int start = static_cast<int>(-_spin->currentValue().toDouble() * 16);
        p.drawArc(box, start, 270 * 16);
        return;
    }
    QFont f = AppStyle::baseFont(_p.fontSize);
    if (!_cap || _cap->isHidden()) f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(f);
    p.setPen(labelColor());
    const QMargins pad = _p.padding.value_or(QMargins());
    const QRect content = rect().marginsRemoved(pad);
    if (_cap && !_cap->isHidden()) {
        const int textWidth = QFontMetrics(f).horizontalAdvance(_p.text);
        const int total = textWidth + 8 + _cap->width();
        const int left = content.left() + (content.width() - total) / 2;
        p.drawText(QRect(left, content.top(), textWidth, content.height()), Qt::AlignCenter, _p.text);
        // The cap is a child that paints itself, so it only needs placing after the text. In a
        // 200-wide button with no padding and a 60-pixel text, the group is 92 wide, the text
        // starts at 54 and the cap at 122.
        _cap->move(left + textWidth + 8, content.top() + (content.height() - _cap->height()) / 2);
    } else {
        p.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, _p.text);
    }
}

void CustomButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _pressed = true;
    _longPressFired = false;
    if (_p.onLongPress) _longPress->start();
    update();
}

void CustomButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed) return;
    _pressed = false;
    // Without this stop, a short tap would still set off the long press when the 500 ms ran out.
    _longPress->stop();
    update();
    // Sliding off the button before letting go cancels the press.
    if (_longPressFired || !rect().contains(event->position().toPoint())) return;
    if (_p.isDisabled || _p.isLoading) return;  // disabled: not attached; loading: swallowed
    if (_p.onPressed) _p.onPressed();
}

void CustomButton::focusInEvent(QFocusEvent* event) {
    // Focus gained by a click or from code leaves the ring off.
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
}

void CustomButton::focusOutEvent(QFocusEvent* event) {
    _keyboardFocus = false;
    QWidget::focusOutEvent(event);
}

void CustomButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && !_p.isDisabled && !_p.isLoading &&
        _p.onPressed) {
        _p.onPressed();
        return;
    }
    // Keys not used here go to the base class, which ignores them so that the parent can handle
    // them.
    QWidget::keyPressEvent(event);
}

}  // namespace marvo
