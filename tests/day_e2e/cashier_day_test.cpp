// A cashier's day, end to end: the program composed exactly as it starts (start-up, root and
// session composition) against the demo back office on loopback, with a real SQLite file, driven
// through its real widgets. Screens are written under $MARVO_SCREENS_DIR/day when that is set:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_day_e2e
#include <QRegularExpression>

#include "cashier_day_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The same day without the back office from the first sale until before logout.
class CashierDayOffline : public CashierDay {
protected:
    bool screensWanted() const override { return false; }

    // The server clock's offset the till measured at sign-in, in whole seconds (0 unless the
    // answer took a second to arrive, as it may on a loaded machine).
    static qint64 serverClockOffset() {
        return ServiceLocator::instance().get<LocalStorage>()->serverUtcTimeDifference().value_or(0);
    }

    // The history rows with each sale's time moved by the server clock's offset: a sale keeps the
    // till's wall time, and sends a UTC time moved by that offset, which the back office serves
    // back.
    static QStringList movedBy(QStringList rows, qint64 seconds) {
        static const QRegularExpression stamp(QStringLiteral(" \\| (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\| "));
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        for (QString& row : rows) {
            const auto found = stamp.match(row);
            if (!found.hasMatch()) continue;
            QDateTime at = QDateTime::fromString(found.captured(1), format);
            at.setTimeSpec(Qt::UTC);
            row.replace(found.capturedStart(1), found.capturedLength(1), at.addSecs(seconds).toString(format));
        }
        return rows;
    }
};

// A day that sells a card made at the till.
class CashierDayNewCard : public CashierDay {
protected:
    bool screensWanted() const override { return false; }
};

// A day that leaves the sale for the sales history with a notice still up, and sells without a
// printer. Its pictures are the print notices' alone, "notices_…".
class CashierDayNotices : public CashierDay {
protected:
    bool pictures = false;
    bool screensWanted() const override { return pictures; }

    // One scanned product paid in cash on the payment screen.
    void sellOneInCash(const QString& barcode) {
        QApplication::setActiveWindow(window.get());
        sale->searchField()->setFocus();
        typeIntoFocus(barcode);
        pressEnterAtFocus();
        ASSERT_TRUE(waitUntil([&] { return !sale->controller().state().order.items.empty(); }, 10000)) << flashes(window.get()).toStdString();
        const QString orderId = sale->controller().state().order.orderId.value_or(QString());
        const double total = sale->controller().state().order.totalPrice->toDouble();
        click(sale->payButton());
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !payment->grid()->tiles().isEmpty(); }, 10000));
        click(paymentTile(payment, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return std::abs(payment->controller().state().payAmount - total) < 0.01; }, 5000));
        click(payment->buttons()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000)) << flashes(window.get()).toStdString();
    }

    // The notice of the failed print over the sale page, once it says `key`.
    AppFlashBar* printNotice(const char* key) {
        AppFlashBar* found = nullptr;
        waitUntil([&] {
            for (auto* bar : window->findChildren<AppFlashBar*>())
                if (bar->isVisible() && bar->message() == l10n(key)) found = bar;
            return found != nullptr;
        }, 20000);
        return found;
    }
};

// The administrator's day: goods received at the till before the shift. Its pictures are the
// receipt's alone, "receipt_01_…" on.
class CashierDayGoodsReceipt : public CashierDay {
protected:
    bool pictures = false;
    bool screensWanted() const override { return pictures; }
};

// The grocery till's day: favourites, a scale label and two cheques on the quick sale. Its
// pictures are the quick sale's alone, numbered after the other days'.
class CashierDayQuickSale : public CashierDay {
protected:
    bool pictures = false;
    bool screensWanted() const override { return pictures; }
};

}  // namespace

TEST_P(CashierDayGoodsReceipt, tenScannedUnitsRaiseTheStockTheSaleFindsAndReachTheBackOfficeOnce) {
    asAdministrator = true;
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The product the README's demo day receives.
    const Json& product = company.productByBarcode(QStringLiteral("4782000000049"));
    pictures = true;
    screenPrefix = QStringLiteral("receipt_");
    ASSERT_NO_FATAL_FAILURE(receiveGoods(product, 10));
    ASSERT_NO_FATAL_FAILURE(checkReceiptOnTheBackOffice(product, 10));
    pictures = false;
    ASSERT_NO_FATAL_FAILURE(openShift());
    pictures = true;
    ASSERT_NO_FATAL_FAILURE(findReceivedOnTheSalePage(product, 10));
    pictures = false;
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(logOut());
    checkDatabase();
}

