/*
 * Small parts the sale sections share: a filled button, a key cap, and the painting of a label
 * that shrinks its text to the width it is given.
 */
#include "features/sale/presentation/pages/sections/sale_section_parts.h"

#include <QPainter>

#include <algorithm>

#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/short_cut_container_widget.h"

namespace marvo {

// The button has no parent yet; the layout it is put into gives it one.
CustomButton* saleButton(const QString& text, std::function<void()> onPressed, QRgb fill, QRgb textColour, int height) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.height = height;
    p.color = AppColors::color(fill);
    p.textColor = AppColors::color(textColour);
    return new CustomButton(p);
}

QWidget* saleKeyCap(const QString& label) {
    return new ShortCutContainerWidget({label, AppColors::color(AppColors::borderGrey), std::nullopt});
}

// Text is only ever scaled down. Text 200 wide in an area of 150 gives a scale of 0.75, so a 20
// pixel font is drawn at 15.
void FitToWidthLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    if (text().isEmpty() || area.width() <= 0) return;
    QFont f = font();
    const int natural = QFontMetrics(f).horizontalAdvance(text());
    if (natural > area.width()) {
        const double scale = static_cast<double>(area.width()) / natural;
        // A font set in points reports a pixel size of -1, so the unit it was set in is the one
        // scaled, down to 1 at the least.
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * scale)));
        else
            f.setPointSizeF(std::max(1.0, f.pointSizeF() * scale));
    }
    QPainter p(this);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

}  // namespace marvo
