// The shift report dialog against the test's own CUPS scheduler: it opens on the stored printer
// and width, takes the widths a printer reports, sends one job however often Print is pressed,
// and the queue's PDF, read back by pdftotext, holds the shift's sales, returns and payments; on a
// 58 mm roll no word of it is broken or runs past the edge.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

#include "../printing/cups_queue_fixture.h"
#include "../shifts_returns/screen_support.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/services/method_channel/method_channel.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/public/app_files.h"
#include "features/sales_history/presentation/sales_report_dialog.h"
#include "sales_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

// The system print service, counting the jobs it is handed.
struct CountingPrints final : SystemPrintService {
    // Calls are passed on to the real service, so a counted job also reaches the test's scheduler
    // and its PDF can be read back.
    CupsPrintService cups;
    int jobs = 0;
    QCoro::Task<std::vector<Printer>> listPrinters() override { return cups.listPrinters(); }
    QCoro::Task<bool> printPdf(Printer printer, QString jobName, QSizeF pageSizePt, QByteArray pdf) override {
        // Counted before the job is handed on, so an attempt that CUPS refuses counts as well.
        ++jobs;
        return cups.printPdf(std::move(printer), std::move(jobName), pageSizePt, std::move(pdf));
    }
};

// One paper entry in the form the channel handler replies with. Only the width varies between
// printers; the height is the same long roll for each of them.
QVariantMap roll(double widthMm) {
    return {{QStringLiteral("name"), QStringLiteral("Roll")}, {QStringLiteral("widthMm"), widthMm}, {QStringLiteral("heightMm"), 3000.0}};
}

// The day's two sales (one paid by card and cash) and one return, over a real database file.
struct ReportRig {
    // Members are built in the order they are declared, and the later ones are made from the
    // earlier: source from data, files from source and logos, capabilities from channel. Keep that
    // order when adding a member.
    SalesRig data;
    LocalReceiptDataSource source{data.orders, data.f.t.db->dao<ShopDao>(), data.f.t.db->dao<ChequeDao>(),
                                  data.f.t.db->dao<UserDao>(), *data.f.kv};
    ReceiptLogoLoader logos;
    AppFiles files{source, logos};
    CountingPrints prints;
    MethodChannel channel{QStringLiteral("marvo/printer_capabilities")};
    PrinterCapabilitiesService capabilities{channel};
    SalesStatsEntity stats;

    ReportRig() {
        // Set before any order is stored or the day is queried, so that the sale times and the
        // range are handled in one time zone.
        qputenv("TZ", "Asia/Tashkent");
        data.store(paidWith(soldOrder(QStringLiteral("S1"), QStringLiteral("AB-1"), QStringLiteral("2026-02-16 10:00:00")),
                            QStringLiteral("CASH"), QStringLiteral("Cash"), 30));
        auto split = soldOrder(QStringLiteral("S2"), QStringLiteral("AB-2"), QStringLiteral("2026-02-16 12:00:00"));
        // 20 by card here and 10 in cash on the next line make up the sale's total of 30.
        split = paidWith(split, QStringLiteral("CARD"), QStringLiteral("Card"), 20);
        data.store(paidWith(split, QStringLiteral("CASH"), QStringLiteral("Cash"), 10));
        auto back = soldOrder(QStringLiteral("R1"), QStringLiteral("AB-3"), QStringLiteral("2026-02-16 15:00:00"));
        back.orderType = QStringLiteral("RETURN");
        back.orderDetail->totalPrice = 10.0;
        back.orderDetail->orderItems->front().returnedMeasurementValue = 1.0;
        data.store(paidWith(back, QStringLiteral("CASH"), QStringLiteral("Cash"), 10));
        SalesQuery day;
        // Start and end on the same date cover that whole day, so the sales at 10:00 and 12:00 and
        // the return at 15:00 are all in.
        day.startDate = day.endDate = QStringLiteral("2026-02-16");
        // Taken once, after the three orders are stored. An order added to the rig later would not
        // appear in the report.
        stats = runSync(data.repository.getOrdersStats(day));
        // The driver of "counter" reports a 58 mm roll; that of "office" a 76 mm one.
        channel.setMethodCallHandler([](const MethodCall& call) {
            // Any printer other than "office" gets 58 mm, so a test may add a queue under another
            // name and still receive an answer.
            const QString url = call.arguments.toMap().value(QStringLiteral("printerUrl")).toString();
            return MethodReply::success(QVariantList{roll(url == QStringLiteral("office") ? 76 : 58)});
        });
    }
    // Runs before the members are destroyed, so the time zone is already cleared while the
    // database and the services go down.
    ~ReportRig() { qunsetenv("TZ"); }
    // Each call makes a new cubit that works on the rig's own services; this is how the rig's job
    // counter and storage show what the cubit did. The rig must outlive it, so tests declare the
    // rig first. The shift runs from 00:00 to 23:00 of one day, which is why the paper shows the
    // same date twice.
    std::shared_ptr<SalesReportCubit> cubit() {
        return std::make_shared<SalesReportCubit>(files, prints, &capabilities, *data.f.storage,
                                                  QDateTime(QDate(2026, 2, 16), QTime(0, 0)),
                                                  QDateTime(QDate(2026, 2, 16), QTime(23, 0)), stats.report);
    }
};

