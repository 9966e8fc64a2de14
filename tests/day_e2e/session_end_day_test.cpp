// A day in which the back office forgets the session (it was restarted while the till was
// offline) and the cashier later logs out: the program ends the session without harm, signs in
// again as often as the day needs, and never gives two cheques of the day the same number.
#include "cashier_day_fixture.h"

#include <QSet>
#include <QUuid>

using namespace marvo;
using namespace marvo::test;

namespace session_end_day_test {

class SessionEndDay : public CashierDay {
protected:
    bool screensWanted() const override { return false; }

    QStringList numbers;  // of the day's cheques, in the order they were made

    // Whatever the first-load view says while it loads after a login again.
    QStringList firstLoadSaid;
    void logInAgainNoting() {
        ASSERT_NO_FATAL_FAILURE(logInAgain(&firstLoadSaid));
        phase("signed in again");
    }

    // The sale page, ready to sell: after a new sign-in the workstation joins the shift it had
    // joined before (still open on the back office) from the shift page.
    void toTheSalePage() {
        ASSERT_NO_FATAL_FAILURE(openShift());
        EXPECT_EQ(fiscalCalls(fiscal, "openZreport"), 1) << "the shift was opened again";
    }

    QString sellOneNumbered(const Json& product) {
        const QString id = sellOneInCash(product, &numbers);
        phase("sold");
        return id;
    }
};

// The till is offline when a sale is made; the back office comes back restarted and refuses the
// session (the queued sale and the refresh get 401) while the sale's delivery, the websocket's
// reconnect and an inbound pass are under way. The session ends (under the sanitizers: nothing
// freed is used), the next sign-in's first load never claims the internet is missing, the sale
// arrives once; a logout and a third sign-in later, every cheque of the day has its own number.
TEST_P(SessionEndDay, theBackOfficeForgettingTheSessionAndALogoutLeaveEveryChequeNumberOfTheDayItsOwn) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QString online = sellOneNumbered(company.firstProduct(false, false));
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(online) == 1; }, 30000)) << seen(server).toStdString();

    stopBackOffice();
    const QString offline = sellOneNumbered(company.firstProduct(false, false, 10));
    restartBackOfficeForgettingTheSession();
    ASSERT_NO_FATAL_FAILURE(logInAgainNoting());
    EXPECT_FALSE(firstLoadSaid.join(u'\n').contains(l10n("NO_INTERNET_CONNECTION"))) << firstLoadSaid.join(u'\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(offline) >= 1; }, 30000)) << seen(server).toStdString();

    ASSERT_NO_FATAL_FAILURE(toTheSalePage());
    const QString afterTheEnd = sellOneNumbered(company.firstProduct(false, false, 20));
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(afterTheEnd) == 1; }, 30000)) << seen(server).toStdString();
    ASSERT_NO_FATAL_FAILURE(logOut());

    firstLoadSaid.clear();
    ASSERT_NO_FATAL_FAILURE(logInAgainNoting());
    EXPECT_FALSE(firstLoadSaid.join(u'\n').contains(l10n("NO_INTERNET_CONNECTION"))) << firstLoadSaid.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(toTheSalePage());
    const QString afterTheLogout = sellOneNumbered(company.firstProduct(false, false, 30));
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(afterTheLogout) == 1; }, 30000)) << seen(server).toStdString();
    settle(500);

    EXPECT_EQ(company.orderDeliveries(offline), 1);
    ASSERT_EQ(numbers.size(), 4);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size()) << numbers.join(u' ').toStdString();
    QStringList received;
    for (const Json& order : company.acceptedOrders()) received << QString::fromStdString(order.value("order_number", std::string()));
    EXPECT_EQ(received.size(), 4) << received.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(received.begin(), received.end()).size(), received.size()) << received.join(u' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(logOut());
    checkDatabase();
}

INSTANTIATE_TEST_SUITE_P(Russian, SessionEndDay, ::testing::Values("ru"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace session_end_day_test
