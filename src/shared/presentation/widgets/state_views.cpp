/*
 * Provides the shared views for empty, loading and hint states. The spinner is the common piece:
 * the page loader and the loading overlay both embed it, and its own animation triggers its
 * repaints. The overlay keeps its veil outside the layout, so it sizes the veil by hand on each
 * resize and raises it over the content when loading starts.
 */
#include "shared/presentation/widgets/state_views.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"

namespace marvo {

// Only a missing subtitle counts as none; an empty text still creates the label and its gap.
// Without one, s stays null and the gap is none, so the title stands alone between the stretches.
EmptyCart::EmptyCart(const QString& title, std::optional<QString> subtitle, bool isBordered, QWidget* parent)
    : QWidget(parent), _isBordered(isBordered), _hasSubtitle(subtitle.has_value()) {
    auto* t = new PlainLabel(title);
    t->setObjectName(QStringLiteral("EmptyCartTitle"));
    t->setFont(AppStyle::headingFont(24));
    setTone(t, Tone::normal);
    t->setAlignment(Qt::AlignCenter);
    QLabel* s = nullptr;
    if (subtitle) {
        s = new PlainLabel(*subtitle);
        s->setObjectName(QStringLiteral("EmptyCartSubtitle"));
        setTone(s, Tone::hint);
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
    }
    layout::Column{layout::stretch, t, layout::Gap{s ? Space::m : Space::none}, s, layout::stretch}
        .margins(Space::xxxs)
        .spacing(Space::none)
        .attachTo(this);
}

// A window 900 high gives 450. setFixedHeight() makes the minimum and maximum equal, so the test
// fails from then on and later shows keep the first height, even if the window has changed.
void EmptyCart::showEvent(QShowEvent* event) {
    // Half the window's height, unless the owner fixed a height of its own.
    if (minimumHeight() != maximumHeight()) setFixedHeight(std::max(1, window()->height() / 2));
    QWidget::showEvent(event);
}

void EmptyCart::paintEvent(QPaintEvent*) {
    if (!_isBordered) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppColors::color(AppColors::borderGrey), 1.3);
    // Qt measures dashes in pen widths, so dividing by 1.3 gives dashes 10 long with gaps of 7.
    pen.setDashPattern({10 / 1.3, 7 / 1.3});
    p.setPen(pen);
    // The inset of 1 keeps the outer half of the 1.3 wide line, 0.65, inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 32, 32);
}

AppLoadingIndicator::AppLoadingIndicator(int size, QColor color, int durationMs, QWidget* parent)
    : QWidget(parent), _size(size), _color(color), _turn(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(durationMs);
    // Loops without end. The jump from 360 back to 0 degrees can't be seen, as both draw the same
    // picture.
    _turn->setLoopCount(-1);
    _turn->setEasingCurve(QEasingCurve::Linear);
    // update() has several overloads; this picks the one without arguments, so the animated value
    // is ignored here and read in paintEvent().
    connect(_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    _turn->start();
}

void AppLoadingIndicator::setLook(int size, QColor color) {
    _size = size;
    _color = color;
    setFixedSize(size, size);
    // Needed when only the colour changes, since setting the same fixed size again causes no
    // repaint. The turn goes on undisturbed.
    update();
}

void AppLoadingIndicator::paintEvent(QPaintEvent*) {
    // Eight dots of fading strength around a circle, the whole turned by the animation.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(_turn->currentValue().toDouble());
    // At size 32 the dots lie 12.16 from the centre with a radius of 3.52. Together that is 15.68,
    // just within the half side of 16, so no dot is cut at any angle.
    const double r = _size * 0.38, dot = _size * 0.11;
    for (int i = 0; i < 8; ++i) {
        QColor c = _color;
        // Runs from 0.25 for the first dot to 1 for the eighth, replacing any alpha the colour
        // had.
        c.setAlphaF(0.25 + 0.75 * i / 7.0);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0, -r), dot, dot);
        // Each dot is drawn at the same point above the centre; turning the painter by 45 degrees
        // spreads the eight over the full circle.
        p.rotate(45);
    }
}

MainLoader::MainLoader(QWidget* parent) : QWidget(parent) {
    layout::Row{layout::stretch, new AppLoadingIndicator(32, AppColors::color(AppColors::primary)), layout::stretch}
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(this);
}

namespace {
// The white veil over content that is loading, with the corners of the content it covers.
class LoadingVeil : public QWidget {
public:
    LoadingVeil(int radius, QWidget* parent) : QWidget(parent), _radius(radius) {
        setObjectName(QStringLiteral("LoadingLayer"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::color(AppColors::veil));
        p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    }

private:
    int _radius;
};
}  // namespace

LoadingOverlayWidget::LoadingOverlayWidget(QWidget* child, bool isLoading, std::optional<int> borderRadius,
                                           QWidget* parent)
    : QWidget(parent), _layer(new LoadingVeil(borderRadius.value_or(0), this)) {
    layout::Column{child}.attachTo(this);
    // The spinner is laid out inside the veil, so showing or hiding the veil covers both.
    layout::Row{layout::Cell{new AppLoadingIndicator(32, AppColors::color(AppColors::primary)), 0, Qt::AlignCenter}}
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(_layer);
    setLoading(isLoading);
}

void LoadingOverlayWidget::setLoading(bool isLoading) {
    _layer->setVisible(isLoading);
    // The child joins the box after the veil and would lie over it, so the veil has to be brought
    // to the top.
    if (isLoading) _layer->raise();
}

void LoadingOverlayWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Done while the veil is hidden too, so it has the right size as soon as loading starts.
    _layer->setGeometry(rect());
}

TipWidget::TipWidget(const QString& title, const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TipWidget"));
    // A QWidget subclass without a paintEvent() of its own needs this to draw a style sheet
    // background.
    setAttribute(Qt::WA_StyledBackground);
    setSurface(this, Surface::subtle);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::asset(QStringLiteral("info.svg"), {18, 18}, AppColors::color(AppColors::link)));
    auto* t = new PlainLabel(title);
    t->setFont(AppStyle::headingFont(16));
    setTone(t, Tone::strong);
    auto* body = new PlainLabel(text);
    body->setFont(AppStyle::baseFont(14));
    body->setWordWrap(true);
    layout::Column{
        layout::Row{icon, layout::Cell{t, 1}}.spacing(Space::s),
        body,
    }
        .margins(Space::l, Space::lxl)
        .spacing(Space::m)
        .attachTo(this);
}

}  // namespace marvo