// Adds nothing of its own. It gives these tests their suite name, while the scheduler they use as
// server comes from the base fixture.
class SalesReport : public CupsQueueTest {};

// The words pdftotext finds on the first page with their right edges, and the page's width.
struct PdfWords {
    qreal pageWidth = 0;
    std::vector<std::pair<QString, qreal>> words;
};

// Only the first page is read. A PDF without pages gives a width of 0 and no words, so a caller
// has to check that there are words before judging them.
PdfWords pdfWords(const QByteArray& pdf) {
    const std::vector<PdfPage> pages = pdfPageWords(pdf);
    PdfWords result;
    if (pages.empty()) return result;
    result.pageWidth = pages.front().width;
    for (const PdfWord& word : pages.front().words) result.words.emplace_back(word.text, word.xMax);
    return result;
}

}  // namespace

TEST_F(SalesReport, storedPrinterWidthRefreshOneJobAndTheShiftOnPaper) {
    // "office" is the system default and "counter" is the one stored below, so the dialog's choice
    // shows which of the two it follows.
    server->addQueue(QStringLiteral("office"), QStringLiteral("Office printer"), /*isDefault=*/true);
    server->addQueue(QStringLiteral("counter"), QStringLiteral("Counter XP-58"));
    ReportRig rig;
    // Has to be stored before the dialog opens, since the printer is picked while the dialog
    // loads.
    runSync(rig.data.f.storage->setPrinter(QStringLiteral("counter")));
    auto cubit = rig.cubit();
    SalesReportDialog dialog(cubit);
    dialog.show();
    // No load() is called here, because the dialog starts it. Waiting for the printer as well as
    // the PDF matters, as the next line dereferences it.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().pdf.has_value() && cubit->state().selectedPrinter.has_value(); }));
    EXPECT_EQ(cubit->state().selectedPrinter->url, QStringLiteral("counter")) << "the stored printer, not the default";
    // Waited for separately, because a selected printer does not yet mean that its driver has
    // answered with a width.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().selectedSize == 58; })) << "no width stored: the driver's";

    runSync(cubit->selectPrinter(QStringLiteral("office")));
    EXPECT_EQ(rig.data.f.storage->printer(), QStringLiteral("office"));
    // The 76 mm that "office" reports is added after the three usual widths. As no width has been
    // stored so far, the selection follows the driver to 76.
    EXPECT_EQ(cubit->state().sizes, (std::vector<int>{80, 72, 58, 76}));
    EXPECT_EQ(cubit->state().selectedSize, 76);
    // From here on a width is stored, and it is one the driver did not report. The page size
    // checked at the end shows that this choice, and not the driver's 76, reached the paper.
    runSync(cubit->selectSize(80));
    EXPECT_TRUE(rig.data.f.storage->hasPaperSize());
    EXPECT_EQ(rig.data.f.storage->paperSize(), 80);

    // Two presses while the job is made: one job.
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton, {}, dialog.printButton()->rect().center());
    // The second click is sent straight after the first, with no waiting in between, so it arrives
    // while the first job is still under way.
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton, {}, dialog.printButton()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return cubit->state().printed; }, 20000));
    // Read only after the state says printed, when a second job would already have been handed
    // over and counted.
    EXPECT_EQ(rig.prints.jobs, 1);
    const QByteArray pdf = server->waitForOutput(QStringLiteral("office"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString text = pdfFlatText(pdf);
    // S1 and S2 at 30 each. The return is not taken off this sum; it has its own line, checked
    // next.
    EXPECT_TRUE(text.contains(QStringLiteral("Sales receipts 2 for 60"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Return receipts 1 for 10"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Cash 30"))) << "30 + 10 taken, 10 given back: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Card 20"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("16.02.2026 - 16.02.2026"))) << text.toStdString();
    // The page is narrower than the paper: 204 points at 72 to the inch are 72 mm, set on an 80 mm
    // roll.
    EXPECT_TRUE(pdfPageSizes(pdf).front().startsWith(QStringLiteral("204 x"))) << "an 80 mm roll: " << pdfPageSizes(pdf).front().toStdString();
    server->removeQueue(QStringLiteral("office"));
    server->removeQueue(QStringLiteral("counter"));
}

