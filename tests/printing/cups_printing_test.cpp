/*
 * Sends receipts through a real CUPS scheduler started for the suite and checks the PDF that
 * reaches the device. Orders come from an in-memory data source, AppFiles renders them, and
 * PdfPrinterService passes them to CupsPrintService. Some tests call the service directly; those
 * about failures and paper sizes go through PrintReceiptCubit, to see the failure keys the
 * cashier's screen gets. The scheduler is shared by the whole suite, so a test has to remove the
 * queues it adds.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <memory>

#include "core/async/stream.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "printing/pdf_readers.h"
#include "printing/receipt_fixtures.h"
#include "printing/cups_queue_fixture.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "support/qt_printers.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The store as the receipt reads it: one stored order, its shop and the shop's template.
class StoredReceipts : public ReceiptDataSource {
public:
    std::optional<OrderEntity> stored;
    // Gives the order only when its id matches, so a test that asks for the wrong id gets no
    // receipt instead of somebody else's. The ids here are the receipt number with a prefix:
    // C-7001 is asked for as order-C-7001.
    QCoro::Task<std::optional<OrderEntity>> order(QString id) override {
        std::optional<OrderEntity> found = stored && stored->id == id ? stored : std::nullopt;
        co_return found;
    }
    // Any id gets the same shop, and the shop names a template, so the receipts are laid out by
    // aTemplate().
    QCoro::Task<std::optional<ShopEntity>> shop(QString) override {
        ShopEntity shop = aShop();
        shop.chequeId = QStringLiteral("cheque-1");
        co_return shop;
    }
    QCoro::Task<std::optional<ChequeEntity>> cheque(QString) override {
        std::optional<ChequeEntity> cheque = aTemplate();
        co_return cheque;
    }
    QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString) override { co_return std::nullopt; }
    // No setting is ever present, the currency included; the receipts of these tests then print
    // their totals in UZS.
    [[nodiscard]] std::optional<QString> setting(const QString&) const override { return std::nullopt; }
};

class CupsPrinting : public CupsQueueTest {
protected:
    void SetUp() override {
        CupsQueueTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp only returns from that function, not from
        // this one. Without this check the set-up would carry on with no scheduler running.
        if (!ready()) return;
        // Two yogurts at 12 500 make the 25 000 that the tests look for as the total. A test that
        // needs another receipt replaces this order before printing.
        source.stored = anOrder(QStringLiteral("SALE"), QStringLiteral("C-7001"),
                                {aLine(QStringLiteral("Yogurt 450 g"), 12500, 2)}, 25000,
                                {aPayment(QStringLiteral("Card"), 25000)});
    }

    // The order of these members matters: files is built from source and logos, and service from
    // files and cups, so each has to exist before the one that uses it.
    StoredReceipts source;
    ReceiptLogoLoader logos;
    AppFiles files{source, logos};
    CupsPrintService cups;
    std::shared_ptr<PdfPrinterService> service = std::make_shared<PdfPrinterService>(files, cups);
};

TEST_F(CupsPrinting, listsTheQueuesWithTheirDefault) {
    server->addQueue(QStringLiteral("front_desk"), QStringLiteral("Front desk XP-80"));
    server->addQueue(QStringLiteral("labels"), QStringLiteral("Label printer"), /*isDefault=*/true);
    const std::vector<Printer> printers = runSync(cups.listPrinters());
    // Looks a queue up by its url, which is the CUPS queue name, and not by its position, since
    // the order of the listing is not part of the check. The ASSERTs below come first because the
    // iterator may not be dereferenced when the queue is not found.
    const auto find = [&](const QString& url) {
        return std::find_if(printers.begin(), printers.end(), [&](const Printer& p) { return p.url == url; });
    };
    ASSERT_NE(find(QStringLiteral("front_desk")), printers.end());
    ASSERT_NE(find(QStringLiteral("labels")), printers.end());
    EXPECT_EQ(find(QStringLiteral("front_desk"))->name, QStringLiteral("Front desk XP-80"));
    EXPECT_FALSE(find(QStringLiteral("front_desk"))->isDefault);
    EXPECT_TRUE(find(QStringLiteral("labels"))->isDefault);
    server->removeQueue(QStringLiteral("front_desk"));
    server->removeQueue(QStringLiteral("labels"));
}