// A notice raised on the sale page (from the page itself or from the payment's sheet over it) goes
// when the cashier moves to another page: it never stands over the sales history.
TEST_P(CashierDayNotices, aNoticeOfTheSalePageGoesWhenTheCashierMovesToTheSalesHistory) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    auto* overSale = new QWidget(window.get());  // a card over the window, as a sheet is
    overSale->show();
    AppFlashBar::show(sale->searchField(), l10n("MAKE_PAYMENT_SALE_SUCCESS"), FlashBarType::success);
    AppFlashBar::show(overSale, l10n("MAKE_PAYMENT_SUCCESS"), FlashBarType::success);
    const auto shown = [&] {
        QStringList out;
        for (auto* bar : window->findChildren<AppFlashBar*>())
            if (bar->isVisible()) out << bar->message();
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return shown().size() >= 2; }));
    delete overSale;
    // The frame around a route's page, with the side menu (each route has its own).
    const auto shellOf = [](QWidget* page) {
        MainPage* shell = nullptr;
        for (QWidget* at = page; at && !shell; at = at->parentWidget()) shell = dynamic_cast<MainPage*>(at);
        return shell;
    };
    ASSERT_NE(shellOf(sale), nullptr);
    shellOf(sale)->sideBar()->openEntry(0);
    shellOf(sale)->sideBar()->choose(AppPagesEnum::allSales);
    sales_history::AllSalesPage* history = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (history = findIn<sales_history::AllSalesPage>(window.get())) != nullptr && history->isVisible(); },
                          10000))
        << route().toStdString();
    settle(100);
    EXPECT_TRUE(shown().isEmpty()) << "still over the sales history: " << shown().join(u'|').toStdString();
    ASSERT_NE(shellOf(history), nullptr);
    shellOf(history)->sideBar()->openEntry(0);
    shellOf(history)->sideBar()->choose(AppPagesEnum::newSale);
    ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr && sale->isVisible(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 20000));

    // Without a printer the sale is kept and its notice says why: no printer added, then no print
    // service to ask (CUPS_SERVER names a socket nobody listens on); each leads to the printer
    // settings.
    const QByteArray printService = qgetenv("CUPS_SERVER");
    cups->removeQueue(QStringLiteral("receipts"));
    ASSERT_NO_FATAL_FAILURE(sellOneInCash(QStringLiteral("4782000000025")));
    AppFlashBar* notice = printNotice("PRINT_FAILED_NO_PRINTER");
    ASSERT_NE(notice, nullptr) << "the notices shown: " << flashes(window.get()).toStdString();
    ASSERT_NE(notice->actionButton(), nullptr);
    EXPECT_EQ(notice->actionButton()->params().text, l10n("PRINT_FAILED_OPEN_SETTINGS"));
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    ASSERT_NO_FATAL_FAILURE(sellOneInCash(QStringLiteral("4782000000049")));
    notice = printNotice("PRINT_FAILED_NO_PRINT_SERVICE");
    qputenv("CUPS_SERVER", printService);
    ASSERT_NE(notice, nullptr) << "the notices shown: " << flashes(window.get()).toStdString();
    pictures = true;
    screenPrefix = QStringLiteral("notices_");
    screen("print_failed_no_print_service");
    pictures = false;
    ASSERT_NE(notice->actionButton(), nullptr);
    click(notice->actionButton());
    QWidget* equipment = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        equipment = window->findChild<QWidget*>(QStringLiteral("equipmentSettingsPage"));
        return equipment && equipment->isVisible();
    }, 10000)) << route().toStdString();
    EXPECT_EQ(route(), QStringLiteral("/equipmentSettings"));
    cups->addQueue(QStringLiteral("receipts"), QStringLiteral("Receipt printer"), true);
    ASSERT_NE(shellOf(equipment), nullptr);
    shellOf(equipment)->sideBar()->openEntry(0);
    shellOf(equipment)->sideBar()->choose(AppPagesEnum::newSale);
    ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr && sale->isVisible(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 20000));
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(logOut());
}

TEST_P(CashierDayNewCard, aScannedCodeTheCatalogueLacksBecomesACardThatIsSoldAndHeldOnce) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    ASSERT_NO_FATAL_FAILURE(sellRegistryOnlyCode());
    int held = 0;
    for (const auto& product : company.createdProducts())
        if (product.value("barcode", std::string()) == demo::DemoCompany::registryOnlyBarcode().toStdString()) ++held;
    EXPECT_EQ(held, 1) << "one card on the back office";
    const Json& created = company.createdProducts().back();
    EXPECT_EQ(created.value("name", std::string()), demo::DemoCompany::registryOnlyName().toStdString());
    EXPECT_EQ(created["product_custom_fields"].size(), 2u) << "the registry's class and package codes: " << created.dump(1);
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(newCardOrderId) >= 1; }, 30000)) << seen(server).toStdString();
    const Json sold = company.acceptedOrder(newCardOrderId);
    ASSERT_EQ(sold["order_items"].size(), 1u) << sold.dump(1);
    EXPECT_EQ(sold["order_items"][0].value("product_id", std::string()), newCardId.toStdString());
    EXPECT_NEAR(number(sold, "total_price"), 15875, 0.01) << "sold at the price the card showed: " << sold.dump(1);
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(logOut());
    checkDatabase();
}

