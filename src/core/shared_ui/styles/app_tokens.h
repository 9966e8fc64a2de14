#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace marvo {

// The spacing scale, in logical pixels: gaps and margins come from here, not from numbers.
// The half steps (xxxs, sm, ml, lxl) keep the insets of the shared controls as they were drawn.
enum class Space : int {
    none = 0,
    xxxs = 2,
    xxs = 4,
    xs = 6,
    s = 8,
    sm = 10,
    m = 12,
    ml = 14,
    l = 16,
    lxl = 18,
    xl = 20,
    xxl = 24,
    xxxl = 32,
};
[[nodiscard]] constexpr int px(Space space) { return static_cast<int>(space); }

// Text styles of the application stylesheet (the widget property "textStyle").
enum class TextStyle {
    pageTitle,     // heading face, 36
    sectionTitle,  // heading face, 20
    body,          // 16, weight 600
    bodySmall,     // 14, weight 600
    caption,       // 12, weight 500
};
// Text colours of the stylesheet (the widget property "tone"), each an AppColors role.
enum class Tone {
    normal,     // textGrey
    strong,     // black
    hint,       // disabledGrey
    accent,     // link
    primary,    // primary
    danger,     // error
    onPrimary,  // white
};
// Backgrounds of the stylesheet (the widget property "surface").
enum class Surface {
    card,    // white, radius 16
    panel,   // panelLightGrey, radius 16
    subtle,  // panelGrey, radius 16
};

[[nodiscard]] QString tokenName(TextStyle style);
[[nodiscard]] QString tokenName(Tone tone);
[[nodiscard]] QString tokenName(Surface surface);

// Gives `widget` a text style and tone; the one stylesheet draws it (no per-widget sheet).
void setTextStyle(QWidget* widget, TextStyle style, Tone tone = Tone::normal);
void setTone(QWidget* widget, Tone tone);
// Gives `widget` a background surface.
void setSurface(QWidget* widget, Surface surface);
// A colour chosen at run time (an amount red when discounted, a chip's fill): one of the AppColors
// roles, named in the widget properties "textRole" and "fillRole" that the generated stylesheet
// has a rule for each (`*[textRole="link"] { color: ... }`). A colour that is no role changes
// nothing and answers false (and is logged): every colour of the program is a role.
bool setTextColour(QWidget* widget, QRgb role);
bool setFillColour(QWidget* widget, QRgb role);
// The name of the AppColors role with this colour, empty when none has it.
[[nodiscard]] QString colourRoleName(QRgb rgba);

// A label in a text style and tone. Its text is shown as it stands, markup and all (a `PlainLabel`).
[[nodiscard]] QLabel* styledText(const QString& text, TextStyle style, Tone tone = Tone::normal,
                                 QWidget* parent = nullptr);
// A label whose text is markup the screen composed on purpose (a struck-through price, a highlighted
// match, a word in red). Every value put into the markup is escaped first (`QString::toHtmlEscaped`),
// so a name stays a name. The label carries `richTextProperty` true.
[[nodiscard]] QLabel* styledRichText(const QString& html, TextStyle style, Tone tone = Tone::normal,
                                     QWidget* parent = nullptr);
// Turns `label` into one showing the markup `html`, under the same rule (a price struck through only
// while a promotion runs).
void setRichText(QLabel* label, const QString& html);
inline constexpr const char* richTextProperty = "richText";

// Qt draws a tooltip as markup whenever its text looks like markup (`Qt::mightBeRichText`). These
// give `widget` the tooltip `text` shown as it stands; `literalToolTip` is the text to hand to
// anything else that shows a tooltip (an item model's tooltip role).
void setPlainToolTip(QWidget* widget, const QString& text);
[[nodiscard]] QString literalToolTip(const QString& text);

}  // namespace marvo
