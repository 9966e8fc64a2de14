/*
 * Paints a small key cap, a frame with a centred label, from the parameters last given to
 * setParams().
 */
#include "shared/presentation/buttons/short_cut_container_widget.h"

#include <QPainter>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"

namespace marvo {

ShortCutContainerWidget::ShortCutContainerWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    // Clicks pass through to the widget beneath, so a button carrying the cap still gets the
    // press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ShortCutContainerWidget::ShortCutContainerWidget(Params params, QWidget* parent) : ShortCutContainerWidget(parent) {
    setParams(std::move(params));
}

void ShortCutContainerWidget::setParams(Params params) {
    _p = std::move(params);
    update();
}

void ShortCutContainerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_p.borderColor, 2));
    // The 2-pixel pen straddles its path, so an inset of 1 keeps the frame inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    p.setFont(AppStyle::baseFont(14));
    p.setPen(_p.textColor.value_or(AppColors::color(AppColors::disabledGrey)));
    p.drawText(rect(), Qt::AlignCenter, _p.label);
}

}  // namespace marvo
