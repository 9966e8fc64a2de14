/*
 * Checks a set of small shared widgets and helpers, from dash geometry and a toggle card to a
 * hover menu, a dialog helper and touch scrolling. Each test builds its own widgets and sends
 * events straight to them, so no fixture is shared. Several of them check the split of work with
 * the caller: the card asks for a value and the error page names a route, while the callback
 * decides what happens.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "support/run_sync.h"
#include "widget_test_helpers.h"

#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/pages/error_page.h"
#include "shared/presentation/popup_menu/custom_popup_menu.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/marvo_scroll_behavior.h"

using namespace marvo;

TEST(DashedLinePainter, dashesAreNotShortenedAtTheEnd) {
    using Dashes = std::vector<std::pair<double, double>>;
    // A dash of 8 and a gap of 6 make a step of 14, so dashes start at 0 and 14. The second runs
    // to 22, past the line's end at 20.
    EXPECT_EQ((DashedLinePainter{8, 6}.dashes(20)), (Dashes{{0, 8}, {14, 22}}));
    // The next dash would start at 14, exactly the length, and is left out.
    EXPECT_EQ((DashedLinePainter{8, 6}.dashes(14)), (Dashes{{0, 8}}));
    EXPECT_TRUE((DashedLinePainter{8, 6}.dashes(0)).empty());
    EXPECT_TRUE((DashedLinePainter{0, 0}.dashes(20)).empty()) << "a zero step draws nothing instead of looping";
}

TEST(SettingToggleCard, aTapAsksForTheOppositePosition) {
    std::vector<bool> asked;
    SettingToggleCard card("Печать", "Чек после продажи", true, [&](bool v) { asked.push_back(v); });
    ASSERT_TRUE(showActive(card));
    EXPECT_EQ(card.toggle()->size(), QSize(48, 32));
    QTest::mouseClick(card.toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<bool>{false});
    QTest::mouseClick(card.toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<bool>{false, false})) << "the caller stores the value; the card does not flip itself";
}

TEST(MakeShimmer, animatesOnlyWhileLoading) {
    auto* row = new QLabel("████████");
    MakeShimmer shimmer(row, true);
    shimmer.resize(200, 40);
    ASSERT_TRUE(showActive(shimmer));
    EXPECT_TRUE(shimmer.isAnimating());
    EXPECT_NE(row->graphicsEffect(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shimmer.phase() > 0; }, 1000)) << "the sweep moves";
    // Stopping the sweep is not enough: the effect must come off too, or the row would still be
    // painted through it.
    shimmer.setLoading(false);
    EXPECT_FALSE(shimmer.isAnimating());
    EXPECT_EQ(row->graphicsEffect(), nullptr) << "shown as it is";
}

TEST(CustomPopupMenu, panelShowsWhileThePointerRests) {
    QWidget window;
    window.resize(800, 600);
    int taps = 0;
    auto* menu = new CustomPopupMenu({.button = new QLabel("статистика"),
                                      .menu = [] { return new QLabel("карточка"); },
                                      .leftOffset = 16,
                                      .topOffset = -202,
                                      .right = 800 - 240,
                                      .bottom = 181,
                                      .onTap = [&] { ++taps; }},
                                     &window);
    menu->setGeometry(100, 400, 120, 40);
    ASSERT_TRUE(showActive(window));
    // The enter event is made by hand, so the real pointer plays no part. The point (5, 5) in the
    // button is (105, 405) in the window, as the button stands at (100, 400).
    QEnterEvent enter(QPointF(5, 5), QPointF(105, 405), QPointF(105, 405));
    QApplication::sendEvent(menu, &enter);
    ASSERT_NE(menu->panel(), nullptr);
    // The offsets count from the button's corner: 100 + 16 = 116 and 400 - 202 = 198. The right
    // and bottom values count inwards from the window's edges: 800 - 560 = 240, and QRect::right()
    // names the last pixel inside, 239. The bottom works the same way: 600 - 181 - 1 = 418.
    EXPECT_EQ(menu->panel()->geometry().topLeft(), QPoint(116, 198));
    EXPECT_EQ(menu->panel()->geometry().right(), 239);
    EXPECT_EQ(menu->panel()->geometry().bottom(), 600 - 181 - 1);
    QApplication::sendEvent(menu, &enter);
    EXPECT_EQ(window.findChildren<QWidget*>("PopupMenuPanel").size(), 1) << "a second enter leaves one panel";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(menu, &leave);
    EXPECT_EQ(menu->panel(), nullptr);
    menu->close();  // closing with no panel open does nothing
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // The panel is opened again so that the button is deleted while it shows. The panel is placed
    // in the window's coordinates, outside the button, so it has to be removed along with it.
    QApplication::sendEvent(menu, &enter);
    delete menu;
    EXPECT_TRUE(window.findChildren<QWidget*>("PopupMenuPanel").isEmpty()) << "the panel goes with its button";

    // Declared before the menu, so the menu is destroyed first and leaves its parent. In the other
    // order the parent would delete an object on the stack.
    QWidget other;
    other.resize(400, 400);
    CustomPopupMenu hidden({.button = new QLabel("x"), .leftOffset = 16, .topOffset = 20}, &other);
    hidden.open();
    ASSERT_NE(hidden.panel(), nullptr);
    EXPECT_EQ(hidden.panel()->geometry().topLeft(), QPoint(16, 20)) << "a button not laid out counts as (0, 0)";
}

TEST(ErrorPage, goesToTheDashboard) {
    QStringList went;
    ErrorPage page([&](const QString& to) { went << to; });
    ASSERT_TRUE(showActive(page));
    QTest::mouseClick(page.homeButton(), Qt::LeftButton);
    EXPECT_EQ(went, QStringList{"/dashboardPage"});
}

TEST(ShowDialogCustom, escapeClosesOnlyADismissibleDialog) {
    for (const bool dismissible : {true, false}) {
        auto* content = new QPushButton("ok");
        bool escapeClosed = false;
        // The timer is set before the dialog opens, because runSync below does not return until
        // the dialog is closed; the lambda runs from the event loop in between.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(content->window());
            ASSERT_NE(dialog, nullptr);
            QTest::keyClick(dialog, Qt::Key_Escape);
            escapeClosed = !dialog->isVisible();
            // A dialog that ignores Escape has to be closed here, or the wait would not end. The
            // code 7 differs from Rejected and Accepted, so the result tells which way it was
            // closed.
            if (dialog->isVisible()) dialog->done(7);  // the content closes it
        });
        auto shown = showDialogCustom(nullptr, content, std::nullopt, dismissible);
        const int result = marvo::test::runSync(std::move(shown));
        EXPECT_EQ(escapeClosed, dismissible);
        EXPECT_EQ(result, dismissible ? int(QDialog::Rejected) : 7);
    }
}

TEST(MarvoScrollBehavior, appliesToListsButNotToTextEditors) {
    MarvoScrollBehavior::install(*qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QScrollArea;
    // QTextEdit is a scroll area by inheritance too, so the behaviour has to tell the two apart.
    auto* editor = new QTextEdit;
    layout->addWidget(list);
    layout->addWidget(editor);
    window.show();
    // Nobody registers the widgets one by one; the behaviour was installed on the application, so
    // events are processed before the result is checked.
    QApplication::processEvents();
    EXPECT_TRUE(MarvoScrollBehavior::isApplied(list));
    EXPECT_FALSE(MarvoScrollBehavior::isApplied(editor)) << "a drag in a text editor selects text";
    // QScroller::scroller() creates a scroller when there is none, so this call proves nothing by
    // itself; isApplied is checked before it.
    const auto props = QScroller::scroller(list->viewport())->scrollerProperties();
    EXPECT_EQ(props.scrollMetric(QScrollerProperties::VerticalOvershootPolicy).value<QScrollerProperties::OvershootPolicy>(),
              QScrollerProperties::OvershootAlwaysOff);
}
