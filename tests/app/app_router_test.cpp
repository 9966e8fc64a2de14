/*
 * Checks how the session state and the requested route decide which page is shown, and how
 * arguments reach that page. A scripted session changes state on demand, and the router is
 * expected to have moved by the time the change returns, so the checks follow without turning the
 * event loop. Most router tests run a whole MarvoApp and read the current page from its stacked
 * widget, while one drives a bare router over its own stack. Arguments travel inside a QVariant
 * and their equality decides whether a page is built again, so the last tests pin down comparison,
 * hashing and printing.
 */
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "app/marvo_app.h"
#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "core/services/localization/localization.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/run_sync.h"
#include "support/window_sizes.h"

using namespace marvo;

namespace {

// A session whose state the test sets, as the controller would at login and logout.
class ScriptedSession final : public SessionScopeController {
public:
    // Neither begin nor end touches the state, so a test's session moves only through set().
    QCoro::Task<> begin() override { co_return; }
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent) override { co_return SessionEndResult::ended; }
    void set(SessionState state) { setState(state); }
};

// Names the page on top of the first stacked widget found under the app. It returns an empty
// string when there is no stack or the stack has no current page, so a comparison fails instead of
// crashing.
QString shownPage(const MarvoApp& app) {
    auto* stack = app.findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// The rule is tested as a plain function of state and location, without a window. Of the routes
// listed, an inactive session keeps only the two sign-in pages, an active one is moved off those
// and off the signing-out page, and an ending one always lands on the signing-out page.
TEST(AppRouter, redirectFollowsTheSessionState) {
    struct Case {
        SessionState state;
        const char* location;
        const char* lands;
    };
    const Case cases[] = {
        {SessionState::inactive, "/authDomain", "/authDomain"},
        {SessionState::inactive, "/authPassword", "/authPassword"},
        {SessionState::inactive, "/dashboardPage", "/authDomain"},
        {SessionState::inactive, "/signingOut", "/authDomain"},
        {SessionState::active, "/authDomain", "/dashboardPage"},
        {SessionState::active, "/authPassword", "/dashboardPage"},
        {SessionState::active, "/signingOut", "/dashboardPage"},
        {SessionState::active, "/catalog", "/catalog"},
        {SessionState::ending, "/signingOut", "/signingOut"},
        {SessionState::ending, "/newSale", "/signingOut"},
        {SessionState::ending, "/authDomain", "/signingOut"},
    };
    for (const Case& c : cases) {
        // The state is printed as its enum number, which together with the location identifies the
        // failing row.
        EXPECT_EQ(AppRouter::redirectOf(c.state, c.location), c.lands) << int(c.state) << " " << c.location;
    }
}

TEST(AppRouter, theRootViewFollowsLoginAndLogoutWithRealPages) {
    // The language is set before the app is built, because the title of the first page is compared
    // with its English text.
    Localization::initialize("en");
    auto session = std::make_shared<ScriptedSession>();
    MarvoApp app(session);
    app.resize(800, 600);
    app.show();
    AppRouter& router = app.router();
    EXPECT_EQ(router.currentRoute(), "/authDomain");
    EXPECT_EQ(shownPage(app), "placeholder:/authDomain");
    EXPECT_EQ(app.findChild<QLabel*>("placeholderTitle")->text(), "Sign in");

    router.go("/dashboardPage");  // typed while nobody is signed in
    EXPECT_EQ(router.currentRoute(), "/authDomain");

    // Nothing calls go() here: the change of state alone has to move the router off the sign-in
    // page.
    session->set(SessionState::active);  // login
    EXPECT_EQ(router.currentRoute(), "/dashboardPage");
    EXPECT_EQ(shownPage(app), "placeholder:/dashboardPage");

    // An unknown route shows the error page and is not sent back to the dashboard.
    router.go("/noSuchPage");
    EXPECT_EQ(shownPage(app), "ErrorPage");
    // Deletions requested with deleteLater wait for an event loop, which this test does not run.
    // Sending them by hand lets the next check tell a page that was freed from one that was only
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(app.findChildren<QWidget*>("placeholder:/dashboardPage").isEmpty()) << "the page left behind was not freed";

    session->set(SessionState::ending);  // logout starts
    EXPECT_EQ(router.currentRoute(), "/signingOut");
    EXPECT_EQ(shownPage(app), "SigningOutPage");
    // While the logout runs, a request for another page must not lead away from the signing-out
    // page.
    router.go("/newSale");
    EXPECT_EQ(router.currentRoute(), "/signingOut");

    session->set(SessionState::inactive);  // logout done
    EXPECT_EQ(router.currentRoute(), "/authDomain");
    EXPECT_EQ(shownPage(app), "placeholder:/authDomain");
    // Pages left behind must also leave the stack. After the whole walk from sign-in through the
    // dashboard, the error page and the signing-out page, only the current one remains.
    EXPECT_EQ(app.findChild<QStackedWidget*>()->count(), 1);
}

// The application's own pages (a route's placeholder, the page of a route that does not exist)
// readable at both till window sizes in Russian and English.
TEST(AppRouter, theApplicationsOwnPagesAreReadable) {
    AppStyle::install(*qApp);
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        // Each round builds a new app after the language is set, so its pages are created with
        // texts in that language.
        Localization::initialize(QString::fromLatin1(language));
        auto session = std::make_shared<ScriptedSession>();
        MarvoApp app(session);
        EXPECT_EQ(shownPage(app), "placeholder:/authDomain");
        test::expectReadableAtBothSizes(app, QStringLiteral("app_placeholder_") + QString::fromLatin1(language));
        // The home button pressed below leads to the dashboard, which an inactive session would be
        // turned away from.
        session->set(SessionState::active);
        app.router().go("/noSuchPage");
        // A fatal check, because the search for the button below goes through the error page's
        // pointer.
        ASSERT_EQ(shownPage(app), "ErrorPage");
        test::expectReadableAtBothSizes(app, QStringLiteral("app_page_not_found_") + QString::fromLatin1(language));
        auto* home = app.findChild<QWidget*>("ErrorPage")->findChild<CustomButton*>();
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->params().text, l10n("ERROR_GO_HOME"));
        QTest::mouseClick(home, Qt::LeftButton);
        EXPECT_EQ(app.router().currentRoute(), "/dashboardPage") << "the page leads home";
    }
    // The loop ends in English, so the language is set to Russian for whatever runs next in the
    // same process.
    Localization::initialize(QStringLiteral("ru"));
}

