#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QWidget;

namespace marvo {

// The program's look: the shipped fonts, the one application stylesheet and the text styles the
// controls share. `install` runs once at start (and in tests that render controls).
class AppStyle {
public:
    // The smallest side of anything a finger has to hit on the till's touch screen.
    static constexpr int minTouchTarget = 44;

    static void install(QApplication& app);
    [[nodiscard]] static QString styleSheet();

    // The base face of every screen. The shipped free face takes the metrics role of the original.
    [[nodiscard]] static QString baseFamily();
    // The face of page and dialog titles.
    [[nodiscard]] static QString headingFamily();

    // Base text: 16, weight 600. Small text: 14, weight 600. Pixel sizes, as the layouts are.
    [[nodiscard]] static QFont baseFont(int pixelSize = 16, QFont::Weight weight = QFont::DemiBold);
    [[nodiscard]] static QFont headingFont(int pixelSize = 36);

    // Re-applies the stylesheet rules after a dynamic property that a rule selects on changed.
    static void setStyleState(QWidget* widget, const char* property, const QVariant& value);
};

}  // namespace marvo