TEST_F(SalesReport, aStoppedQueueIsAFailureAndPrintWorksAgain) {
    server->addQueue(QStringLiteral("stopped"), QStringLiteral("Stopped printer"), /*isDefault=*/true);
    // The queue exists and can be selected, but does not print, so the failure comes from printing
    // and not from a missing printer.
    server->stopQueue(QStringLiteral("stopped"));
    ReportRig rig;
    auto cubit = rig.cubit();
    int failures = 0;
    // The comparison adds 1 for a print failure and 0 for any other effect, so unrelated effects
    // do not disturb the count.
    auto effects = cubit->listenEffects([&](const SalesReportEffect& e) { failures += std::holds_alternative<ReportPrintFailed>(e); });
    // There is no dialog in this test, so loading is started by hand. It has to finish first, as
    // it picks the printer the job goes to.
    runSync(cubit->load());
    // Returns normally although the job fails: the failure is reported as an effect, and runSync
    // has no exception to pass on.
    runSync(cubit->printReport());
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(cubit->state().isPrinting) << "the cashier may press Print again";
    EXPECT_FALSE(cubit->state().printed);
    server->removeQueue(QStringLiteral("stopped"));
}

TEST_F(SalesReport, dialogReadableInBothLanguagesAtBothSizes) {
    server->addQueue(QStringLiteral("counter"), QStringLiteral("Counter XP-58"), /*isDefault=*/true);
    ScreenShots shots;
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        // Comes before the dialog is built, so that its texts are created in the language under
        // test.
        Localization::initialize(lang);
        ReportRig rig;
        auto cubit = rig.cubit();
        QWidget window;
        auto* dialog = new SalesReportDialog(cubit);
        // The stretches on all four sides keep the dialog in the middle at its own size, whichever
        // window size is tried.
        layout::Column{layout::stretch, layout::Row{layout::stretch, dialog, layout::stretch}, layout::stretch}.attachTo(&window);
        // Waits for the preview and the printer list, so that the filled dialog is measured and
        // saved, not one that is still loading.
        ASSERT_TRUE(waitUntil([&] { return cubit->state().pdf.has_value() && !cubit->state().printers.empty(); }));
        for (const QSize size : {smallWindow, largeWindow}) {
            // Any problem found is returned as text, so an empty list means the dialog is readable
            // at this size.
            const QStringList problems = expectReadableAt(window, size);
            EXPECT_TRUE(problems.isEmpty()) << lang.toStdString() << " at " << size.width();
            // The name carries language and width, for example sales_report_dialog_ru_1366, so the
            // four pictures do not overwrite each other.
            saveScreen(window, QStringLiteral("sales_report_dialog_") + lang +
                                   (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
    }
    server->removeQueue(QStringLiteral("counter"));
}

// The report on a 58 mm roll in each language: every label keeps its line, the period stays whole,
// and each word pdftotext reads is a whole word of the report's texts, inside the page.
TEST_F(SalesReport, onA58MmRollNoWordIsBrokenOrCutAtTheEdge) {
    server->addQueue(QStringLiteral("counter"), QStringLiteral("Counter XP-58"), /*isDefault=*/true);
    // These labels must each fit on one line, which is checked below. They also supply words to
    // the vocabulary.
    const char* rowKeys[] = {"REPORT_USER", "REPORT_DATE_TIME", "REPORT_SALES_RECEIPTS", "REPORT_RETURN_RECEIPTS",
                             "REPORT_EXCHANGE_RECEIPTS", "REPORT_PRODUCTS_SOLD", "REPORT_PRODUCTS_RETURNED", "REPORT_PRODUCTS_NET"};
    // These texts supply only their words. They may wrap between words on the narrow roll, so no
    // single line is demanded of them.
    const char* otherKeys[] = {"MENU_ALL_SALES", "REPORT_ALL_SHOPS", "REPORT_SALES_FOR", "REPORT_TRANSACTIONS",
                               "REPORT_PRODUCTS", "REPORT_CASHBOX", "REPORT_GENERATED_BY", "REPORT_COUNT_FOR_SUM"};
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("uz")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::initialize(lang);
        // The queue writes to the same file for each language. Without removing it, waitForOutput
        // could return the report of the language before.
        QFile::remove(server->outputOf(QStringLiteral("counter")));
        ReportRig rig;
        auto cubit = rig.cubit();
        runSync(cubit->load());
        // An assertion, not an expectation: at any other width the checks below would say nothing
        // about the narrow roll.
        ASSERT_EQ(cubit->state().selectedSize, 58);
        runSync(cubit->printReport());
        ASSERT_TRUE(cubit->state().printed);
        const QByteArray pdf = server->waitForOutput(QStringLiteral("counter"));
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        ASSERT_TRUE(pdfPageSizes(pdf).front().startsWith(QStringLiteral("136 x")));

        const QStringList lines = pdfText(pdf).split(u'\n');
        // A phrase that wraps is spread over two entries of lines and is found in neither, so a
        // match proves it was printed unbroken.
        const auto onOneLine = [&](const QString& phrase) {
            return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(phrase); });
        };
        for (const char* key : rowKeys) EXPECT_TRUE(onOneLine(l10n(key))) << key << "\n" << lines.join(u'\n').toStdString();
        EXPECT_TRUE(onOneLine(QStringLiteral("16.02.2026 - 16.02.2026"))) << "the period stays whole";
        EXPECT_TRUE(onOneLine(QStringLiteral("Anna Karimova")));

        // The words the report is made of: its texts (without their "{count}"), the names, the figures.
        QSet<QString> known{QStringLiteral("Marvo"), QStringLiteral("|"), QStringLiteral("Anna"), QStringLiteral("Karimova"),
                            QStringLiteral("Cash"), QStringLiteral("Card")};
        const auto learn = [&](const char* key) {
            // Takes out placeholders such as "{count}", which are replaced by figures on paper and
            // so do not appear there as words.
            const QString text = l10n(key).remove(QRegularExpression(QStringLiteral(R"(\{[a-z]+\})")));
            // Splits at spaces only, so punctuation stays attached to its word. If "receipts" were
            // broken into "rece" and "ipts", neither part would be in the set.
            for (const QString& w : text.split(u' ', Qt::SkipEmptyParts)) known.insert(w);
        };
        std::for_each(std::begin(rowKeys), std::end(rowKeys), learn);
        std::for_each(std::begin(otherKeys), std::end(otherKeys), learn);
        // Accepts dates, times, sums and a lone dash, such as "16.02.2026" or "-". A piece of a
        // date would match too, which is why the period is checked as a whole above.
        const QRegularExpression figure(QStringLiteral(R"(^[0-9.:,-]+$)"));
        const PdfWords read = pdfWords(pdf);
        // With no words the loop below would pass without checking anything.
        ASSERT_FALSE(read.words.empty());
        for (const auto& [word, right] : read.words) {
            EXPECT_TRUE(known.contains(word) || figure.match(word).hasMatch()) << "a broken word: " << word.toStdString();
            // Half a point is allowed for rounding in the coordinates: on a page 136 points wide,
            // a right edge of 136.4 passes and 137 does not.
            EXPECT_LE(right, read.pageWidth + 0.5) << word.toStdString() << " runs past the edge";
        }
    }
    server->removeQueue(QStringLiteral("counter"));
}