// The session is active before the app exists, so the router has to read the state it finds at
// construction and cannot rely on hearing a change.
TEST(AppRouter, argumentsReachThePageAndAResumedSessionStartsOnTheDashboard) {
    auto session = std::make_shared<ScriptedSession>();
    session->set(SessionState::active);
    MarvoApp app(session);
    EXPECT_EQ(app.router().currentRoute(), "/dashboardPage");

    QVariant seen;
    // The builder notes the argument it was called with. The page has no parent here; the stack
    // takes ownership when the page is added to it.
    app.router().addRoute("/catalog", [&](const QVariant& argument) {
        seen = argument;
        auto* page = new QWidget;
        page->setObjectName("catalog");
        return page;
    });
    app.router().go("/catalog", QVariantList{"failed"});
    EXPECT_EQ(seen, QVariant(QVariantList{"failed"}));
    EXPECT_EQ(app.router().currentArgument(), QVariant(QVariantList{"failed"}));
    // The route is the same but the argument is gone, which counts as a change. If the page were
    // not built again, seen would still hold the earlier list.
    app.router().go("/catalog");
    EXPECT_FALSE(seen.isValid()) << "a catalogue without an argument has no filter";
}

}  // namespace

// The vector gains one entry for each build, so its size shows when the router reused a page: one
// after two equal requests, two after a changed field, three after the reload.
TEST(AppRouter, aPageIsBuiltAgainForANewTypedArgumentOrAReloadOnly) {
    auto session = std::make_shared<ScriptedSession>();
    session->set(SessionState::active);
    // The stack is declared before the router that works on it, so it is destroyed after it.
    QStackedWidget stack;
    AppRouter router(stack, session.get());
    std::vector<NewSalePageArgument> built;
    router.addRoute(QStringLiteral("/newSale"), [&](const QVariant& argument) -> QWidget* {
        built.push_back(argument.value<NewSalePageArgument>());
        return new QWidget;
    });
    const NewSalePageArgument plain{true, false, false, false};
    router.go(QStringLiteral("/newSale"), QVariant::fromValue(plain));
    // This is a separate QVariant holding an equal value, so the page stays only if the contents
    // are compared.
    router.go(QStringLiteral("/newSale"), QVariant::fromValue(plain));
    EXPECT_EQ(built.size(), 1u) << "the same page with an equal argument stays";
    NewSalePageArgument reloadUser = plain;
    reloadUser.getUserFromApi = true;
    router.go(QStringLiteral("/newSale"), QVariant::fromValue(reloadUser));
    ASSERT_EQ(built.size(), 2u);
    EXPECT_TRUE(built.back().getUserFromApi);
    // The argument equals the current one, so go() would keep the page; reload() builds it
    // regardless.
    router.reload(QStringLiteral("/newSale"), QVariant::fromValue(reloadUser));
    EXPECT_EQ(built.size(), 3u) << "a reload builds the page shown again";
}

