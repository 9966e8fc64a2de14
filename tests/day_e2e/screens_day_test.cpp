// The window as a cashier meets it on the till's smallest screen: every page of the menu opened at
// 1366x768 leaves the window that size, and the side menu tells what waits to be sent and why the
// session ended, with the back office down, back, and restarted.
#include <QUuid>

#include "cashier_day_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace screens_day_test {

class ScreensDay : public CashierDay {
protected:
    bool screensWanted() const override { return wantScreens; }
    bool wantScreens = false;

    // The sync indicator of the side menu, as shown now.
    ProgressBar* indicator() const {
        for (auto* bar : window->findChildren<ProgressBar*>())
            if (bar->isVisible()) return bar;
        return nullptr;
    }
    QString indicatorSays() const {
        ProgressBar* bar = indicator();
        return bar ? bar->unsentText() : QStringLiteral("(no indicator)");
    }

};

// Every page the administrator's menu opens, one after the other at 1366x768: none asks the
// window for more room than that, so none widens it and cuts the pages after it.
TEST_P(ScreensDay, everyPageOfTheMenuKeepsTheWindowAt1366x768) {
    asAdministrator = true;
    ASSERT_NO_FATAL_FAILURE(signIn());
    window->resize(smallWindow);
    settle(200);
    std::vector<AppPagesEnum> pages{AppPagesEnum::dashboardPage};
    for (const MenuItem& entry : buildMenus(main->controller().state().permissions))
        for (const SubMenuItem& sub : entry.subItems) pages.push_back(sub.page);
    ASSERT_GE(pages.size(), 10u) << "the administrator sees every page";
    for (const AppPagesEnum page : pages) {
        SCOPED_TRACE(routeOf(page).toStdString());
        main->changePage(page, false, true);
        ASSERT_TRUE(waitUntil([&] { return route() == routeOf(page) && main->currentPage() == page && main->child(); }, 15000))
            << route().toStdString();
        settle(600);
        EXPECT_EQ(window->size(), smallWindow) << "opening the page made the window " << window->width() << "x" << window->height();
        const QSize asked = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(asked.width(), smallWindow.width()) << "the page asks for " << asked.width() << " px: "
                                                      << main->child()->minimumSizeHint().width() << " of them its own";
        EXPECT_LE(asked.height(), smallWindow.height()) << "the page asks for " << asked.height() << " px of height";
        window->resize(smallWindow);  // the next page starts from the till's window again
        settle(100);
    }
}

// The back office goes down while two sales are made: the side menu says that they wait and that
// the server does not answer (never a green "100 %" alone). It comes back restarted, refusing the
// session: the login says why and that nothing was lost; after the sign-in the two sales arrive
// and the menu has nothing more to tell.
TEST_P(ScreensDay, theSideMenuTellsWhatWaitsAndTheLoginWhyTheSessionEnded) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    ASSERT_TRUE(waitUntil([&] { return indicator() && indicator()->unsentText().isEmpty(); }, 30000)) << indicatorSays().toStdString();

    stopBackOffice();
    const QString first = sellOneInCash(company.firstProduct(false, false));
    const QString second = sellOneInCash(company.firstProduct(false, false, 10));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty());
    const QString waiting = Localization::text(QStringLiteral("SYNC_PANEL_WAITING"), {{QStringLiteral("count"), QStringLiteral("2")}});
    ASSERT_TRUE(waitUntil([&] { return indicatorSays().contains(waiting) && !indicator()->online(); }, 30000))
        << indicatorSays().toStdString();
    EXPECT_TRUE(indicatorSays().contains(l10n("SYNC_PANEL_OFFLINE"))) << indicatorSays().toStdString();
    wantScreens = true;
    screenPrefix = QStringLiteral("unsent_");
    screen("sales_waiting");

    restartBackOfficeForgettingTheSession();
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain"); }, 30000)) << route().toStdString();
    AuthDomainPage* login = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (login = findIn<AuthDomainPage>(window.get())) != nullptr; }));
    ASSERT_NE(login->notice(), nullptr) << "the login says nothing of the ended session";
    EXPECT_EQ(login->notice()->text(), l10n("AUTH_SESSION_ENDED"));
    EXPECT_TRUE(login->notice()->isVisible());
    screen("session_ended");
    wantScreens = false;

    ASSERT_NO_FATAL_FAILURE(logInAgain());
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(first) >= 1 && company.orderDeliveries(second) >= 1; }, 30000))
        << seen(server).toStdString();
    EXPECT_TRUE(waitUntil([&] { return indicator() && indicator()->unsentText().isEmpty() && indicator()->online(); }, 30000))
        << indicatorSays().toStdString();
    ASSERT_NO_FATAL_FAILURE(logOut());
    // A session the cashier ended asks for no explanation.
    ASSERT_TRUE(waitUntil([&] { return findIn<AuthDomainPage>(window.get()) != nullptr; }, 30000));
    EXPECT_EQ(findIn<AuthDomainPage>(window.get())->notice(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensDay, ::testing::Values("ru", "en"), [](const auto& info) { return std::string(info.param); });

}  // namespace screens_day_test
