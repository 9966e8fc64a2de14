/*
 * Checks the pagination widgets from the list of items up to the geometry on screen. The first
 * test turns the result of paginationItems into text and compares it for a table of pages and
 * counts. The others build real widgets, find buttons and menu entries by object name, and collect
 * what the callbacks report. Clicks need an active window, so the click test asserts showActive
 * before it sends one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "shared/presentation/pagination/pagination_widget.h"

using namespace marvo;

namespace {
// "1 … 4 [5] 6 … 20": the bar as a reader sees it.
std::string bar(int page, int count) {
    std::string out;
    for (const auto& item : paginationItems(page, count)) {
        if (!out.empty()) out += ' ';
        if (item.isEllipsis()) out += "…";
        else if (item.current) out += "[" + std::to_string(item.page) + "]";
        else out += std::to_string(item.page);
    }
    return out;
}
}  // namespace

TEST(Pagination, itemsOfTheBar) {
    struct Case {
        int page, count;
        const char* expected;
    };
    // An ellipsis stands for at least two pages: 5 of 9 hides 7 and 8 behind one, while 5 of 8
    // would hide only 7 and so spells it out. A page out of range, 30 or 0 of 20, gives the
    // nearest end of the bar with no number marked, and a count of 0 gives no items.
    for (const auto& c : {Case{3, 20, "1 2 [3] 4 5 … 20"}, Case{5, 20, "1 … 4 [5] 6 … 20"},
                          Case{16, 20, "1 … 15 [16] 17 … 20"}, Case{17, 20, "1 … 16 [17] 18 19 20"},
                          Case{5, 8, "1 … 4 [5] 6 7 8"}, Case{5, 9, "1 … 4 [5] 6 … 9"},
                          Case{7, 7, "1 2 3 4 5 6 [7]"}, Case{4, 8, "1 2 3 [4] 5 … 8"}, Case{1, 0, ""},
                          Case{30, 20, "1 … 16 17 18 19 20"}, Case{0, 20, "1 2 3 4 5 … 20"}})
        EXPECT_EQ(bar(c.page, c.count), c.expected) << c.page << " of " << c.count;
}

TEST(Pagination, arrowsAndNumbersReportPages) {
    std::vector<int> reported;
    PaginationWidget bar(1, 3, [&](int p) { reported.push_back(p); });
    ASSERT_TRUE(showActive(bar));
    QTest::mouseClick(bar.findChild<QWidget*>("previous_page"), Qt::LeftButton);
    EXPECT_TRUE(reported.empty()) << "no page before the first";
    QTest::mouseClick(bar.findChild<QWidget*>("next_page"), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<QWidget*>("3_button"), Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<int>{2, 3}));
    // The current page goes by its bare number, while a page that can be clicked carries the
    // suffix, as 3_button does above.
    EXPECT_NE(bar.findChild<QWidget*>("1"), nullptr) << "the current page is marked, not a button";
}

TEST(Pagination, sizeMenuMarksTheCurrentSize) {
    int chosen = 0;
    PaginationSortWidget sizes(20, [&](int s) { chosen = s; });
    ASSERT_TRUE(showActive(sizes));
    sizes.openMenu();
    auto* menu = qobject_cast<QMenu*>(sizes.menu());
    ASSERT_NE(menu, nullptr);
    QStringList checked, all;
    for (QAction* a : menu->actions()) {
        all << a->objectName();
        if (a->isChecked()) checked << a->objectName();
    }
    EXPECT_EQ(all, (QStringList{"5", "10", "20", "30", "40", "50"}));
    EXPECT_EQ(checked, QStringList{"20"});
    // Index 4 is the entry 40 in the order checked above.
    menu->actions().at(4)->trigger();
    EXPECT_EQ(chosen, 40);
}

// A bar drawn again before it is shown (a page built with one page, then given its count) shows
// only its new buttons: the replaced ones must not linger over the previous-page arrow.
TEST(Pagination, redrawnBarLeavesNothingOverItsButtons) {
    PaginationWidget bar(1, 1, [](int) {});
    bar.setPage(2, 5);
    // Drawn at once, as a page grab does, before the event loop has run again.
    bar.show();
    // Activating the layout places the buttons now; otherwise their geometry would wait for a
    // posted layout event.
    bar.layout()->activate();
    QList<QWidget*> shown;
    // Direct children share one coordinate system, so their rectangles can be compared. A button's
    // own inner widgets would count as overlaps.
    for (QWidget* w : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) shown << w;
    EXPECT_EQ(shown.size(), bar.layout()->count()) << "previous, 1 to 5, next";
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->objectName().toStdString() << " covers " << shown[j]->objectName().toStdString();
}
