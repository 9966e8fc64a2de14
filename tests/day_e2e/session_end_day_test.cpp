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

    // The back office comes back from a restart: it no longer knows the session's tokens, so the
    // till's requests and its refresh are refused.
    void restartBackOfficeForgettingTheSession() {
        server.accessToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        server.refreshToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        startBackOffice();
    }

    // The login again, from the login page the end of the session left; the first load follows.
    // Whatever the first-load view says while it loads is kept in `firstLoadSaid`.
    QStringList firstLoadSaid;
    void logInAgain() {
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain"); }, 30000)) << route().toStdString();
        AuthDomainPage* domain = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (domain = findIn<AuthDomainPage>(window.get())) != nullptr; }));
        QApplication::setActiveWindow(window.get());
        domain->companyField()->lineEdit()->setFocus();
        domain->companyField()->lineEdit()->selectAll();
        typeIntoFocus(QStringLiteral("dev:demo"));
        pressEnterAtFocus();
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authPassword"); }, 10000)) << flashes(window.get()).toStdString();
        AuthPasswordPage* password = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (password = findIn<AuthPasswordPage>(window.get())) != nullptr; }));
        password->phoneField()->setNumber(QStringLiteral("900000001"));
        password->passwordField()->lineEdit()->setFocus();
        typeIntoFocus(QString::fromLatin1(demo::defaultCashierPassword));
        QTest::mouseClick(password->signInButton(), Qt::LeftButton);
        auto session = ServiceLocator::instance().get<SessionScopeController>();
        ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000)) << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000)) << route().toStdString();
        FirstLoadGate* gate = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (gate = findIn<FirstLoadGate>(window.get())) != nullptr; }, 10000));
        FirstLoadView* done = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const QString said = firstLoadText(window.get());
            if (!said.isEmpty() && (firstLoadSaid.isEmpty() || firstLoadSaid.last() != said)) firstLoadSaid << said;
            return (done = firstLoadDone(window.get())) != nullptr;
        }, 60000)) << firstLoadText(window.get()).toStdString();
        QTest::mouseClick(done->startWorkButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }, 10000));
        phase("signed in again");
    }

    // The sale page, ready to sell: after a new sign-in the workstation joins the shift it had
    // joined before (still open on the back office) from the shift page.
    void toTheSalePage() {
        ASSERT_NO_FATAL_FAILURE(openShift());
        EXPECT_EQ(fiscalCalls(fiscal, "openZreport"), 1) << "the shift was opened again";
    }

    // One product scanned and paid in cash; its cheque's number is kept. Answers the order's id.
    QString sellOneInCash(const Json& product) {
        QString orderId;
        [&] {
            QApplication::setActiveWindow(window.get());
            sale->searchField()->setFocus();
            typeIntoFocus(QString::fromStdString(product["barcode"].get<std::string>()));
            pressEnterAtFocus();
            ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(idOf(product)) == 1.0; }, 10000))
                << product["name"] << " " << flashes(window.get()).toStdString();
            const SaleState before = sale->controller().state();
            orderId = before.order.orderId.value_or(QString());
            numbers << before.order.orderNumber.value_or(QString());
            click(sale->payButton());
            MakePaymentPage* payment = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr; }, 10000));
            ASSERT_TRUE(waitUntil([&] { return !payment->grid()->tiles().isEmpty(); }, 10000));
            click(paymentTile(payment, QStringLiteral("Наличные")));
            ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount > 0; }, 5000));
            click(payment->buttons()->payButton());
            answerPrintQuestion();
            ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000))
                << flashes(window.get()).toStdString();
        }();
        phase("sold");
        return orderId;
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
    const QString online = sellOneInCash(company.firstProduct(false, false));
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(online) == 1; }, 30000)) << seen(server).toStdString();

    stopBackOffice();
    const QString offline = sellOneInCash(company.firstProduct(false, false, 10));
    restartBackOfficeForgettingTheSession();
    ASSERT_NO_FATAL_FAILURE(logInAgain());
    EXPECT_FALSE(firstLoadSaid.join(u'\n').contains(l10n("NO_INTERNET_CONNECTION"))) << firstLoadSaid.join(u'\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(offline) >= 1; }, 30000)) << seen(server).toStdString();

    ASSERT_NO_FATAL_FAILURE(toTheSalePage());
    const QString afterTheEnd = sellOneInCash(company.firstProduct(false, false, 20));
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(afterTheEnd) == 1; }, 30000)) << seen(server).toStdString();
    ASSERT_NO_FATAL_FAILURE(logOut());

    firstLoadSaid.clear();
    ASSERT_NO_FATAL_FAILURE(logInAgain());
    EXPECT_FALSE(firstLoadSaid.join(u'\n').contains(l10n("NO_INTERNET_CONNECTION"))) << firstLoadSaid.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(toTheSalePage());
    const QString afterTheLogout = sellOneInCash(company.firstProduct(false, false, 30));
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
