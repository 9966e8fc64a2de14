#include "shared/presentation/buttons/touch_check_box.h"

#include <algorithm>

#include "core/shared_ui/styles/app_style.h"

namespace marvo {

TouchCheckBox::TouchCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setMinimumSize(AppStyle::minTouchTarget, AppStyle::minTouchTarget);
}

QSize TouchCheckBox::sizeHint() const {
    return QCheckBox::sizeHint().expandedTo({AppStyle::minTouchTarget, AppStyle::minTouchTarget});
}

// QCheckBox's own minimum is its size hint, which calls back here: not delegated.
QSize TouchCheckBox::minimumSizeHint() const { return sizeHint(); }

bool TouchCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace marvo
