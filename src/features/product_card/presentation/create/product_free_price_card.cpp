/*
 * Draws and animates an on/off pill and sets it in a card beside its explanation. Input does not
 * switch the pill: a click or key passes the opposite value to the callback, and the pill follows
 * once the owner calls setValue. From there the animation drives _position, which paintEvent turns
 * into both the knob's place and the colour.
 */
#include "features/product_card/presentation/create/product_free_price_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"

namespace marvo::product_card {

namespace {

constexpr int pillWidth = 52;
constexpr int pillHeight = 30;
constexpr int knobInset = 3;

// Mixes each channel linearly: a red of 0.2 going to 0.8 is 0.5 at t = 0.5. Alpha is not carried
// over, so the result is opaque.
QColor blend(QRgb from, QRgb to, double t) {
    const QColor a = QColor::fromRgba(from);
    const QColor b = QColor::fromRgba(to);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

// _position starts at the end that matches the value, so the first paint shows the final state
// without a move.
ProductPillToggle::ProductPillToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), _value(value), _onChanged(std::move(onChanged)), _position(value ? 1 : 0), _move(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("productPillToggle"));
    setFixedSize(pillWidth, pillHeight);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    _move->setDuration(moveMs);
    connect(_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _position = v.toDouble();
        update();
    });
}

QSize ProductPillToggle::sizeHint() const { return {pillWidth, pillHeight}; }

// Does not call _onChanged, so the owner can call it from inside that callback without a loop.
void ProductPillToggle::setValue(bool value) {
    if (value == _value) return;
    _value = value;
    _move->stop();
    // Starts from where the knob stands, not from the opposite end, so a change of mind midway
    // does not jump: switched off at 0.4, it runs from 0.4 to 0, still over the full moveMs.
    _move->setStartValue(_position);
    // Both ends must be doubles, as QVariantAnimation interpolates between values of the same
    // type.
    _move->setEndValue(value ? 1.0 : 0.0);
    _move->start();
}

void ProductPillToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(blend(AppColors::borderGrey, AppColors::primary, _position));
    const QRectF pill = rect();
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const double knob = pill.height() - 2 * knobInset;
    // The knob is 30 - 2 * 3 = 24 wide, which leaves 52 - 24 - 6 = 22 to travel: x goes from 3
    // when off to 25 when on.
    const double x = knobInset + (pill.width() - knob - 2 * knobInset) * _position;
    p.setBrush(QColor::fromRgba(AppColors::white));
    p.drawEllipse(QRectF(x, knobInset, knob, knob));
}

void ProductPillToggle::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the pill before the release asks for nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onChanged) _onChanged(!_value);
}

void ProductPillToggle::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && _onChanged) {
        _onChanged(!_value);
        return;
    }
    // Other keys, and these two when there is no callback, go to the base class, which lets the
    // parent handle them.
    QWidget::keyPressEvent(event);
}

// The card keeps no value of its own; the toggle holds it. The text column takes all spare width
// and the subtitle wraps within it.
ProductFreePriceCard::ProductFreePriceCard(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), _toggle(new ProductPillToggle(value, std::move(onChanged))) {
    setObjectName(QStringLiteral("productFreePriceCard"));
    setSurface(this, Surface::subtle);
    auto* subtitle = styledText(l10n("FREE_PRICE_SUBTITLE"), TextStyle::bodySmall, Tone::hint);
    subtitle->setWordWrap(true);
    layout::Row{
        layout::Cell{_toggle, 0, Qt::AlignVCenter},
        layout::Cell{layout::Column{styledText(l10n("FREE_PRICE_TITLE"), TextStyle::body, Tone::strong), subtitle}.spacing(Space::xxs).widget(), 1},
    }.spacing(Space::l).margins(Space::l).attachTo(this);
}

}  // namespace marvo::product_card