TEST_F(CupsPrinting, aPrintedReceiptArrivesAsThePdfOnTheRoll) {
    server->addQueue(QStringLiteral("receipt"), QStringLiteral("Receipt printer"));
    const bool printed = runSync(service->printOrderReceipt(std::nullopt, 58, QStringLiteral("receipt"), QStringLiteral("order-C-7001")));
    ASSERT_TRUE(printed);
    // The service reports success once the job is handed over, and the scheduler delivers it to
    // the device on its own time, so the output has to be waited for.
    const QByteArray pdf = server->waitForOutput(QStringLiteral("receipt"));
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "the device got no PDF";
    const QString text = pdfFlatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("1.Yogurt 450 g"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total 25 000 UZS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Transaction: C-7001"))) << text.toStdString();
    ASSERT_EQ(pdfPageSizes(pdf).size(), 1);
    // The page for a 58 mm roll is 136 points wide, and 136 * 25.4 / 72 is 48 mm: the page is
    // narrower than the paper.
    EXPECT_TRUE(pdfPageSizes(pdf).front().startsWith(QStringLiteral("136 x"))) << "a 58 mm roll";
    server->removeQueue(QStringLiteral("receipt"));
}

// A queue that is stopped, or a printer that is gone, is a failure the cashier sees.
TEST_F(CupsPrinting, aStoppedQueueOrAVanishedPrinterIsReportedAsPrintFailed) {
    server->addQueue(QStringLiteral("stopped"), QStringLiteral("Stopped printer"), /*isDefault=*/true);
    server->stopQueue(QStringLiteral("stopped"));

    PrintJobGuard guard;
    PrinterServiceResolver resolver(service);
    SavedPrinterSettings settings{ReceiptPrintMode::always};
    settings.preferences.receiptPrinterUrl = QStringLiteral("stopped");
    PrintReceiptCubit cubit(guard, resolver, settings);
    std::vector<QString> keys;
    // Listening starts before the print, so no state is missed. The list of keys is declared
    // before the subscription and so outlives it, as the callback writes into it by reference.
    Subscription states = cubit.stream().listen([&](const PrintReceiptState& s) { keys.push_back(s.failureKey); });

    runSync(cubit.printReceipt(QStringLiteral("order-C-7001")));
    // Two states are expected: one carrying the failure, then one with an empty key that clears
    // it, so the same failure can be shown again on the next attempt.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("PRINT_FAILED"), QString()}));
    EXPECT_FALSE(QFile::exists(server->outputOf(QStringLiteral("stopped"))));

    // No printer at all: nothing to fall back to, and the log says why.
    server->removeQueue(QStringLiteral("stopped"));
    keys.clear();
    QStringList warnings;
    Stream<LogEntry> entries = Log::viewer().entries();
    Subscription log = entries.listen([&](const LogEntry& e) {
        if (e.level == LogLevel::warning) warnings.append(e.message);
    });
    runSync(cubit.printReceipt(QStringLiteral("order-C-7001")));
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("PRINT_FAILED"), QString()}));
    // The first warning needs an empty printer list. The scheduler is shared, so a queue left
    // behind by another test would break this check.
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("[PdfPrinter] no system printers available"),
                                     QStringLiteral("[PdfPrinter] no target printer resolved url=stopped")}));
}

