/*
 * Checks the shape and the showing of a tooltip, and the two buttons of an alert. The shape is
 * tested by asking its path whether it contains chosen points, and the tooltip by sending enter
 * and leave events to its control. The alert sits in a dialog shown without blocking, so the test
 * can click its buttons and read the dialog's result.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"

using namespace marvo;

TEST(TooltipShapeBorder, arrowPointsAtTheControl) {
    // The centre is at x = 50, so the arrow's tip at 55 lies 5 to its right. The lowest 10 of the
    // 61 units are y 51 to 61, and a point at 55 falls in that band.
    const QRectF rect(0, 0, 100, 61);
    const QPainterPath up = TooltipShapeBorder{.preferBelow = true}.outerPath(rect);
    EXPECT_TRUE(up.contains(QPointF(55, -4))) << "upward arrow tip 5 right of the centre, 5 above";
    // The mirrored point on the other side of the centre must be empty, which shows that the arrow
    // is shifted and not merely wide.
    EXPECT_FALSE(up.contains(QPointF(45, -4)));
    EXPECT_FALSE(up.contains(QPointF(50, 55))) << "the bottom 10 stay free";

    const QPainterPath down = TooltipShapeBorder{.preferBelow = false}.outerPath(rect);
    EXPECT_TRUE(down.contains(QPointF(50, 57))) << "downward arrow reaches below the body at the centre";
    // With the arrow pointing down, nothing may stick out above the rectangle.
    EXPECT_FALSE(down.contains(QPointF(50, -3)));
}

TEST(CustomToolTip, showsWhileThePointerRests) {
    QWidget window;
    window.resize(400, 300);
    auto* target = new QWidget(&window);
    target->setGeometry(150, 120, 100, 40);
    ASSERT_TRUE(showActive(window));
    auto* tip = CustomToolTip::attach(target, QStringLiteral("Скидка на строку"), true);
    // The events are sent to the control directly, so the test does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(target, &enter);
    ASSERT_NE(tip->bubble(), nullptr);
    EXPECT_GE(tip->bubble()->height(), 51);
    EXPECT_GT(tip->bubble()->y(), target->y()) << "preferBelow puts the bubble under the control";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    // Checked without waiting: the bubble has to be dropped while the leave event is handled.
    EXPECT_EQ(tip->bubble(), nullptr);
}

TEST(CommonAlertDialog, cancelClosesWithoutResultConfirmRunsTheCallback) {
    QDialog dialog;
    int confirms = 0;
    auto* alert = new CommonAlertDialog({.title = "Удалить товар?", .text = "Действие нельзя отменить",
                                         .onConfirm = [&](QWidget* d) {
                                             ++confirms;
                                             // The callback closes the dialog itself, going from
                                             // the widget it is given to that widget's window. The
                                             // cast needs that window to be a QDialog, so the
                                             // alert has to be placed in one.
                                             qobject_cast<QDialog*>(d->window())->accept();
                                         }});
    (new QVBoxLayout(&dialog))->addWidget(alert);
    dialog.show();
    QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting hid the dialog, so it is shown again before the cancel button is clicked.
    dialog.show();
    QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());

    QDialog busy;
    int busyConfirms = 0;
    auto* loading = new CommonAlertDialog({.onConfirm = [&](QWidget*) { ++busyConfirms; }, .isLoading = true});
    (new QVBoxLayout(&busy))->addWidget(loading);
    busy.show();
    // The click goes straight to the button, so it is the button's loading state that has to stop
    // the callback.
    QTest::mouseClick(loading->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(busyConfirms, 0) << "a loading confirm button swallows the press";
}
