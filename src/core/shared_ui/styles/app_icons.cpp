/*
 * Turns an icon name, a colour and a size into a pixmap. A static table says for each name which
 * SVG to draw and how far the caller's colour and size count. `get` finds the entry, settles tint
 * and size through `tintOf` and `sizeOf`, then has `asset` draw the picture with a renderer cached
 * per file. A tint is normally filled over the drawn shapes, but entries that keep a white mark
 * are recoloured pixel by pixel instead.
 */
#include "core/shared_ui/styles/app_icons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "core/services/logging/log.h"

namespace marvo {
namespace {

struct Tint {
    enum Kind { None, Fixed, Argument, ArgumentOr } kind = None;
    QRgb color = 0;
    // A white mark drawn over a grey shape (an arrow in a disc): the tint colours the shape and
    // leaves the mark white, instead of filling both.
    bool keepsWhiteMark = false;
    static Tint none() { return {}; }
    static Tint fixed(QRgb c) { return {Fixed, c}; }
    static Tint argument() { return {Argument}; }
    static Tint argumentOr(QRgb c) { return {ArgumentOr, c}; }
    static Tint argumentOverWhiteMark() { return {Argument, 0, true}; }
};

struct Dimension {
    enum Kind { Natural, Fixed, SizeArgument } kind = Natural;
    int value = 0;  // the fixed size, or the default of a size argument (0: none)
    static Dimension natural() { return {}; }
    static Dimension fixed(int v) { return {Fixed, v}; }
    static Dimension size() { return {SizeArgument, 0}; }
    static Dimension sizeOr(int v) { return {SizeArgument, v}; }
    // An empty result leaves this side for `resolvedSize` to work out. `sizeOr(20)` gives 20
    // without an argument and 32 when the caller asks for 32, while `size()` without an argument
    // gives nothing.
    [[nodiscard]] std::optional<int> resolve(std::optional<int> argument) const {
        switch (kind) {
        case Fixed: return value;
        case SizeArgument:
            if (argument) return argument;
            return value > 0 ? std::optional(value) : std::nullopt;
        default: return std::nullopt;
        }
    }
};

struct IconEntry {
    const char* name;
    const char* asset;
    Tint tint;
    Dimension width;
    Dimension height;
};

using T = Tint;
using D = Dimension;

// Declared once: every entry, its asset, its tint rule and its size rule.
const IconEntry iconEntries[] = {
#include "core/shared_ui/styles/app_icon_table.inc"
};

const IconEntry* find(const QString& name) {
    static const QHash<QString, const IconEntry*> byName = [] {
        QHash<QString, const IconEntry*> h;
        // The map holds pointers into the table, not copies. A name entered twice resolves to its
        // later entry, though `names` lists both.
        for (const auto& e : iconEntries) h.insert(QString::fromLatin1(e.name), &e);
        return h;
    }();
    return byName.value(name, nullptr);
}

QSvgRenderer* renderer(const QString& fileName) {
    static QHash<QString, QSvgRenderer*> cache;
    if (auto* r = cache.value(fileName)) return r;
    auto* r = new QSvgRenderer(QStringLiteral(":/icons/svg/") + fileName, qApp);
    if (!r->isValid()) Log::w(QStringLiteral("AppIcons: missing asset ") + fileName);
    // An invalid renderer is cached too, so a missing file is logged once and not at each draw.
    cache.insert(fileName, r);
    return r;
}

QSize resolvedSize(const QString& fileName, std::optional<int> width, std::optional<int> height) {
    const QSizeF natural = [&] {
        const QSize d = renderer(fileName)->defaultSize();
        // A picture without a usable size counts as 24 by 24, which also keeps the aspect below
        // from dividing by zero.
        return d.isEmpty() ? QSizeF(24, 24) : QSizeF(d);
    }();
    const double aspect = natural.width() / natural.height();
    // Two given sides are used as they are, even if that stretches the picture. One given side
    // derives the other: a 24 by 12 picture at width 48 has aspect 2 and becomes 48 by 24.
    if (width && height) return {*width, *height};
    if (width) return {*width, static_cast<int>(std::lround(*width / aspect))};
    if (height) return {static_cast<int>(std::lround(*height * aspect)), *height};
    return natural.toSize();
}

// The shape (its darkest shade) takes `color`; lighter pixels blend towards white, so the mark
// and its anti-aliased edge stay as drawn.
QPixmap tintedKeepingWhite(const QPixmap& drawn, const QColor& color) {
    QImage image = drawn.toImage().convertToFormat(QImage::Format_ARGB32);
    double shape = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels decide the darkest shade; half-covered edge pixels are
            // passed over.
            if (c.alpha() == 255) shape = std::min(shape, double(c.lightnessF()));
        }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            // With a shape of 0.4, a pixel of lightness 0.7 gives (0.7 - 0.4) / 0.6 = 0.5, halfway
            // from the tint to white. When no opaque pixel is darker than white, everything takes
            // the full tint and the division by zero is avoided.
            const double white = shape >= 1 ? 0 : std::clamp((double(c.lightnessF()) - shape) / (1 - shape), 0.0, 1.0);
            image.setPixelColor(x, y, QColor::fromRgbF(float(color.redF() + (1 - color.redF()) * white),
                                                       float(color.greenF() + (1 - color.greenF()) * white),
                                                       float(color.blueF() + (1 - color.blueF()) * white), c.alphaF()));
        }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(drawn.devicePixelRatio());
    return out;
}

}  // namespace

QPixmap AppIcons::asset(const QString& fileName, QSize size, std::optional<QColor> color) {
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // Allocated in device pixels: 24 by 24 at ratio 2 is 48 by 48. The ratio is set before the
    // painter opens, so the drawing below can use logical coordinates.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer(fileName)->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    if (color) {
        // Source-in keeps the alpha already drawn and replaces the colour, so the transparent fill
        // above is what keeps the tint off the background.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), *color);
    }
    return pixmap;
}

bool AppIcons::has(const QString& name) { return find(name) != nullptr; }

QStringList AppIcons::names() {
    QStringList all;
    for (const auto& e : iconEntries) all.append(QString::fromLatin1(e.name));
    return all;
}

QSize AppIcons::sizeOf(const QString& name, std::optional<int> size) {
    const IconEntry* e = find(name);
    if (!e) return {24, 24};
    return resolvedSize(QString::fromLatin1(e->asset), e->width.resolve(size), e->height.resolve(size));
}

std::optional<QColor> AppIcons::tintOf(const QString& name, std::optional<QColor> color) {
    const IconEntry* e = find(name);
    if (!e) return color;
    switch (e->tint.kind) {
    case Tint::Fixed: return QColor::fromRgba(e->tint.color);
    case Tint::Argument: return color;
    case Tint::ArgumentOr: return color ? color : std::optional(QColor::fromRgba(e->tint.color));
    default: return std::nullopt;
    }
}

QPixmap AppIcons::get(const QString& name, std::optional<QColor> color, std::optional<int> size) {
    const IconEntry* e = find(name);
    if (!e) {
        Log::w(QStringLiteral("AppIcons: unknown icon ") + name);
        return {};
    }
    const std::optional<QColor> tint = tintOf(name, color);
    // The picture is drawn untinted here, since the source-in fill would cover the white mark as
    // well.
    if (tint && e->tint.keepsWhiteMark)
        return tintedKeepingWhite(asset(QString::fromLatin1(e->asset), sizeOf(name, size)), *tint);
    return asset(QString::fromLatin1(e->asset), sizeOf(name, size), tint);
}

}  // namespace marvo
