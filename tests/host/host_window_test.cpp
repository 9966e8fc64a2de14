/*
 * Checks placeOnScreen on a plain widget, first without a screen and then with the primary one.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "host_window.h"

using namespace marvo;

TEST(HostWindow, takesTheWholeScreenRectangleAndKeepsItsFrameWithoutAScreen) {
    QWidget window;
    window.setGeometry(10, 20, 300, 200);
    placeOnScreen(window, nullptr);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    placeOnScreen(window, screen);
    // This is the full geometry, not the available one, so space reserved for panels is covered
    // too.
    EXPECT_EQ(window.geometry(), screen->geometry());
}