// Where each of the receipt's item lines is in what the device got: the page it is on, or -1 when
// it is not there or is there twice, whole or cut. A line is found on a page when all its words
// are, one after the other; a word reaching past the page's edge counts as cut.
std::vector<int> pagesOfLines(const std::vector<PdfPage>& pages, int lines) {
    std::vector<QString> texts;
    for (const PdfPage& page : pages) {
        QStringList words;
        // A word beyond the page's edge is replaced by a marker and not dropped. Were it dropped,
        // the words on either side of it would close up and could pass for a whole line.
        for (const PdfWord& word : page.words)
            words.append(word.yMin >= 0 && word.yMax <= page.height ? word.text : QStringLiteral("<cut>"));
        // The spaces around the page's text let its first and last words match too, as the pattern
        // searched for begins and ends with a space.
        texts.push_back(QStringLiteral(" ") + words.join(u' ') + QStringLiteral(" "));
    }
    std::vector<int> found;
    for (int i = 1; i <= lines; ++i) {
        // The receipt puts its own number before the name, so the seventh line is looked for as
        // "7.Item 07" and the last as "45.Item 45".
        const QString line = QStringLiteral(" %1.Item %2 ").arg(i).arg(i, 2, 10, QLatin1Char('0'));
        int page = -1;
        int count = 0;
        for (std::size_t p = 0; p < texts.size(); ++p) {
            const int here = static_cast<int>(texts[p].count(line));
            if (here > 0) page = static_cast<int>(p);
            count += here;
        }
        // The page alone can't show a repeat: a line on pages 0 and 1 would leave page at 1. The
        // count of 2 turns it into -1, the same answer as for a line that was not found.
        found.push_back(count == 1 ? page : -1);
    }
    return found;
}

