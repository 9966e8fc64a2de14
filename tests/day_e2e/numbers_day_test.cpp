// A cashier's day on a computer set ten hours behind the shop: a goods receipt opened before the
// shift, six sales numbered one after another (the third paid without a fiscal receipt), that
// sale's refund under the sale's own number and paid back without one, a seventh sale numbered
// after the sixth, and the shift report printed after a search that finds a single sale. One clock, the
// shop's, on the payment screen, the receipt and the goods receipt.
#include <QRegularExpression>

#include "cashier_day_fixture.h"
#include "features/payment/presentation/widgets/receipt.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QString kShopZoneNote = QStringLiteral("the demo shop keeps Tashkent time, UTC+5");

// A wall time as seconds on one scale, whatever zone it was read on.
qint64 wallSeconds(const QDateTime& wall) { return QDateTime(wall.date(), wall.time(), Qt::UTC).toSecsSinceEpoch(); }

class CashierDayNumbers : public CashierDay {
protected:
    QByteArray zoneBefore;
    bool screensWanted() const override { return false; }
    void SetUp() override {
        zoneBefore = qgetenv("TZ");
        qputenv("TZ", "America/New_York");  // the computer: ten hours behind the shop in winter, nine in summer
        CashierDay::SetUp();
    }
    void TearDown() override {
        CashierDay::TearDown();
        if (zoneBefore.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", zoneBefore);
    }

    // The shop's wall clock now, and how far a wall time read on screen or paper is from it.
    static qint64 offShopClock(const QDateTime& wall) {
        return std::abs(wallSeconds(wall) - QDateTime::currentDateTimeUtc().addSecs(5 * 3600).toSecsSinceEpoch());
    }

    struct Sold {
        QString id;
        QString number;
        QDateTime previewTime;  // the payment screen's receipt line of the date
        QDateTime printedTime;  // the printed receipt's line of the date
    };

    // One unit of `barcode` paid in cash, with the fiscal box as `fiscalise` says; the receipt read
    // back from the printer.
    void sellInCash(const QString& barcode, bool fiscalise, Sold& out) {
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        QApplication::setActiveWindow(window.get());
        sale->searchField()->setFocus();
        typeIntoFocus(barcode);
        pressEnterAtFocus();
        ASSERT_TRUE(waitUntil([&] { return !sale->controller().state().order.items.empty(); }, 10000)) << flashes(window.get()).toStdString();
        out.id = sale->controller().state().order.orderId.value_or(QString());
        out.number = sale->controller().state().order.orderNumber.value_or(QString());
        const double total = sale->controller().state().order.totalPrice->toDouble();
        click(sale->payButton());
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !payment->grid()->tiles().isEmpty() && payment->controller().state().hasCashboxEpos; }, 10000));
        if (payment->sendEpos() != fiscalise) click(payment->buttons()->eposBox());
        ASSERT_EQ(payment->sendEpos(), fiscalise);
        const QString dateLabel = QStringLiteral("Дата продажи: ");
        for (const QString& line : payment->receipt()->informationLines())
            if (line.startsWith(dateLabel))
                out.previewTime = QDateTime::fromString(line.mid(dateLabel.size()), QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
        click(paymentTile(payment, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return std::abs(payment->controller().state().payAmount - total) < 0.01; }, 5000));
        click(payment->buttons()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != out.id; }, 20000)) << flashes(window.get()).toStdString();
        const QString receipt = pdfFlatText(cups->waitForOutput(QStringLiteral("receipts")));
        static const QRegularExpression printed(QStringLiteral("Дата продажи: (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
        const auto found = printed.match(receipt);
        ASSERT_TRUE(found.hasMatch()) << receipt.toStdString();
        out.printedTime = QDateTime::fromString(found.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(receipt.contains(l10n("RECEIPT_TRANSACTION") + QStringLiteral(": ") + out.number)) << receipt.toStdString();
    }

    // The sale `sold` comes back whole and its money goes back in cash; answers the refund's
    // order and the number its receipt printed.
    void refund(const Sold& sold, QString& refundId, QString& refundNumber) {
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        QApplication::setActiveWindow(window.get());
        click(sale->findChild<QWidget*>(QStringLiteral("saleReturn")));
        return_exchange::ReturnExchangePage* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<return_exchange::ReturnExchangePage>(window.get());
            return list && list->controller().state().getOrdersStatus == Progress::success;
        }, 10000));
        OrderItemWidget* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = list->findChild<OrderItemWidget*>(QStringLiteral("return_row_") + sold.id)) != nullptr; }, 5000));
        return_exchange::ReturnOrderPage* order = nullptr;
        ASSERT_NO_FATAL_FAILURE(openReturnOrder(row, order));
        const auto& lines = *order->controller().state().order.orderDetail->orderItems;
        ASSERT_EQ(lines.size(), 1u);
        auto* line = order->findChild<QWidget*>(QStringLiteral("return_line_") + lines.front().id.value_or(QString()));
        ASSERT_NE(line, nullptr);
        auto* box = line->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ASSERT_TRUE(waitUntil([&] { return order->controller().state().itemSelection.size() == 1u; }, 5000));
        click(order->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().returnItems.size() == 1u; }, 10000)) << flashes(window.get()).toStdString();
        refundId = sale->controller().state().order.orderId.value_or(QString());
        refundNumber = sale->controller().state().order.orderNumber.value_or(QString());
        click(sale->payButton());
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return payment->controller().state().hasCashboxEpos; }, 10000));
        // The sale went without a fiscal receipt: so does its refund, and the box says so.
        EXPECT_FALSE(payment->sendEpos());
        EXPECT_TRUE(payment->buttons()->args().isSendEposLocked);
        EXPECT_EQ(payment->buttons()->eposReason()->text(), l10n("MAKE_PAYMENT_EPOS_SALE_NOT_FISCAL"));
        settle(150);
        expectReadableNow(smallWindow);
        click(paymentTile(payment, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return !payment->buttons()->payButton()->params().isDisabled; }, 5000));
        click(payment->buttons()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != refundId && sale->controller().state().returnItems.empty(); }, 20000))
            << flashes(window.get()).toStdString();
        const QString receipt = pdfFlatText(cups->waitForOutput(QStringLiteral("receipts")));
        EXPECT_TRUE(receipt.contains(l10n("RECEIPT_TRANSACTION") + QStringLiteral(": ") + refundNumber)) << receipt.toStdString();
    }

    // A goods receipt proposed and opened: its name and its header read the same clock.
    void openGoodsReceipt() {
        ASSERT_NO_FATAL_FAILURE(chooseInMenu("MENU_PRODUCTS", "MENU_PRODUCT_IMPORT"));
        ProductImportPage* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<ProductImportPage>(window.get());
            return list && !list->controller().state().isLoading && list->controller().state().access == ProductImportListAccess::allowed;
        }, 10000)) << route().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !list->createButton()->params().isDisabled; }, 5000));
        click(list->createButton());
        ProductImportInfoSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = findIn<ProductImportInfoSheet>(window.get())) != nullptr; }, 5000));
        waitForSheets();
        ASSERT_TRUE(waitUntil([&] { return !sheet->submitButton()->params().isDisabled; }, 5000));
        click(sheet->submitButton());
        product_import::ProductImportDraftPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            page = findIn<product_import::ProductImportDraftPage>(window.get());
            return page && !page->controller().state().isLoading;
        }, 10000)) << route().toStdString();
        const QString name = page->controller().state().document.name;
        static const QRegularExpression named(QStringLiteral("(\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
        const auto inName = named.match(name);
        ASSERT_TRUE(inName.hasMatch()) << name.toStdString();
        const QDateTime nameTime = QDateTime::fromString(inName.captured(1), QStringLiteral("yyyy.MM.dd HH:mm:ss"));
        auto* details = page->findChild<QLabel*>(QStringLiteral("productImportDraftDetails"));
        ASSERT_NE(details, nullptr);
        static const QRegularExpression headed(QStringLiteral("(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d)"));
        const auto inHeader = headed.match(details->text());
        ASSERT_TRUE(inHeader.hasMatch()) << details->text().toStdString();
        const QDateTime headerTime = QDateTime::fromString(inHeader.captured(1), QStringLiteral("dd.MM.yyyy HH:mm"));
        EXPECT_LT(std::abs(wallSeconds(nameTime) - wallSeconds(headerTime)), 120)
            << "name " << name.toStdString() << ", header " << details->text().toStdString();
        EXPECT_LT(offShopClock(nameTime), 300) << name.toStdString() << "; " << kShopZoneNote.toStdString();
        phase("goods receipt opened");
    }

    // The sales history searched for one sale, and the shift report printed from it.
    void printShiftReportAfterSearching(const QString& number, int sales, int returns) {
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        app()->router().go(routeOf(AppPagesEnum::allSales), QVariant::fromValue(AllSalesPageArgument{}));
        sales_history::AllSalesPage* history = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            history = findIn<sales_history::AllSalesPage>(window.get());
            return history && history->controller().state().getOrdersStatus == Progress::success;
        }, 20000));
        auto* edit = history->searchBar()->field()->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, number);
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = history->controller().state();
            return s.search == number && s.getOrdersStatus == Progress::success && s.getStatsStatus == Progress::success &&
                   s.maxOrdersCount == 1 && s.stats.report.count == 1;
        }, 20000)) << "the search shows one sale";
        click(history->printButton());
        sales_history::SalesReportDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = findIn<sales_history::SalesReportDialog>(window.get());
            return dialog && dialog->controller().state().pdf && dialog->controller().state().selectedPrinter;
        }, 20000));
        click(dialog->printButton());
        const QString text = pdfFlatText(cups->waitForOutput(QStringLiteral("receipts")));
        // The row's label and count; the sum follows.
        const auto row = [](const char* key, int n) {
            return l10n(key) + QLatin1Char(' ') +
                   Localization::text(QStringLiteral("REPORT_COUNT_FOR_SUM"), {{QStringLiteral("count"), QString::number(n)}, {QStringLiteral("sum"), QString()}});
        };
        EXPECT_TRUE(text.contains(row("REPORT_SALES_RECEIPTS", sales))) << text.toStdString();
        EXPECT_TRUE(text.contains(row("REPORT_RETURN_RECEIPTS", returns))) << text.toStdString();
        phase("shift report printed after a search");
    }
};

}  // namespace

