/*
 * Small painted widgets and the settings rows built from them. The painters draw straight from
 * their fields, while the shimmer and the switch each own a QVariantAnimation whose value changes
 * trigger repaints. The shimmer's effect reads the animation at drawing time; the switch copies it
 * into its knob position. The switch only reports presses, and its shown value changes through
 * setValue(), which the settings card passes on.
 */
#include "shared/presentation/widgets/decorations.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"

namespace marvo {

Circle::Circle(QColor color, std::optional<int> size, QWidget* parent) : QWidget(parent), _color(color) {
    setFixedSize(size.value_or(16), size.value_or(16));
}

void Circle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(QRectF(rect()));
}

// Gives the start and end of each dash. A width of 20 with dash 8 and gap 6 gives (0, 8) and (14,
// 22); the overhang is left to the paint device to clip. A width of 0 or less gives none.
std::vector<std::pair<double, double>> DashedLinePainter::dashes(double canvasWidth) const {
    std::vector<std::pair<double, double>> out;
    if (dashWidth + gap <= 0) return out;  // a zero step would never end
    for (double x = 0; x < canvasWidth; x += dashWidth + gap) out.emplace_back(x, x + dashWidth);
    return out;
}

void DashedLinePainter::paint(QPainter& painter, double canvasWidth) const {
    painter.setPen(QPen(color.value_or(AppColors::color(AppColors::divider)), 2));
    for (const auto& [from, to] : dashes(canvasWidth)) painter.drawLine(QPointF(from, 0), QPointF(to, 0));
}

DottedLine::DottedLine(std::optional<int> width, QWidget* parent) : QWidget(parent) {
    // The stroke is 2 wide around the top edge; 1 pixel of height keeps its lower half visible.
    if (width) setFixedWidth(*width);
    setFixedHeight(1);
}

void DottedLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DashedLinePainter{8, 6, AppColors::color(AppColors::borderGrey)}.paint(p, width());
}

DashedBorder::DashedBorder(QWidget* child, QWidget* parent) : QWidget(parent) {
    layout::Column{child}.margins(Space::xxxs).spacing(Space::xs).attachTo(this);
}

void DashedBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppColors::color(AppColors::borderGrey), 1);
    // Dash lengths are counted in pen widths, so they equal pixels only while the pen is 1 wide.
    pen.setDashPattern({8, 8});
    p.setPen(pen);
    // The half-pixel inset keeps the 1-wide stroke, which is centred on the path, wholly inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

namespace {
// Paints the source's shapes with the moving gradient instead of their own colours.
class ShimmerEffect : public QGraphicsEffect {
public:
    explicit ShimmerEffect(QVariantAnimation* sweep) : _sweep(sweep) {}

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        // The effect gets the child already rendered, so it works for any child without knowing
        // what it draws.
        QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull()) return;
        const double dpr = source.devicePixelRatio();
        const double w = source.width() / dpr;
        // For w = 200 the gradient spans -200 to 0 at t = 0, 0 to 200 at t = 0.5 and 200 to 400 at
        // t = 1. At both ends the light band is outside the box, so the loop restarts without a
        // visible jump.
        const double t = _sweep->currentValue().toDouble();
        // The band travels from one width left of the box to one width right of it.
        QLinearGradient g(QPointF(-w + 2 * w * t, 0), QPointF(2 * w * t, 0));
        const QColor base = AppColors::color(AppColors::divider), light = AppColors::color(AppColors::borderGrey);
        g.setStops({{0, base}, {0.35, base}, {0.5, light}, {0.65, base}, {1, base}});
        QPainter tint(&source);
        // SourceIn keeps the alpha of the child's pixels and replaces their colour, so empty areas
        // stay empty.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(0, 0, w, source.height() / dpr), g);
        // Painting on the pixmap has to end before the pixmap is itself drawn.
        tint.end();
        painter->drawPixmap(offset, source);
    }

private:
    QVariantAnimation* _sweep;
};
}  // namespace

MakeShimmer::MakeShimmer(QWidget* child, bool isLoading, QWidget* parent)
    : QWidget(parent), _child(child), _sweep(new QVariantAnimation(this)) {
    layout::Column{child}.spacing(Space::xs).attachTo(this);
    _sweep->setStartValue(0.0);
    _sweep->setEndValue(1.0);
    _sweep->setDuration(1500);
    // Loops without end, until setLoading(false) stops it.
    _sweep->setLoopCount(-1);
    // Each step repaints the child, which runs the effect's draw() again with the new phase.
    connect(_sweep, &QVariantAnimation::valueChanged, _child, qOverload<>(&QWidget::update));
    setLoading(isLoading);
}

