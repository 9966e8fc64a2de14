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
    QCoro::Task<std::optional<OrderEntity>> order(QString id) override {
        std::optional<OrderEntity> found = stored && stored->id == id ? stored : std::nullopt;
        co_return found;
    }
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
    [[nodiscard]] std::optional<QString> setting(const QString&) const override { return std::nullopt; }
};

class CupsPrinting : public CupsQueueTest {
protected:
    void SetUp() override {
        CupsQueueTest::SetUp();
        if (!ready()) return;
        source.stored = anOrder(QStringLiteral("SALE"), QStringLiteral("C-7001"),
                                {aLine(QStringLiteral("Yogurt 450 g"), 12500, 2)}, 25000,
                                {aPayment(QStringLiteral("Card"), 25000)});
    }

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
    const QByteArray pdf = server->waitForOutput(QStringLiteral("receipt"));
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "the device got no PDF";
    const QString text = pdfFlatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("1.Yogurt 450 g"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total 25 000 UZS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Transaction: C-7001"))) << text.toStdString();
    ASSERT_EQ(pdfPageSizes(pdf).size(), 1);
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
    Subscription states = cubit.stream().listen([&](const PrintReceiptState& s) { keys.push_back(s.failureKey); });

    runSync(cubit.printReceipt(QStringLiteral("order-C-7001")));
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
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("[PdfPrinter] no system printers available"),
                                     QStringLiteral("[PdfPrinter] no target printer resolved url=stopped")}));
}

// A long receipt on drivers that take no custom size of it: the roll the driver names, or the
// driver's own page with the receipt shrunk onto it; where neither holds it readably, the cashier
// is told so and nothing is printed. What the device gets is read back: every line is there.
TEST_F(CupsPrinting, aLongReceiptComesWholeOnThePaperTheDriverOffers) {
    std::vector<OrderItemEntity> lines;
    for (int i = 1; i <= 24; ++i) lines.push_back(aLine(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 1000, 1));
    source.stored = anOrder(QStringLiteral("SALE"), QStringLiteral("C-7001"), lines, 24000, {aPayment(QStringLiteral("Card"), 24000)});
    const std::optional<GeneratedPdfFile> receipt = runSync(files.orderReceiptFile(std::nullopt, QStringLiteral("order-C-7001"), 80));
    ASSERT_TRUE(receipt.has_value());
    const double receiptMm = receipt->pageSizePt.height() * 25.4 / 72;
    ASSERT_GT(receiptMm, 300) << "longer than the default roll page below";
    ASSERT_LT(receiptMm, 2 * 279.4) << "short enough to be read shrunk onto a letter page";

    struct Case {
        const char* what;
        QByteArray driver;
        std::optional<QSizeF> page;  // the page the device gets, in points; none: nothing printed
    };
    const QSizeF own = receipt->pageSizePt;
    const Case cases[] = {
        {"a roll driver taking custom sizes",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Roll printer 80"), {{QStringLiteral("RP80x200"), 80, 200}, {QStringLiteral("RP80x3276"), 80, 3276}}, true),
         own},
        {"a roll driver that names its sizes only",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Roll printer 80"),
                                          {{QStringLiteral("RP80x200"), 80, 200}, {QStringLiteral("RP58x3276"), 58, 3276},
                                           {QStringLiteral("RP80x3276"), 80, 3276}, {QStringLiteral("RP80x9999"), 80, 9999},
                                           {QStringLiteral("A4"), 210, 297}}),
         QSizeF(80 * 72 / 25.4, 3276 * 72 / 25.4)},  // the shortest roll of the width that holds it
        {"an office driver with letter paper",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Office printer"), {{QStringLiteral("Letter"), 215.9, 279.4}, {QStringLiteral("A4"), 210, 297}}),
         QSizeF(612, 792)},
        {"a roll driver whose pages are all short",
         TestCupsServer::pdfPrinterDriver(QStringLiteral("Label printer"), {{QStringLiteral("RP80x100"), 80, 100}, {QStringLiteral("RP58x100"), 58, 100}}),
         std::nullopt},
    };
    int queue = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("driver%1").arg(++queue);
        server->addDriverQueue(name, QString::fromLatin1(c.what), c.driver);
        PrintJobGuard guard;
        PrinterServiceResolver resolver(service);
        SavedPrinterSettings settings{ReceiptPrintMode::always};
        settings.preferences.receiptPrinterUrl = name;
        settings.printers = &cups;
        PrintReceiptCubit cubit(guard, resolver, settings);
        std::vector<QString> keys;
        Subscription states = cubit.stream().listen([&](const PrintReceiptState& s) { keys.push_back(s.failureKey); });
        runSync(cubit.printReceipt(QStringLiteral("order-C-7001")));
        if (!c.page) {
            EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("PRINT_FAILED_PAPER_SIZE"), QString()}));
            EXPECT_FALSE(QFile::exists(server->outputOf(name)));
        } else {
            EXPECT_EQ(keys, std::vector<QString>{});
            const QByteArray pdf = server->waitForOutput(name);
            ASSERT_TRUE(pdf.contains("%PDF")) << "the device got no PDF";
            const QStringList pages = pdfPageSizes(pdf);
            ASSERT_EQ(pages.size(), 1) << pages.join(u'|').toStdString();
            const QStringList sides = pages.front().split(QStringLiteral(" x "));
            ASSERT_EQ(sides.size(), 2) << pages.front().toStdString();
            EXPECT_NEAR(sides[0].toDouble(), c.page->width(), 1.5) << pages.front().toStdString();
            EXPECT_NEAR(sides[1].toDouble(), c.page->height(), 1.5) << pages.front().toStdString();
            const QString text = pdfFlatText(pdf);
            for (int i = 1; i <= 24; ++i) {
                const QString line = QStringLiteral("%1.Item %2").arg(i).arg(i, 2, 10, QLatin1Char('0'));
                EXPECT_TRUE(text.contains(line)) << line.toStdString() << " is cut: " << text.toStdString();
            }
            EXPECT_TRUE(text.contains(QStringLiteral("Total 24 000 UZS"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Transaction: C-7001"))) << text.toStdString();
        }
        server->removeQueue(name);
    }
}

TEST_F(CupsPrinting, aSavedPrinterThatIsGoneFallsBackToTheDefault) {
    server->addQueue(QStringLiteral("spare"), QStringLiteral("Spare"));
    server->addQueue(QStringLiteral("main"), QStringLiteral("Main"), /*isDefault=*/true);
    ASSERT_TRUE(runSync(service->printOrderReceipt(std::nullopt, 80, QStringLiteral("old_printer"), QStringLiteral("order-C-7001"))));
    EXPECT_TRUE(server->waitForOutput(QStringLiteral("main")).startsWith("%PDF"));
    EXPECT_FALSE(QFile::exists(server->outputOf(QStringLiteral("spare"))));
    server->removeQueue(QStringLiteral("spare"));
    server->removeQueue(QStringLiteral("main"));
}

}  // namespace
