#pragma once

#include <QApplication>
#include <QWidget>

#include "support/run_sync.h"

namespace marvo::test {

// Gives `field` the keyboard focus as a person clicking into it does: its window becomes the
// active one first, then the field takes the focus. Returns whether it has it.
//
// setFocus() on a field of a window that is not active gives it no focus: typing still fills it,
// but nothing holds the focus, and a field whose suggestions close when the focus leaves it then
// keeps or loses its list by chance, as other windows come and go. A window is not active while
// the test runs more often than it seems: the offscreen platform activates a window only when the
// events its show() queued are processed, and when an active dialog closes it gives the activation
// to no one. QTest::qWaitForWindowActive() does not tell: it holds as soon as any window of the
// window's own, a dialog that has closed included, has the activation, so it is the application's
// active window that is waited for.
[[nodiscard]] inline bool focusForTyping(QWidget& field) {
    QWidget* window = field.window();
    window->activateWindow();
    if (!waitUntil([&] { return QApplication::activeWindow() == window; })) return false;
    field.setFocus(Qt::MouseFocusReason);
    return waitUntil([&] { return field.hasFocus(); });
}

}  // namespace marvo::test