TEST(AppRouter, theCatalogueRouteHandsItsDeliveryFilterToThePage) {
    auto session = std::make_shared<ScriptedSession>();
    session->set(SessionState::active);
    // The route is registered through the callback given to the app, and the page builder leaves
    // the argument it received in a property that the test can read.
    MarvoApp app(session, [](AppRouter& router) { router.addRoute(QStringLiteral("/catalog"), makeCatalogPlaceholderPage); });
    // Looks up the current page on each call, since a new argument replaces the widget. A property
    // that is missing or of another type would read as a default argument, so the page's name is
    // checked first.
    const auto shownArgument = [&app] {
        QWidget* page = app.findChild<QStackedWidget*>()->currentWidget();
        EXPECT_EQ(page->objectName(), QStringLiteral("placeholder:/catalog"));
        return page->property("catalogPageArgument").value<CatalogPageArgument>();
    };
    const CatalogPageArgument refused({CatalogSyncStatus::notSynced, CatalogSyncStatus::syncError});
    app.router().go(QStringLiteral("/catalog"), QVariant::fromValue(refused));
    EXPECT_EQ(shownArgument(), refused);
    app.router().go(QStringLiteral("/catalog"));
    EXPECT_TRUE(shownArgument().syncStatuses().empty()) << "no argument: no delivery filter";
    app.router().go(QStringLiteral("/catalog"), QVariant::fromValue(CatalogPageArgument({CatalogSyncStatus::synced})));
    EXPECT_EQ(shownArgument().syncStatuses(), std::vector<CatalogSyncStatus>{CatalogSyncStatus::synced});
}

// Two lists with the same statuses in another order are different arguments, so the router would
// build the page again for them.
TEST(RouteArguments, theCatalogueArgumentComparesItsListInOrder) {
    const CatalogPageArgument both({CatalogSyncStatus::notSynced, CatalogSyncStatus::syncError});
    const CatalogPageArgument swapped({CatalogSyncStatus::syncError, CatalogSyncStatus::notSynced});
    EXPECT_EQ(toString(both).toStdString(),
              "CatalogPageArgument(syncStatuses: [CatalogSyncStatus.notSynced, CatalogSyncStatus.syncError])");
    EXPECT_EQ(toString(CatalogPageArgument()).toStdString(), "CatalogPageArgument(syncStatuses: [])");
    EXPECT_NE(both, swapped);
    // Equal hashes would be legal for unequal values, but the test asks for more: the hash has to
    // depend on the order. A plain XOR of the elements would give both lists the same hash.
    EXPECT_NE(qHash(both), qHash(swapped));
    EXPECT_EQ(both, CatalogPageArgument(both.syncStatuses()));
    EXPECT_EQ(qHash(both), qHash(CatalogPageArgument(both.syncStatuses())));
    // The router sees only the QVariant, so equality has to work through the wrapper as well as on
    // the type itself.
    EXPECT_TRUE(QVariant::fromValue(both) == QVariant::fromValue(CatalogPageArgument(both.syncStatuses())));
    EXPECT_FALSE(QVariant::fromValue(both) == QVariant::fromValue(swapped));
}

TEST(RouteArguments, compareHashAndPrintByEveryField) {
    const NewSalePageArgument sale{true, false, true, false};
    EXPECT_EQ(toString(sale).toStdString(),
              "NewSalePageArgument(financeEnabled: true, shopHasWebKassa: false, getUserFromApi: true, isGrocerySale: false)");
    // Only one field differs from the copied argument, so a comparison or hash that left it out
    // would fail here.
    NewSalePageArgument grocery = sale;
    grocery.isGrocerySale = true;
    EXPECT_NE(sale, grocery);
    EXPECT_NE(qHash(sale), qHash(grocery));

    // Fields that were never set print as null, which keeps them apart from set ones in the text.
    AllSalesPageArgument sales;
    sales.userShopId = QStringLiteral("s-1");
    EXPECT_EQ(toString(sales).toStdString(), "AllSalesPageArgument(userShopId: s-1, tab: null, search: null, startDate: null, endDate: null)");
    AllSalesPageArgument searched = sales;
    searched.tab = 2;
    searched.search = QStringLiteral("A-17");
    // The time is given in UTC, so the printed offset is +00:00 whatever the time zone of the
    // machine.
    searched.startDate = QDateTime(QDate(2026, 1, 2), QTime(10, 0), QTimeZone::utc());
    EXPECT_EQ(toString(searched).toStdString(),
              "AllSalesPageArgument(userShopId: s-1, tab: 2, search: A-17, startDate: 2026-01-02T10:00:00.000+00:00, endDate: null)");
    EXPECT_NE(sales, searched);
    EXPECT_EQ(searched, AllSalesPageArgument(searched));
    EXPECT_EQ(qHash(searched), qHash(AllSalesPageArgument(searched)));
    // The tab is optional: zero is a real tab, so comparing the values with a default of zero
    // would wrongly make these two equal.
    AllSalesPageArgument noTab = sales;
    noTab.tab = 0;
    EXPECT_NE(sales, noTab) << "an absent tab and tab 0 are different arguments";
    EXPECT_TRUE(QVariant::fromValue(searched) == QVariant::fromValue(AllSalesPageArgument(searched)))
        << "the router compares arguments through QVariant";
    EXPECT_FALSE(QVariant::fromValue(sales) == QVariant::fromValue(searched));
}
