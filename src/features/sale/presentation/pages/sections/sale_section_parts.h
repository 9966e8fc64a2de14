#pragma once

#include <QLabel>
#include <QRgb>
#include <QString>

#include <functional>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/plain_label.h"

namespace marvo {

class CustomButton;

// The sale screen's filled button: a text on a colour, a fixed height.
CustomButton* saleButton(const QString& text, std::function<void()> onPressed, QRgb fill = AppColors::panelGrey,
                         QRgb textColour = AppColors::primary, int height = 56);

// The key a shortcut is pressed with, drawn as a small cap.
QWidget* saleKeyCap(const QString& label);

// A one-line label that takes whatever width its row leaves and draws its text scaled down until
// it fits, right-aligned: it never makes the row wider than its column.
class FitToWidthLabel : public PlainLabel {
public:
    // Marks the label for the screens' text check: its text is drawn smaller, never cut.
    explicit FitToWidthLabel(QWidget* parent = nullptr) : PlainLabel(parent) { setProperty("shrinksTextToFit", true); }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace marvo
