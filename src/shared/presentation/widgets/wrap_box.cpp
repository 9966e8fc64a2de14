/*
 * Places its children from left to right and begins a new row when the next one does not fit.
 * place() both measures and moves: the size hints call it with apply off and resizeEvent() with
 * apply on, so the announced height and the real layout follow the same rules.
 */
#include "shared/presentation/widgets/wrap_box.h"

#include <algorithm>

namespace marvo {

WrapBox::WrapBox(int spacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), _spacing(spacing), _rowSpacing(rowSpacing) {
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

void WrapBox::add(QWidget* child) {
    child->setParent(this);
    _children.push_back(child);
    child->show();
    updateGeometry();
}

void WrapBox::clear() {
    for (QWidget* c : _children) {
        c->hide();
        c->deleteLater();
    }
    // Emptied at once, so that place() no longer counts children that still await deletion.
    _children.clear();
    updateGeometry();
}

int WrapBox::place(int width, bool apply) const {
    int x = 0, y = 0, rowHeight = 0;
    for (QWidget* c : _children) {
        const QSize s = c->sizeHint().expandedTo(c->minimumSize()).boundedTo(c->maximumSize());
        // With width 100 and spacing 10, children 60 and 40 wide need two rows, as 70 + 40 is 110.
        // The x > 0 test lets a child wider than the box stay first in its row instead of leaving
        // an empty row above it.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight + _rowSpacing;
            rowHeight = 0;
        }
        if (apply) c->setGeometry(x, y, s.width(), s.height());
        x += s.width() + _spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return y + rowHeight;
}

int WrapBox::heightForWidth(int width) const { return place(width, false); }

QSize WrapBox::sizeHint() const {
    int w = 0;
    for (QWidget* c : _children) w += c->sizeHint().width() + _spacing;
    return {std::min(w, 992), heightForWidth(std::min(std::max(w, 1), 992))};
}

QSize WrapBox::minimumSizeHint() const { return {208, heightForWidth(width() > 0 ? width() : 992)}; }

void WrapBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

}  // namespace marvo
