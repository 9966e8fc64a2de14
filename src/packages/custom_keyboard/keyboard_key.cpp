/*
 * Paints a key and turns a left press and release on it into a callback. The plain key calls
 * _onTap when the release falls inside it. The long-press key leaves _onTap empty and reports
 * through _onChosen instead: a release before its 500 ms timer fires gives the key's own text,
 * while the timer ends the press and opens a popup strip whose chips give their variants. Both
 * kinds share _pressed, which also drives the dimmed look.
 */
#include "packages/custom_keyboard/keyboard_key.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"

namespace custom_keyboard {

using marvo::AppColors;
using marvo::AppStyle;

KeyboardKey::KeyboardKey(QString text, QPixmap icon, QColor background, QColor labelColor,
                         std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _text(std::move(text)), _icon(std::move(icon)),
      _background(background), _labelColor(labelColor) {
    // Keys never take the focus: the field being typed into keeps it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(32, 48);
}

// A null icon means "keep the present one", so a caller can change colours alone; an icon can be
// replaced here but not removed.
void KeyboardKey::setLook(QColor background, QColor labelColor, QPixmap icon) {
    _background = background;
    _labelColor = labelColor;
    if (!icon.isNull()) _icon = std::move(icon);
    update();
}

void KeyboardKey::setText(QString text) {
    _text = std::move(text);
    update();
}

// Hue, saturation and alpha stay. A lightness of 0.95 becomes 0.85, and one of 0.05 stops at 0.
QColor KeyboardKey::splashColor() const {
    const QColor hsl = _background.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), std::clamp(hsl.lightnessF() - 0.1, 0.0, 1.0),
                            hsl.alphaF());
}

void KeyboardKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), 12, 12);
    p.setOpacity(_pressed ? 0.7 : 1.0);
    p.fillPath(body, _pressed ? splashColor() : _background);
    // Only the body is dimmed; the icon or text is drawn at full strength.
    p.setOpacity(1.0);
    if (!_icon.isNull()) {
        // The pixmap's size in device pixels is turned into logical ones for centring: 44 px at a
        // ratio of 2 take up 22.
        const QSizeF s = QSizeF(_icon.size()) / _icon.devicePixelRatio();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), _icon);
        return;
    }
    // An icon wins over the text, so this is reached only without one. Single characters are
    // larger and lighter than captions such as "123".
    p.setFont(AppStyle::baseFont(_text.size() == 1 ? 20 : 16, _text.size() == 1 ? QFont::Medium : QFont::DemiBold));
    p.setPen(_labelColor);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

void KeyboardKey::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _pressed = true;
    update();
}

void KeyboardKey::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    // Called last, with the pressed state already reset, because the callback may rebuild the
    // keyboard and schedule this key for deletion.
    if (tap && _onTap) _onTap();
}

LongPressKey::LongPressKey(QString label, QStringList variants, QColor background, QColor labelColor,
                           std::function<void(const QString&)> onChosen, QWidget* parent)
    : KeyboardKey(std::move(label), {}, background, labelColor, {}, parent), _variants(std::move(variants)),
      _onChosen(std::move(onChosen)), _hold(new QTimer(this)) {
    _hold->setSingleShot(true);
    _hold->setInterval(500);
    connect(_hold, &QTimer::timeout, this, [this] {
        // The open strip grabs the mouse: the release of this press goes to it, never to this
        // key, so the press ends here.
        _longPressActive = true;
        _pressed = false;
        update();
        openVariants();
    });
}

// The strip is a child of the window, not of the key, so it would stay open after the key is gone.
LongPressKey::~LongPressKey() { closeVariants(); }

void LongPressKey::mousePressEvent(QMouseEvent* event) {
    // Every press starts afresh: a long press whose release went elsewhere leaves no mark.
    _longPressActive = false;
    KeyboardKey::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) _hold->start();
}

void LongPressKey::mouseReleaseEvent(QMouseEvent* event) {
    // Stopping the timer first makes an early release a tap and keeps the strip from opening
    // afterwards.
    _hold->stop();
    const bool tap = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    const bool handlingLongPress = _longPressActive;
    _longPressActive = false;
    // The text is the caption as shown, so with shift on it is already a capital.
    if (tap && !handlingLongPress && _onChosen) _onChosen(text());
}

void LongPressKey::openVariants() {
    // Keeps a key to one strip at a time.
    closeVariants();
    // A popup window: a click anywhere outside closes it without typing anything.
    auto* strip = new QWidget(window(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Closing the strip also deletes it, and _popup, a QPointer, then becomes null by itself, even
    // when a click outside did the closing.
    strip->setAttribute(Qt::WA_DeleteOnClose);
    strip->setAttribute(Qt::WA_TranslucentBackground);
    strip->setObjectName(QStringLiteral("KeyVariants"));
    // Drawn by the application stylesheet (#KeyVariants): chips of 44 × 44.
    auto* body = new QWidget(strip);
    body->setObjectName(QStringLiteral("KeyVariantsBody"));
    marvo::layout::Row{body}.attachTo(strip);
    QBoxLayout* row = nullptr;
    marvo::layout::Row{}.margins(marvo::Space::xs).spacing(marvo::Space::xxs).into(row).attachTo(body);
    for (const QString& v : _variants) {
        auto* chip = new QPushButton(v, body);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setObjectName(QStringLiteral("variant_") + v);
        // The choice is reported before the strip closes. Delete-on-close is deferred to the event
        // loop, so the chip outlives its own click handler.
        connect(chip, &QPushButton::clicked, this, [this, v] {
            if (_onChosen) _onChosen(v);
            closeVariants();
        });
        row->addWidget(chip);
    }
    strip->adjustSize();
    // The strip's top left corner goes 60 px above the key's: a key at (100, 500) on the screen
    // puts it at (100, 440).
    strip->move(mapToGlobal(QPoint(0, -60)));
    strip->show();
    _popup = strip;
}

void LongPressKey::closeVariants() {
    if (_popup) _popup->close();
    _popup = nullptr;
}

}  // namespace custom_keyboard