TEST_P(CashierDay, sellsReturnsClosesTheShiftAndLogsOut) {
    // This day's cashier also looks at the catalogue and its figures.
    company.grantCashier(QStringLiteral("catalog-operations"));
    company.grantCashier(QStringLiteral("catalog-statistics"));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    ASSERT_NO_FATAL_FAILURE(sellFirst());
    ASSERT_NO_FATAL_FAILURE(checkFirstSaleOnTheBackOffice());
    settle(500);
    EXPECT_EQ(company.orderDeliveries(firstOrderId), 1);
    phase("order delivered");
    ASSERT_NO_FATAL_FAILURE(readSoldStockInTheCatalogue());
    ASSERT_NO_FATAL_FAILURE(postponeRestoreAndPay());
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(postponedId) >= 1; }, 30000)) << seen(server).toStdString();
    ASSERT_NO_FATAL_FAILURE(returnOneLine());
    ASSERT_NO_FATAL_FAILURE(checkReturnOnTheBackOffice());
    settle(300);
    EXPECT_EQ(company.orderDeliveries(returnId), 1);
    ASSERT_NO_FATAL_FAILURE(repayDebtInCash());
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(printShiftReport());
    ASSERT_NO_FATAL_FAILURE(reprintFirstSale());
    ASSERT_NO_FATAL_FAILURE(logOut());
    checkDatabase();
}

// The evening: the shift is closed from the quick sale with a sale and two returns still open (an
// exchange this fiscal till refuses), the next shift sells, and the cashier logs out with a cheque
// open, warned first.
TEST_P(CashierDayQuickSale, sellsFavouritesAndAScaleLabelInTwoChequesAndPrintsBothReceipts) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    pictures = true;
    screenNumber = 39;
    ASSERT_NO_FATAL_FAILURE(sellOnTheQuickSale());
    ASSERT_NO_FATAL_FAILURE(leaveASaleAndTwoReturnsOpen());
    ASSERT_NO_FATAL_FAILURE(closeShiftFromTheQuickSale());
    pictures = false;
    ASSERT_NO_FATAL_FAILURE(sellInTheNextShift());
    const auto item = [](const char* kind, int count) {
        return Localization::text(QStringLiteral("SYNC_UNSENT_ITEM"),
                                  {{QStringLiteral("kind"), l10n(kind)}, {QStringLiteral("count"), QString::number(count)}});
    };
    // The two returns and the cheque just opened; the evening's sale among the drafts.
    const QString unfinished = Localization::text(
        QStringLiteral("LOGOUT_OPEN_SALES_LIST"),
        {{QStringLiteral("list"), item("LOGOUT_KIND_OPEN_CHEQUES", 3) + QStringLiteral(", ") + item("LOGOUT_KIND_DRAFTS", 1)}});
    ASSERT_NO_FATAL_FAILURE(logOutPastTheOpenSalesWarning(unfinished));
    checkDatabase();
}

// The offline day, with the login expiring once the orders are delivered: the session ends, its
// delivered orders are wiped with it, and a new sign-in rebuilds the same sales history and shift
// report from the back office.
TEST_P(CashierDayOffline, everyOrderArrivesOnceInOrderWhenTheBackOfficeIsBack) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const qint64 offset = serverClockOffset();
    stopBackOffice();
    ASSERT_NO_FATAL_FAILURE(sellFirst());
    ASSERT_NO_FATAL_FAILURE(postponeRestoreAndPay());
    ASSERT_NO_FATAL_FAILURE(returnOneLine());
    EXPECT_TRUE(company.acceptedOrders().empty()) << acceptedIds(company).join(u',').toStdString();
    startBackOffice();
    phase("back office back");
    ASSERT_NO_FATAL_FAILURE(checkFirstSaleOnTheBackOffice());
    ASSERT_NO_FATAL_FAILURE(checkReturnOnTheBackOffice());
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(postponedId) >= 1; }, 30000));
    settle(500);
    EXPECT_EQ(acceptedIds(company), (QStringList{firstOrderId, postponedId, returnId}));
    EXPECT_EQ(company.orderDeliveries(firstOrderId), 1);
    EXPECT_EQ(company.orderDeliveries(returnId), 1);
    phase("orders delivered");
    const QStringList before = historyAsSeen();
    ASSERT_NO_FATAL_FAILURE(endTheSessionByExpiryAndSignInAgain());
    EXPECT_EQ(historyAsSeen().join(u'\n').toStdString(), movedBy(before, offset).join(u'\n').toStdString())
        << "server clock offset " << offset << " s";
    ASSERT_NO_FATAL_FAILURE(backToTheSalePage());
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(printShiftReport());
    ASSERT_NO_FATAL_FAILURE(logOut());
    checkDatabase();
    EXPECT_EQ(acceptedIds(company), (QStringList{firstOrderId, postponedId, returnId})) << "each order once";
}

INSTANTIATE_TEST_SUITE_P(Languages, CashierDay, ::testing::Values("ru", "en"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Languages, CashierDayGoodsReceipt, ::testing::Values("ru", "en"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Russian, CashierDayNewCard, ::testing::Values("ru"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Russian, CashierDayNotices, ::testing::Values("ru"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Russian, CashierDayQuickSale, ::testing::Values("ru"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Russian, CashierDayOffline, ::testing::Values("ru"),
                         [](const auto& info) { return std::string(info.param); });