// setGraphicsEffect() takes ownership and deletes the effect set before, so nothing is deleted
// here. Passing null removes the effect and the child shows its own colours again.
void MakeShimmer::setLoading(bool isLoading) {
    _loading = isLoading;
    if (isLoading) {
        _child->setGraphicsEffect(new ShimmerEffect(_sweep));
        _sweep->start();
    } else {
        _sweep->stop();
        _child->setGraphicsEffect(nullptr);
    }
}

bool MakeShimmer::isAnimating() const { return _sweep->state() == QAbstractAnimation::Running; }
double MakeShimmer::phase() const { return _sweep->currentValue().toDouble(); }
void MakeShimmer::paintEvent(QPaintEvent*) {}

OnOffSwitch::OnOffSwitch(bool value, std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent), _value(value), _onToggle(std::move(onToggle)), _move(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("SettingToggle"));
    setFixedSize(48, 32);
    setCursor(Qt::PointingHandCursor);
    _move->setDuration(200);
    connect(_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _pos = v.toDouble();
        update();
    });
    // The knob starts in its place without a slide; only later changes are animated.
    _pos = value ? 1 : 0;
}

// The value changes at once and the knob follows in 200 ms. The slide starts from the knob's
// present position, so a switch turned off when the knob is at 0.4 runs from 0.4 to 0.
void OnOffSwitch::setValue(bool value) {
    if (value == _value) return;
    _value = value;
    _move->stop();
    _move->setStartValue(_pos);
    _move->setEndValue(value ? 1.0 : 0.0);
    _move->start();
}

void OnOffSwitch::setOnColour(QColor colour) {
    _onColour = colour;
    update();
}

void OnOffSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The track's colour follows the value, not the knob, so it does not wait for the slide to
    // end.
    p.setBrush(_value ? _onColour.value_or(AppColors::color(AppColors::primary)) : AppColors::color(AppColors::borderGrey));
    p.drawRoundedRect(QRectF(rect()), 16, 16);
    p.setBrush(Qt::white);
    // The knob's left edge goes from 4 to 20; 20 + 24 = 44 leaves the same margin of 4 at the
    // right of the 48-wide track.
    p.drawEllipse(QRectF(4 + _pos * 16, 4, 24, 24));
}

void OnOffSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // The switch itself stays unchanged here, so a host that refuses the change has nothing to
    // undo.
    if (rect().contains(event->position().toPoint()) && _onToggle) _onToggle(!_value);
}

SettingToggleCard::SettingToggleCard(const QString& title, const QString& text, bool value,
                                     std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent), _toggle(new OnOffSwitch(value, std::move(onToggle))) {
    setObjectName(QStringLiteral("SettingToggleCard"));
    // Lets a style sheet draw the background of this QWidget subclass, which has no paintEvent of
    // its own.
    setAttribute(Qt::WA_StyledBackground);
    auto* t = new PlainLabel(title);
    t->setFont(AppStyle::baseFont(16));
    t->setWordWrap(true);
    auto* x = new PlainLabel(text);
    x->setFont(AppStyle::baseFont(14));
    setTone(x, Tone::hint);
    x->setWordWrap(true);
    layout::Row{
        layout::Column{t, x}.spacing(Space::s).grow(1),
        layout::Cell{_toggle, 0, Qt::AlignVCenter},
    }
        .margins(Space::xxl, Space::xl)
        .spacing(Space::xxl)
        .attachTo(this);
}

void SettingToggleCard::setValue(bool value) { _toggle->setValue(value); }

// The fixed widths line up the names and controls of rows placed under each other, and the stretch
// takes what is left. `child` must not be null, and any width it had is replaced.
SettingsSectionRow::SettingsSectionRow(const QString& label, QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* l = new PlainLabel(label);
    l->setFont(AppStyle::baseFont(24));
    l->setWordWrap(true);
    l->setFixedWidth(196);
    child->setFixedWidth(672);
    layout::Row{layout::Cell{l, 0, Qt::AlignTop}, layout::Cell{child, 0, Qt::AlignTop}, layout::stretch}
        .margins(Space::xxxl, Space::none)
        .spacing(Space::xxxl)
        .attachTo(this);
}

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsDivider"));
    // The bar paints nothing itself, so its colour has to come from a style sheet, which needs
    // this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(2);
}

}  // namespace marvo
