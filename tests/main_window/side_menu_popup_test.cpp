/*
 * Drives the side menu with pointer, click and key events and checks what it opens. Collapsed, an
 * icon under the pointer opens a pop-up with the pages of its entry, and just a click on a line
 * reports a page through onPageSelected. Expanded, hovering opens nothing and a click goes into
 * the entry. The helpers find icons and pop-up lines by the object name menuTile, which both
 * share, so where a search starts decides which of them it returns.
 */
#include <QFrame>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Three entries with two pages, none and one, so that the empty pop-up is covered too. The tests
// pick icons by position in this order.
std::vector<MenuItem> menus() {
    return {{QStringLiteral("cart"), QStringLiteral("MENU_PRODUCTS"),
             {{QStringLiteral("MENU_CATALOG"), AppPagesEnum::catalog}, {QStringLiteral("MENU_PRODUCT_IMPORT"), AppPagesEnum::productImport}}},
            {QStringLiteral("scan"), QStringLiteral("MENU_SALES"), {}},
            {QStringLiteral("client"), QStringLiteral("MENU_CLIENTS"), {{QStringLiteral("MENU_CLIENT_DEBTS"), AppPagesEnum::clientsDebt}}}};
}

// A null pop-up gives an empty list, and so does an entry without pages. Tests therefore check the
// pointer before they read the titles.
QList<QFrame*> linesOf(QWidget* popup) { return popup ? popup->findChildren<QFrame*>(QStringLiteral("menuTile")) : QList<QFrame*>(); }

QStringList titlesOf(QWidget* popup) {
    QStringList out;
    for (QFrame* line : linesOf(popup)) out << line->property("menuTitle").toString();
    return out;
}

// Moves the real pointer onto `target` and waits for the pop-up it opens.
QWidget* hover(SideNavigationBar* bar, QWidget* target) {
    QTest::mouseMove(target, target->rect().center());
    QWidget* popup = nullptr;
    // The result of the wait is not used. If nothing opens in time, the function returns what
    // popup() gave last, so each caller has to check it for null.
    waitUntil([&] { return (popup = bar->popup()) != nullptr && popup->isVisible(); });
    return popup;
}

}  // namespace

TEST(SideMenuPopup, thePointerOnACollapsedIconOffersItsPagesAndOnlyAChoiceOpensOne) {
    QWidget window;
    window.resize(1000, 700);
    std::vector<AppPagesEnum> chosen;
    SideNavigationBar::Params p;
    p.items = menus();
    p.expanded = false;
    p.onPageSelected = [&](AppPagesEnum page) { chosen.push_back(page); };
    auto* bar = new SideNavigationBar(p, &window);
    // The bar is in no layout, so its height is set by hand to that of the window.
    bar->setFixedHeight(700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<QFrame*> icons = bar->findChildren<QFrame*>(QStringLiteral("menuTile"));
    ASSERT_EQ(icons.size(), 3);
    // Parks the pointer on empty window space, so that the next move really enters an icon.
    QTest::mouseMove(&window, QPoint(800, 600));

    // Each icon offers its entry's pages where the menu puts them: left 100, top 150 + 50 per entry.
    QWidget* popup = hover(bar, icons[2]);
    ASSERT_NE(popup, nullptr);
    // Entry 2 stands at 150 + 2 * 50 = 250. Entry 0, checked next, stands at 150.
    EXPECT_EQ(popup->pos(), QPoint(100, 250));
    EXPECT_EQ(titlesOf(popup), QStringList{l10n("MENU_CLIENT_DEBTS")});
    popup = hover(bar, icons[0]);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pos(), QPoint(100, 150));
    EXPECT_EQ(titlesOf(popup), (QStringList{l10n("MENU_CATALOG"), l10n("MENU_PRODUCT_IMPORT")}));
    const auto popups = window.findChildren<QWidget*>(QStringLiteral("menuPopup"));
    // Counts just the visible ones, as a closed pop-up may still be a child of the window for a
    // while.
    EXPECT_EQ(std::count_if(popups.begin(), popups.end(), [](QWidget* w) { return w->isVisible(); }), 1) << "one pop-up at a time";
    EXPECT_TRUE(chosen.empty()) << "resting the pointer chooses nothing";

    // A click on a line opens its page and closes the pop-up.
    QFrame* import = linesOf(popup).at(1);
    QTest::mouseMove(import, import->rect().center());
    QTest::mouseClick(import, Qt::LeftButton, {}, import->rect().center());
    EXPECT_EQ(chosen, std::vector<AppPagesEnum>{AppPagesEnum::productImport});
    // Read straight after the click with no wait, so the bar has to drop its pop-up while it
    // handles the click.
    EXPECT_EQ(bar->popup(), nullptr);

    // An entry without pages offers an empty pop-up; a click beside it closes it and opens nothing.
    popup = hover(bar, icons[1]);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(titlesOf(popup).isEmpty());
    // The point (800, 600) is outside both the bar and the pop-up.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(800, 600));
    EXPECT_EQ(bar->popup(), nullptr);

    // So does Escape.
    popup = hover(bar, icons[2]);
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(bar->popup(), nullptr);
    // Still the single choice made by the click on the import line: neither way of closing added
    // one.
    EXPECT_EQ(chosen.size(), 1u);
}

TEST(SideMenuPopup, theExpandedMenuOpensNothingUnderThePointer) {
    QWidget window;
    window.resize(1000, 700);
    SideNavigationBar::Params p;
    p.items = menus();
    p.expanded = true;
    auto* bar = new SideNavigationBar(p, &window);
    bar->setFixedHeight(700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QFrame* products = bar->findChildren<QFrame*>(QStringLiteral("menuTile")).at(0);
    QTest::mouseMove(&window, QPoint(800, 600));
    QTest::mouseMove(products, products->rect().center());
    // There is no event to wait for when nothing should happen, so a pop-up gets 50 ms in which it
    // could wrongly appear.
    QTest::qWait(50);
    EXPECT_EQ(bar->popup(), nullptr);
    QTest::mouseClick(products, Qt::LeftButton, {}, products->rect().center());
    EXPECT_TRUE(bar->subMenuOpen()) << "expanded, a click drills into the entry";
}
