/*
 * Implements four hand-painted tappable widgets: a panel around any child, a round icon button, a
 * plain text button and a filter button with a turning chevron. Each draws itself from stored
 * state and calls its handler when the mouse is released inside its rectangle, after checking that
 * a handler was given. The panel and the round button also remember the press, so a release alone
 * is not a tap there, and they share tapKey() for the keyboard.
 */
#include "shared/presentation/buttons/widget_button.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"

namespace marvo {
namespace {
QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}
}  // namespace

WidgetButton::WidgetButton(QWidget* child, Params params, QWidget* parent)
    : QWidget(parent), _child(child) {
    QBoxLayout* row = nullptr;
    layout::Row{child}.spacing(Space::none).into(row).attachTo(this);
    // setParams() writes the padding into this layout, so it must be set before that call. The
    // cast relies on the row being a horizontal box layout.
    _layout = static_cast<QHBoxLayout*>(row);
    setAttribute(Qt::WA_Hover);
    setParams(std::move(params));
}

void WidgetButton::setParams(Params params) {
    _p = std::move(params);
    _layout->setContentsMargins(_p.padding);
    if (_p.width) setFixedWidth(*_p.width);
    if (_p.height) setFixedHeight(*_p.height);
    setCursor(_p.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Without a tap handler the widget is a plain panel: no hand cursor, no stop in the Tab order
    // and, in paintEvent(), no tints.
    setFocusPolicy(_p.onTap ? Qt::TabFocus : Qt::NoFocus);
    update();
}

namespace {
bool tapKey(const QKeyEvent* event) {
    // A key held with a modifier, such as Ctrl+Return, is no tap and goes on to the base class.
    return event->modifiers() == Qt::NoModifier &&
           (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}
}  // namespace

void WidgetButton::keyPressEvent(QKeyEvent* event) {
    if (tapKey(event) && _p.onTap) {
        _p.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The focused button shows the hover tint, so the keyboard's place is seen.
void WidgetButton::focusInEvent(QFocusEvent* event) {
    _hovered = true;
    update();
    QWidget::focusInEvent(event);
}

void WidgetButton::focusOutEvent(QFocusEvent* event) {
    // Focus and pointer share one flag, so when focus leaves, the tint stays if the pointer is
    // still over the button.
    _hovered = underMouse();
    update();
    QWidget::focusOutEvent(event);
}

void WidgetButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = _p.borderRadius.value_or(16);
    // Half a pixel of inset puts the centre of the 1-pixel border inside the outermost pixels, so
    // the line is not cut in half at the widget's edge.
    const QPainterPath shape = rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    p.fillPath(shape, _p.color.value_or(AppColors::color(AppColors::panelGrey)));
    // The press tint replaces the hover tint rather than adding to it.
    if (_pressed && _p.onTap) p.fillPath(shape, _p.highlightColor.value_or(AppColors::color(AppColors::pressTint)));
    else if (_hovered && _p.onTap) p.fillPath(shape, _p.hoverColor.value_or(AppColors::color(AppColors::hoverTint)));
    if (_p.borderColor) {
        p.setPen(QPen(*_p.borderColor, 1));
        p.drawPath(shape);
    }
}

void WidgetButton::enterEvent(QEnterEvent*) {
    _hovered = true;
    // Hover is reported even without a tap handler.
    if (_p.onHover) _p.onHover(true);
    update();
}

void WidgetButton::leaveEvent(QEvent*) {
    _hovered = false;
    if (_p.onHover) _p.onHover(false);
    update();
}

void WidgetButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _pressed = true;
    update();
}

void WidgetButton::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the flag is cleared. Only a left press that began on this button sets it, and
    // sliding off before the release cancels the tap.
    const bool tap = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    // Called last, so the handler finds the button already released.
    if (tap && _p.onTap) _p.onTap();
}

CircularButton::CircularButton(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    // With no icon given, the back arrow is used.
    if (_p.icon.isNull()) _p.icon = AppIcons::get(QStringLiteral("arrowBack"));
    setFixedSize(_p.width, _p.height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CircularButton::keyPressEvent(QKeyEvent* event) {
    if (tapKey(event) && _p.onTap) {
        _p.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CircularButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_p.color.value_or(AppColors::color(AppColors::panelGrey)));
    p.drawEllipse(rect());
    if (_pressed) {
        p.setBrush(AppColors::color(AppColors::pressTint));
        p.drawEllipse(rect());
    }
    const QRectF inner = QRectF(rect()).adjusted(_p.padding, _p.padding, -_p.padding, -_p.padding);
    // A pixmap's size is in device pixels, while the painter works in logical ones: 96 × 48 at a
    // ratio of 2 counts as 48 × 24. Fitted into a 24 × 24 inner square it becomes 24 × 12,
    // centred.
    const QSizeF iconSize = QSizeF(_p.icon.size()) / _p.icon.devicePixelRatio();
    const QSizeF fitted = iconSize.scaled(inner.size(), Qt::KeepAspectRatio);
    // The target is in logical units but the source rectangle is in the pixmap's own pixels, so
    // the whole image is used at any ratio.
    p.drawPixmap(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), _p.icon,
                 QRectF(_p.icon.rect()));
}

void CircularButton::mousePressEvent(QMouseEvent*) {
    _pressed = true;
    update();
}

void CircularButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    if (tap && _p.onTap) _p.onTap();
}

AppTextButton::AppTextButton(QString text, QColor color, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _color(color), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // Set on the widget itself, because sizeHint() measures with its font metrics and the painter
    // starts out with the same font.
    setFont(AppStyle::baseFont());
}

// The extra 8 leaves 4 pixels on each side of the centred text.
QSize AppTextButton::sizeHint() const { return fontMetrics().size(Qt::TextSingleLine, _text) + QSize(8, 8); }

void AppTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(_color);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

void AppTextButton::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

FilterButton::FilterButton(std::function<void()> onTap, bool isOpen, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _open(isOpen), _turn(isOpen ? 0.5 : 0) {
    setFixedSize(192, 56);
    setCursor(Qt::PointingHandCursor);
}

void FilterButton::setOpen(bool isOpen) {
    // A repeated call with the same state starts no second animation.
    if (_open == isOpen) return;
    _open = isOpen;
    auto* a = new QPropertyAnimation(this, "chevronTurn", this);
    a->setDuration(250);
    // No start value is set, so the turn begins at the chevron's current angle, even when it is
    // toggled halfway. The animation deletes itself when it stops.
    a->setEndValue(isOpen ? 0.5 : 0.0);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void FilterButton::setChevronTurn(double turn) {
    _turn = turn;
    update();
}

void FilterButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(rounded(rect(), 16), AppColors::color(AppColors::panelGrey));
    p.setRenderHint(QPainter::SmoothPixmapTransform);  // the turning chevron stays a clean line
    const QPixmap chevron = AppIcons::asset(QStringLiteral("chevron_down.svg"), {16, 16},
                                            AppColors::color(AppColors::disabledGrey));
    p.save();
    // The origin moves to the chevron's centre, 20 pixels from the left, so that it turns on the
    // spot. Drawn from -8, the 16-pixel icon covers 12 to 28.
    p.translate(12 + 8, height() / 2.0);
    p.rotate(_turn * 360);
    p.drawPixmap(QPointF(-8, -8), chevron);
    // Undoes the shift and the turn before the filter icon and text are placed.
    p.restore();
    const QPixmap filter = AppIcons::asset(QStringLiteral("ic_filter.svg"), {24, 24}, AppColors::color(AppColors::link));
    p.drawPixmap(QPointF(12 + 16 + 12, (height() - 24) / 2.0), filter);
    p.setFont(AppStyle::baseFont());
    p.setPen(AppColors::color(AppColors::textGrey));
    // The filter icon covers 40 to 64 and the text starts 8 pixels on, at 72, which leaves 192 -
    // 72 = 120 for it.
    p.drawText(QRect(12 + 16 + 12 + 24 + 8, 0, width() - 72, height()), Qt::AlignVCenter | Qt::AlignLeft,
               l10n("SHARED_FILTERS"));
}

void FilterButton::mouseReleaseEvent(QMouseEvent* event) {
    // A tap only reports; the chevron turns when setOpen() is called.
    if (rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

}  // namespace marvo
