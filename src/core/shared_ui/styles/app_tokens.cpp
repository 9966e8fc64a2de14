/*
 * Styles widgets by writing the names of enum values and colour roles into dynamic properties that
 * the application stylesheet selects on, so no widget needs a sheet of its own. Style, tone and
 * surface names come from the `tokenName` overloads, run-time colours from a lookup in
 * `AppColors::roles`, and both routes end in `mark`, which repolishes the widget when needed. The
 * label builders sit on top: they create a `PlainLabel`, give it text or markup and then mark it.
 */
#include "core/shared_ui/styles/app_tokens.h"

#include <QStyle>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>

#include "core/services/logging/log.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/plain_label.h"

namespace marvo {

// The strings are the values the stylesheet selectors match, so a renamed one needs its rule
// renamed too. With no default case, a compiler can warn when a new enumerator is left out; a
// value cast from outside the enum gives an empty string.
QString tokenName(TextStyle style) {
    switch (style) {
    case TextStyle::pageTitle: return QStringLiteral("pageTitle");
    case TextStyle::sectionTitle: return QStringLiteral("sectionTitle");
    case TextStyle::body: return QStringLiteral("body");
    case TextStyle::bodySmall: return QStringLiteral("bodySmall");
    case TextStyle::caption: return QStringLiteral("caption");
    }
    return {};
}

QString tokenName(Tone tone) {
    switch (tone) {
    case Tone::normal: return QStringLiteral("normal");
    case Tone::strong: return QStringLiteral("strong");
    case Tone::hint: return QStringLiteral("hint");
    case Tone::accent: return QStringLiteral("accent");
    case Tone::primary: return QStringLiteral("primary");
    case Tone::danger: return QStringLiteral("danger");
    case Tone::onPrimary: return QStringLiteral("onPrimary");
    }
    return {};
}

QString tokenName(Surface surface) {
    switch (surface) {
    case Surface::card: return QStringLiteral("card");
    case Surface::panel: return QStringLiteral("panel");
    case Surface::subtle: return QStringLiteral("subtle");
    }
    return {};
}

namespace {
// Sets a property the stylesheet selects on; a widget already polished is polished again.
void mark(QWidget* widget, const char* property, const QString& value) {
    // Returning early on an unchanged value spares the widget a repolish.
    if (widget->property(property).toString() == value) return;
    widget->setProperty(property, value);
    // Qt matches property selectors while polishing, so a later change shows only after unpolish
    // and polish. A widget not polished yet picks the value up at its first polish.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}
}  // namespace

void setTextStyle(QWidget* widget, TextStyle style, Tone tone) {
    mark(widget, "tone", tokenName(tone));
    mark(widget, "textStyle", tokenName(style));
}

void setTone(QWidget* widget, Tone tone) { mark(widget, "tone", tokenName(tone)); }

void setSurface(QWidget* widget, Surface surface) {
    // A plain QWidget subclass does not paint a stylesheet background without this attribute.
    widget->setAttribute(Qt::WA_StyledBackground);
    mark(widget, "surface", tokenName(surface));
}

QString colourRoleName(QRgb rgba) {
    // The whole value is compared, alpha included; if two roles share a colour, the first entry
    // wins.
    const auto role = std::find_if(AppColors::roles.begin(), AppColors::roles.end(),
                                   [rgba](const auto& r) { return r.second == rgba; });
    if (role == AppColors::roles.end()) return {};
    return QString::fromLatin1(role->first.data(), static_cast<qsizetype>(role->first.size()));
}

namespace {
bool markRole(QWidget* widget, const char* property, QRgb role) {
    const QString name = colourRoleName(role);
    // An unknown colour leaves the property as it was, so a role set earlier stays in effect.
    if (name.isEmpty()) {
        Log::w(QStringLiteral("AppTokens: no colour role is ") + AppColors::color(role).name(QColor::HexArgb));
        return false;
    }
    mark(widget, property, name);
    return true;
}
}  // namespace

bool setTextColour(QWidget* widget, QRgb role) { return markRole(widget, "textRole", role); }

bool setFillColour(QWidget* widget, QRgb role) {
    widget->setAttribute(Qt::WA_StyledBackground);
    return markRole(widget, "fillRole", role);
}

QLabel* styledText(const QString& text, TextStyle style, Tone tone, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    setTextStyle(label, style, tone);
    return label;
}

void setRichText(QLabel* label, const QString& html) {
    // Replaces the PlainText format set by the `PlainLabel` constructor, under which the tags
    // would show as characters.
    label->setTextFormat(Qt::RichText);
    label->setProperty(richTextProperty, true);
    label->setText(html);
}

QLabel* styledRichText(const QString& html, TextStyle style, Tone tone, QWidget* parent) {
    auto* label = new PlainLabel(parent);
    setRichText(label, html);
    setTextStyle(label, style, tone);
    return label;
}

QString literalToolTip(const QString& text) {
    // Text that Qt would not take for markup is shown as it stands already; the rest is escaped
    // and wrapped as a paragraph, which Qt does take for markup and draws as the original text.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget* widget, const QString& text) { widget->setToolTip(literalToolTip(text)); }

}  // namespace marvo