// A long fiscal receipt (45 lines, about 750 mm) on drivers that take no custom size of it goes on
// as many of the driver's pages as it needs, cut between lines: the roll the driver names when one
// holds it, else the longest roll of its width, else the driver's own page. Only where no page is
// wide enough to read it is nothing printed and the cashier told so. What the device gets is read
// back: every line once, in order, none across a page's edge, and the total and the codes at the end.
TEST_F(CupsPrinting, aLongReceiptComesWholeOnThePaperTheDriverOffers) {
    constexpr int lineCount = 45;
    std::vector<OrderItemEntity> lines;
    for (int i = 1; i <= lineCount; ++i)
        lines.push_back(aLine(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 1000, 1));
    // 45 lines at 1 000 each make the total of 45 000. This assignment replaces the whole order,
    // so the fiscal data has to be set on it afterwards.
    source.stored = anOrder(QStringLiteral("SALE"), QStringLiteral("C-7001"), lines, 45000, {aPayment(QStringLiteral("Card"), 45000)});
    EposInfoEntity epos;
    epos.qrCodeUrl = QStringLiteral("https://ofd.soliq.uz/check?t=EP000000000123&r=42&c=20260314101500&s=318466471925");
    epos.terminalId = QStringLiteral("EP000000000123");
    epos.receiptSeq = QStringLiteral("42");
    epos.fiscalSign = QStringLiteral("318466471925");
    source.stored->eposInfo = epos;
    const std::optional<GeneratedPdfFile> receipt = runSync(files.orderReceiptFile(std::nullopt, QStringLiteral("order-C-7001"), 80));
    ASSERT_TRUE(receipt.has_value());
    // The size the receipt has when no driver limits it. It is also the page expected in the first
    // case, where the driver accepts custom sizes.
    const QSizeF own = receipt->pageSizePt;
    ASSERT_GT(own.height() * 25.4 / 72, 700) << "longer than a letter page twice over";

    // Driver sizes are given in millimetres and PDF pages are measured in points, 72 to the inch:
    // 80 mm is 226.77 points.
    const auto mm = [](double millimetres) { return millimetres * 72 / 25.4; };
    // A file that can't be opened gives an empty array, which the ASSERT below turns into a clear
    // failure before any queue is made from it.
    const QByteArray stockPdfDriver = [] {
        QFile stock(QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"));
        return stock.open(QIODevice::ReadOnly) ? stock.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stockPdfDriver.isEmpty()) << "cups-filters' Generic PDF Printer driver is installed with cups-filters";
    struct Case {
        const char* what;
        QByteArray driver;
        std::optional<QSizeF> page;  // the page the device gets, in points; none: nothing printed
        int pages;                   // how many of them at least
    };
    // The least number of pages follows from a length of about 750 mm: 750 / 200 needs 4 pages,
    // 750 / 150 needs 5, and 750 / 279.4 needs 3. It is a lower bound because cutting between
    // lines leaves part of a page empty. In the case with named sizes, RP80x200 is too short,
    // RP58x3276 too narrow and RP80x9999 longer than needed, which leaves RP80x3276.
    const Case cases[] = {
        {"a roll driver taking custom sizes",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Roll printer 80"), {{QStringLiteral("RP80x200"), 80, 200}, {QStringLiteral("RP80x3276"), 80, 3276}}, true),
         own, 1},
        {"a roll driver that names its sizes only",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Roll printer 80"),
                                          {{QStringLiteral("RP80x200"), 80, 200}, {QStringLiteral("RP58x3276"), 58, 3276},
                                           {QStringLiteral("RP80x3276"), 80, 3276}, {QStringLiteral("RP80x9999"), 80, 9999},
                                           {QStringLiteral("A4"), 210, 297}}),
         QSizeF(mm(80), mm(3276)), 1},  // the shortest roll of the width that holds it
        {"a roll driver of one fixed size",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Fixed roll 80"), {{QStringLiteral("RP80x200"), 80, 200}}),
         QSizeF(mm(80), mm(200)), 4},
        {"a roll driver whose pages are all short",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Label printer"), {{QStringLiteral("RP58x300"), 58, 300}, {QStringLiteral("RP80x100"), 80, 100}, {QStringLiteral("RP80x150"), 80, 150}}),
         QSizeF(mm(80), mm(150)), 5},  // the longest roll of the width
        {"an office driver with letter paper",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Office printer"), {{QStringLiteral("Letter"), 215.9, 279.4}, {QStringLiteral("A4"), 210, 297}}),
         QSizeF(612, 792), 3},
        {"the stock Generic PDF Printer", stockPdfDriver, QSizeF(612, 792), 3},
        {"a label driver narrower than half the roll",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Label printer"), {{QStringLiteral("L30x20"), 30, 20}}),
         std::nullopt, 0},
        {"a roll driver whose pages the receipt's margins fill",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Ticket printer"), {{QStringLiteral("RP80x10"), 80, 10}}),
         std::nullopt, 0},
    };
    int queue = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each case keeps the outputs apart, as the device's file is found by
        // queue name. A leftover from one driver can't be taken for the result of the next.
        const QString name = QStringLiteral("driver%1").arg(++queue);
        server->addDriverQueue(name, QString::fromLatin1(c.what), c.driver);
        PrintJobGuard guard;
        PrinterServiceResolver resolver(service);
        SavedPrinterSettings settings{ReceiptPrintMode::always};
        settings.preferences.receiptPrinterUrl = name;
        // With the print service given, the settings list the real queues of the scheduler instead
        // of the base class's answer. The paper width stays at the 80 mm that SavedPrinterSettings
        // starts with, the width the table's rolls are compared with.
        settings.printers = &cups;
        PrintReceiptCubit cubit(guard, resolver, settings);
        std::vector<QString> keys;
        Subscription states = cubit.stream().listen([&](const PrintReceiptState& s) { keys.push_back(s.failureKey); });
        runSync(cubit.printReceipt(QStringLiteral("order-C-7001")));
        // A paper failure has a key of its own, apart from the general PRINT_FAILED, and nothing
        // may reach the device. The rest of the loop reads c.page, which is empty here, so the
        // case has to end at this point.
        if (!c.page) {
            EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("PRINT_FAILED_PAPER_SIZE"), QString()}));
            EXPECT_FALSE(QFile::exists(server->outputOf(name)));
            server->removeQueue(name);
            continue;
        }
        // The listener records a key for every state, the empty ones too, so an empty list means
        // that a successful print emits no state at all.
        EXPECT_EQ(keys, std::vector<QString>{});
        const QByteArray pdf = server->waitForOutput(name);
        // With a driver in between, the PDF header is accepted anywhere in the output; on the
        // plain queue it has to be the very first bytes.
        ASSERT_TRUE(pdf.contains("%PDF")) << "the device got no PDF";
        const std::vector<PdfPage> pages = pdfPageWords(pdf);
        ASSERT_FALSE(pages.empty());
        // Where one page is expected, a second one is an error. Where several are, only too few
        // would mean that part of the receipt is lost.
        if (c.pages == 1) EXPECT_EQ(pages.size(), 1u);
        else EXPECT_GE(pages.size(), static_cast<std::size_t>(c.pages));
        for (const PdfPage& page : pages) {
            // The tolerance of 1.5 points is about half a millimetre, enough for rounding between
            // millimetres and points but too little to confuse two of the sizes in the table.
            EXPECT_NEAR(page.width, c.page->width(), 1.5) << page.width << " x " << page.height;
            EXPECT_NEAR(page.height, c.page->height(), 1.5) << page.width << " x " << page.height;
        }
        const std::vector<int> found = pagesOfLines(pages, lineCount);
        for (int i = 0; i < lineCount; ++i) {
            EXPECT_GE(found[i], 0) << "line " << i + 1 << " is missing, cut or twice";
            // Page numbers may repeat or grow from line to line but never fall: 0, 0, 1 passes and
            // 0, 1, 0 does not.
            if (i > 0) EXPECT_GE(found[i], found[i - 1]) << "line " << i + 1 << " is out of order";
        }
        // Takes only the text after the last item line, so a total or fiscal sign printed earlier
        // does not count. If that line is missing the rest is empty and both checks below fail.
        const QString last = pdfFlatText(pdf).section(QStringLiteral("45.Item 45"), 1);
        EXPECT_TRUE(last.contains(QStringLiteral("Total 45 000 UZS"))) << "after the last line: " << last.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("Fiscal sign: 318466471925"))) << last.toStdString();
        // A page of 3.3 m is more than zbar reads at 300 dpi; the code on it is the one-page receipt's.
        if (c.page->height() < mm(2000)) {
            const QStringList codes = pdfBarcodes(pdf);
            EXPECT_TRUE(codes.contains(*epos.qrCodeUrl)) << codes.join(u'|').toStdString();
            EXPECT_TRUE(codes.contains(QStringLiteral("C-7001"))) << codes.join(u'|').toStdString();
        }
        server->removeQueue(name);
    }
}

