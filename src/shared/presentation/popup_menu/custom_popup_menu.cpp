#include "shared/presentation/popup_menu/custom_popup_menu.h"

#include <QMouseEvent>

#include "core/shared_ui/layout/layout_builder.h"

namespace marvo {

CustomPopupMenu::CustomPopupMenu(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    if (_p.button) _p.button->setObjectName(QStringLiteral("button_icon"));
    layout::Column{_p.button}.spacing(Space::xs).attachTo(this);
    setCursor(Qt::PointingHandCursor);
}

CustomPopupMenu::~CustomPopupMenu() { close(); }

void CustomPopupMenu::open() {
    // A second enter without a leave must not leave an orphan panel behind.
    close();
    QWidget* win = window();
    const QPoint corner = (isVisible() && win != this) ? mapTo(win, QPoint(0, 0)) : QPoint(0, 0);
    const int left = corner.x() + _p.leftOffset;
    const int top = corner.y() + _p.topOffset;
    auto* panel = new QWidget(win);
    panel->setObjectName(QStringLiteral("PopupMenuPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout::Column{_p.menu ? _p.menu() : nullptr}.spacing(Space::xs).attachTo(panel);
    // Left and top from the button; right and bottom from the window's edges.
    panel->setGeometry(QRect(QPoint(left, top), QPoint(win->width() - _p.right - 1, win->height() - _p.bottom - 1)));
    panel->show();
    panel->raise();
    _panel = panel;
}

void CustomPopupMenu::close() {
    if (_panel) delete _panel.data();
    _panel = nullptr;
}

void CustomPopupMenu::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    open();
}

void CustomPopupMenu::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    close();
}

void CustomPopupMenu::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    close();  // the panel goes away with its button
}

void CustomPopupMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()) && _p.onTap) _p.onTap();
}

}  // namespace marvo