TEST_P(CashierDayNumbers, salesFollowOneAnotherARefundCarriesItsSalesNumberAndTheShiftReportCountsTheShift) {
    company.grantCashier(QStringLiteral("catalog-operations"));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openGoodsReceipt());
    ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 10000));
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QString barcode = QString::fromStdString(company.firstProduct(false, false, 20)["barcode"].get<std::string>());
    const QString first = sale->controller().state().order.orderNumber.value_or(QString());
    ASSERT_FALSE(first.isEmpty());
    const QString prefix = first.left(first.size() - 10);
    const qint64 start = first.right(10).toLongLong();
    const auto numbered = [&](qint64 n) { return prefix + QString::number(start + n); };

    std::vector<Sold> sold(6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_NO_FATAL_FAILURE(sellInCash(barcode, i != 2, sold[std::size_t(i)]));
        EXPECT_EQ(sold[std::size_t(i)].number, numbered(i));
        // One clock: the payment screen and the paper show the shop's time, not the computer's.
        EXPECT_LT(std::abs(wallSeconds(sold[std::size_t(i)].previewTime) - wallSeconds(sold[std::size_t(i)].printedTime)), 120);
        EXPECT_LT(offShopClock(sold[std::size_t(i)].printedTime), 300) << kShopZoneNote.toStdString();
    }
    EXPECT_EQ(fiscalCalls(fiscal, "sale"), 5);
    // The next receipt is made once the paid one is handed over (after the shift gate's look).
    EXPECT_TRUE(waitUntil([&] { return sale->controller().state().order.orderNumber.has_value(); }, 10000));
    EXPECT_EQ(sale->controller().state().order.orderNumber, numbered(6)) << "the empty receipt after the sixth sale";
    phase("six sales");

    QString refundId;
    QString refundNumber;
    ASSERT_NO_FATAL_FAILURE(refund(sold[2], refundId, refundNumber));
    EXPECT_EQ(refundNumber, sold[2].number) << "the refund carries its sale's number";
    EXPECT_EQ(fiscalCalls(fiscal, "refund"), 0) << "its sale had no fiscal receipt";
    EXPECT_EQ(sale->controller().state().order.orderNumber, numbered(6)) << "the refund drew no number";
    phase("refund");

    // The sales history lists the refund beside its sale, under the sale's number, with the unit
    // it took back.
    int listed = 0;
    for (const QString& row : historyAsSeen()) {
        const QStringList cells = row.split(QStringLiteral(" | "));
        if (cells.size() < 5 || !cells[0].endsWith(refundNumber)) continue;
        ++listed;
        EXPECT_EQ(cells[4], QStringLiteral("1")) << row.toStdString();
    }
    EXPECT_EQ(listed, 2) << historyAsSeen().join(u'\n').toStdString();
    // The sale page went with its receipt still empty, once the event loop deleted it (the test
    // turns no loop of its own that would): the next page's receipt takes its number.
    const QString leftReceipt = sale->controller().state().order.orderId.value_or(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NO_FATAL_FAILURE(backToTheSalePage());
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderNumber == numbered(6); }, 10000))
        << sale->controller().state().order.orderNumber.value_or(QString()).toStdString();

    Sold seventh;
    ASSERT_NO_FATAL_FAILURE(sellInCash(barcode, true, seventh));
    EXPECT_EQ(seventh.number, numbered(6));

    // Every sale of the day stored under its own number, none skipped; the refund under its sale's.
    SqliteFile stored(MarvoSqliteDatabase::defaultDatabaseFile(), SqliteFile::Mode::readOnly);
    EXPECT_EQ(stored.scalar(QStringLiteral("SELECT count(*) FROM orders WHERE is_paid = 1")), SqlValue(qint64(8)));
    EXPECT_EQ(stored.scalar(QStringLiteral("SELECT count(DISTINCT order_number) FROM orders WHERE is_paid = 1")), SqlValue(qint64(7)));
    EXPECT_EQ(stored.scalar(QStringLiteral("SELECT order_number FROM orders WHERE id = ?"), {refundId}), SqlValue(refundNumber));
    EXPECT_EQ(stored.scalar(QStringLiteral("SELECT count(*) FROM orders WHERE id = ?"), {leftReceipt}), SqlValue(qint64(0)))
        << "the left receipt was given back";

    ASSERT_NO_FATAL_FAILURE(printShiftReportAfterSearching(sold[4].number, 7, 1));
    ASSERT_NO_FATAL_FAILURE(backToTheSalePage());
    ASSERT_NO_FATAL_FAILURE(closeShift());
    ASSERT_NO_FATAL_FAILURE(logOut());
    checkDatabase();
}

INSTANTIATE_TEST_SUITE_P(Russian, CashierDayNumbers, ::testing::Values("ru"),
                         [](const auto& info) { return std::string(info.param); });