// A receipt the driver's one size holds is one page of it, as it always was.
TEST_F(CupsPrinting, aShortReceiptIsOnePageOfTheFixedRoll) {
    server->addDriverQueue(QStringLiteral("fixed"), QStringLiteral("Fixed roll 80"),
                           TestCupsServer::pdfPrinterDriver(QStringLiteral("Fixed roll 80"), {{QStringLiteral("RP80x200"), 80, 200}}));
    ASSERT_TRUE(runSync(service->printOrderReceipt(std::nullopt, 80, QStringLiteral("fixed"), QStringLiteral("order-C-7001"))));
    const QByteArray pdf = server->waitForOutput(QStringLiteral("fixed"));
    const QStringList sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1) << sizes.join(u'|').toStdString();
    // These are the driver's 80 x 200 mm in points: 80 * 72 / 25.4 is 226.77 and 200 * 72 / 25.4
    // is 566.93. The page is the driver's full size even though the receipt is shorter.
    EXPECT_TRUE(sizes.front().startsWith(QStringLiteral("226.77 x 566.9"))) << sizes.front().toStdString();
    const QString text = pdfFlatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("1.Yogurt 450 g"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total 25 000 UZS"))) << text.toStdString();
    server->removeQueue(QStringLiteral("fixed"));
}

// The spare queue is added first and is not the default, so a fallback that simply took the first
// printer it was told of could be caught printing there.
TEST_F(CupsPrinting, aSavedPrinterThatIsGoneFallsBackToTheDefault) {
    server->addQueue(QStringLiteral("spare"), QStringLiteral("Spare"));
    server->addQueue(QStringLiteral("main"), QStringLiteral("Main"), /*isDefault=*/true);
    ASSERT_TRUE(runSync(service->printOrderReceipt(std::nullopt, 80, QStringLiteral("old_printer"), QStringLiteral("order-C-7001"))));
    EXPECT_TRUE(server->waitForOutput(QStringLiteral("main")).startsWith("%PDF"));
    // Checked only after the default queue has delivered, when the job has already gone its way.
    EXPECT_FALSE(QFile::exists(server->outputOf(QStringLiteral("spare"))));
    server->removeQueue(QStringLiteral("spare"));
    server->removeQueue(QStringLiteral("main"));
}

}  // namespace
