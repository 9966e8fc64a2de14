#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QPushButton>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/async/detached.h"
#include "shared/presentation/dialogs/modal_sheet.h"

using namespace marvo;

namespace {
QCoro::Task<> openSheet(QWidget* window, QWidget* content, ModalSheetOptions options,
                        std::optional<std::optional<QVariant>>* result) {
    auto value = co_await showModalSheet(window, content, std::move(options));
    *result = value;
}
QCoro::Task<> openSheetHolding(QWidget* window, QWidget* content, std::shared_ptr<int> held,
                               std::optional<std::optional<QVariant>>* result) {
    auto value = co_await showModalSheet(window, content, {});
    *result = value;
    (void)held;
}
}  // namespace

TEST(ModalSheet, defaultsSlideInFromTheRightAndTheBarrierDismisses) {
    QWidget window;
    window.resize(1200, 800);
    ASSERT_TRUE(showActive(window));
    auto* content = new QWidget;
    content->setMinimumSize(400, 300);
    std::optional<std::optional<QVariant>> result;
    startDetached(openSheet(&window, content, {}, &result), "test sheet");
    ModalSheet* sheet = ModalSheet::of(content);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->panelTarget(), QRect(800, 250, 400, 300)) << "centre-right";
    EXPECT_EQ(sheet->barrierColor().alpha(), 82) << "black at 32 %";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->panel()->geometry() == sheet->panelTarget(); }, 2000));

    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 1000));
    EXPECT_EQ(*result, std::nullopt) << "a tap on the barrier closes without result";
}

// The window is resized while the sheet still slides in (a shot at another window size, a till
// maximised): the slide ends where the panel belongs in the new size, in sight, and not where it
// was heading when it began (off the right edge of a narrower window).
TEST(ModalSheet, aResizeDuringTheSlideInEndsThePanelInItsNewPlace) {
    struct Case {
        QSize from;
        QSize to;
    };
    for (const Case& c : {Case{{1920, 1080}, {1366, 768}}, Case{{1366, 768}, {1920, 1080}}}) {
        SCOPED_TRACE(c.to.width());
        QWidget window;
        window.resize(c.from);
        ASSERT_TRUE(showActive(window));
        auto* content = new QWidget;
        content->setMinimumSize(400, 300);
        std::optional<std::optional<QVariant>> result;
        startDetached(openSheet(&window, content, {}, &result), "test sheet");
        ModalSheet* sheet = ModalSheet::of(content);
        ASSERT_NE(sheet, nullptr);
        window.resize(c.to);
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->findChildren<QPropertyAnimation*>().isEmpty(); }, 2000));
        EXPECT_EQ(sheet->panel()->geometry(), sheet->panelTarget());
        EXPECT_EQ(sheet->panelTarget(), QRect(c.to.width() - 400, (c.to.height() - 300) / 2, 400, 300));
        sheet->close();
    }
}

// A sheet asked for the window's whole height (or a width) when it opened stays in sight when the
// window is made smaller while it is open: its panel is cut to the window, never pushed past it.
TEST(ModalSheet, aSizeAskedForIsTheMostASmallerWindowGives) {
    QWidget window;
    window.resize(1920, 1080);
    ASSERT_TRUE(showActive(window));
    auto* content = new QWidget;
    content->setMinimumSize(200, 200);
    ModalSheetOptions o;
    o.side = Side::left;
    o.width = 1500;
    o.height = window.height();
    std::optional<std::optional<QVariant>> result;
    startDetached(openSheet(&window, content, o, &result), "test sheet");
    ModalSheet* sheet = ModalSheet::of(content);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->findChildren<QPropertyAnimation*>().isEmpty(); }, 2000));
    EXPECT_EQ(sheet->panel()->geometry(), QRect(0, 0, 1500, 1080));
    window.resize(1366, 768);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sheet->panel()->geometry(), QRect(0, 0, 1366, 768));
    window.resize(1920, 1080);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sheet->panel()->geometry(), QRect(0, 0, 1500, 1080)) << "the size asked for again once there is room";
    sheet->close();
}

// The window goes while its sheet is open (the program closes, a session ends): the caller is
// resumed as if the sheet were dismissed, so its frame and what it holds are freed (the
// sanitizer's leak check fails the program otherwise).
TEST(ModalSheet, aSheetDestroyedWithItsWindowResumesItsCallerWithNoResult) {
    auto window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    ASSERT_TRUE(showActive(*window));
    auto* content = new QWidget;
    content->setMinimumSize(400, 300);
    auto held = std::make_shared<int>(7);
    std::optional<std::optional<QVariant>> result;
    startDetached(openSheetHolding(window.get(), content, held, &result), "test sheet");
    ASSERT_NE(ModalSheet::of(content), nullptr);
    window.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 1000)) << "the caller waits for ever";
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(held.use_count(), 1) << "the caller's frame still holds what it was given";
}

TEST(ModalSheet, contentClosesWithAResult) {
    QWidget window;
    window.resize(1200, 800);
    ASSERT_TRUE(showActive(window));
    auto* content = new QPushButton("choose");
    content->setMinimumSize(300, 200);
    QObject::connect(content, &QPushButton::clicked, [content] { ModalSheet::of(content)->close(QVariant(42)); });
    std::optional<std::optional<QVariant>> result;
    startDetached(openSheet(&window, content,
                            {.side = Side::top, .alignment = Qt::AlignTop | Qt::AlignLeft,
                             .padding = QMargins(128, 0, 0, 0), .barrierDismissible = false, .isFirstLayer = false},
                            &result),
                  "test sheet");
    ModalSheet* sheet = ModalSheet::of(content);
    EXPECT_EQ(sheet->panelTarget().topLeft(), QPoint(128, 0)) << "hangs from the top, 128 in from the left";
    EXPECT_EQ(sheet->barrierColor().alpha(), 0) << "a second layer does not dim";
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(1000, 700));
    EXPECT_TRUE(sheet->isVisible()) << "not dismissible: closing would hide it at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->panel()->geometry() == sheet->panelTarget(); }, 2000));
    QTest::mouseClick(content, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 1000));
    EXPECT_EQ(*result, QVariant(42));
    EXPECT_EQ(toString(Side::bottom), "Side.bottom");
}
