#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "shared/presentation/dialogs/app_flash_bar.h"

using namespace marvo;

TEST(AppFlashBar, floatsCentredAtTheTopAndClosesOnItsIcon) {
    QWidget window;
    window.resize(1920, 1080);
    ASSERT_TRUE(showActive(window));
    QPointer<AppFlashBar> bar = AppFlashBar::show(&window, QStringLiteral("Сохранено"), FlashBarType::success);
    EXPECT_EQ(bar->width(), 420);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->y() == 32; }, 2000)) << "slides in to 32 below the top";
    EXPECT_EQ(bar->x(), 750) << "margins of half the free width on both sides";
    EXPECT_TRUE(bar->hasIcon());

    auto* close = bar->findChild<QLabel*>("FlashBarClose");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, close->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 2000));

    QPointer<AppFlashBar> warning = AppFlashBar::show(&window, "x", FlashBarType::warning, 600);
    EXPECT_FALSE(warning->hasIcon()) << "a warning has no icon";
    EXPECT_EQ(warning->width(), 600);
    QPointer<AppFlashBar> second = AppFlashBar::show(&window, "y", FlashBarType::info);
    EXPECT_FALSE(warning.isNull()) << "a new card does not close an earlier one";
    EXPECT_EQ(toString(FlashBarType::error), "FlashBarType.error");
}
