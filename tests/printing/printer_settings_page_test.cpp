/*
 * Drives the printer settings page from its widgets down to SQLite and a running CUPS scheduler.
 * The fixture builds database, store, repository and print services anew for each test, while the
 * CUPS server is shared by the whole suite, so the queues of one test must be gone before the
 * next. Queues a test needs are added before the page is built, and settle() then waits for
 * loading and the preview before any field is read. Changes go in through the widgets and are
 * checked in the database, in the cubit's state, in the PDF that reaches the queue and in a second
 * page.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QTest>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/method_channel/method_channel.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printer_settings/data/data_source/printer_device_local_source.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "features/printer_settings/presentation/printer_settings_page.h"
#include "shared/presentation/widgets/decorations.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/qt_printers.h"
#include "../database/database_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Answers every lookup with nothing, so what the demo receipt prints in these tests cannot come
// from a stored order, shop or template.
class NothingStored : public ReceiptDataSource {
public:
    QCoro::Task<std::optional<OrderEntity>> order(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<ShopEntity>> shop(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<ChequeEntity>> cheque(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString) override { co_return std::nullopt; }
    [[nodiscard]] std::optional<QString> setting(const QString&) const override { return std::nullopt; }
};

// The page over the real repository: the settings store in SQLite, printers from a CUPS
// scheduler of the test's own, paper sizes from the host channel, the demo receipt rendered and
// printed for real.
class PrinterSettingsPageTest : public ::testing::Test {
protected:
    // The scheduler is started once and shared; SetUp checks it again before each test, and the
    // reset below ends it with the suite, not at static destruction.
    static void SetUpTestSuite() { server = std::make_unique<TestCupsServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        // Both this skip and the assertion below return from SetUp, and GoogleTest then leaves out
        // the test body. Without CUPS the test is skipped; with CUPS installed but not running it
        // fails.
        if (!server->installed()) GTEST_SKIP() << server->problem().toStdString();
        ASSERT_TRUE(server->running()) << server->problem().toStdString();
        runSync(dao.initialize());
        // The host answers 58 mm media (and an A4 size that is no roll) for the receipt queue.
        channel.setMethodCallHandler([](const MethodCall& call) {
            // The printer's URL is the bare queue name here, the same value the receipt chooser
            // carries as item data and the store keeps under "printer".
            const QString printer = call.arguments.toMap().value(QStringLiteral("printerUrl")).toString();
            QVariantList sizes{QVariantMap{{"name", "A4"}, {"widthMm", 210.0}, {"heightMm", 297.0}}};
            // The roll is 57.5 mm wide, and the first test expects it to arrive as 58. Any other
            // queue is answered with A4 alone, so it offers no roll width to take over.
            if (printer == QStringLiteral("xp58"))
                sizes.append(QVariantMap{{"name", "Roll 58"}, {"widthMm", 57.5}, {"heightMm", 3276.0}});
            return MethodReply::success(sizes);
        });
    }

    void TearDown() override {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, so this also asks for the
        // removal of queues the test never added. A queue left behind would show up in the test
        // that expects no printers.
        for (const char* queue : {"xp58", "office", "labels"}) server->removeQueue(QString::fromLatin1(queue));
    }

    static std::unique_ptr<TestCupsServer> server;
    TempDatabase t;
    // From here on each member refers to ones declared above it. Members are constructed in
    // declaration order and destroyed in reverse, so moving one up would hand out a reference to
    // an object that does not exist yet.
    LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
    KeyValueStore store{dao};
    MethodChannel channel{QStringLiteral("marvo/printer_capabilities")};
    PrinterCapabilitiesService capabilities{channel};
    CupsPrintService cups;
    NothingStored nothing;
    ReceiptLogoLoader logos;
    AppFiles files{nothing, logos};
    std::shared_ptr<PdfPrinterService> printerService = std::make_shared<PdfPrinterService>(files, cups);
    PrinterServiceResolver resolver{printerService};
    PrinterDeviceLocalSource devices{cups};
    DemoReceiptLocalSource demo{files, resolver, store};
    PrinterSettingsRepositoryImpl repository{store, devices, demo, capabilities};
};
std::unique_ptr<TestCupsServer> PrinterSettingsPageTest::server;

QStringList itemsOf(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    return items;
}

// The page draws a state on the event-loop turn after it was emitted.
void drawn() { QCoreApplication::processEvents(); }

// Waits up to 20 seconds until the cubit is idle and holds a preview, then lets the page draw that
// state. The assertion returns from this function alone: after a timeout the calling test is
// marked failed but still runs on.
void settle(PrinterSettingsPage& page) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.cubit().state().isBusy() && page.cubit().state().preview; }, 20000));
    drawn();
}

TEST_F(PrinterSettingsPageTest, choosesPrintersWidthAndModeAndPrintsTheDemo) {
    Localization::initialize(QStringLiteral("en"));
    // The first argument is the queue's name, which is what gets saved; the second is the
    // description, which is what the chooser shows.
    server->addQueue(QStringLiteral("office"), QStringLiteral("Office laser"), /*isDefault=*/true);
    server->addQueue(QStringLiteral("xp58"), QStringLiteral("XP-58 receipt printer"));

    auto page = std::make_unique<PrinterSettingsPage>(repository);
    page->resize(900, 1000);
    page->show();
    settle(*page);

    // Printers come from CUPS; nothing is saved yet, so the default is shown.
    QComboBox* receipt = page->receiptPrinter()->field();
    EXPECT_TRUE(itemsOf(receipt).contains(QStringLiteral("Office laser")));
    EXPECT_TRUE(itemsOf(receipt).contains(QStringLiteral("XP-58 receipt printer")));
    EXPECT_EQ(receipt->currentText(), QStringLiteral("Office laser"));
    EXPECT_FALSE(store.get(QStringLiteral("printer")).has_value()) << "showing a printer saves nothing";

    // Picking the 58 mm printer saves it; its only roll width is taken and saved too.
    receipt->activated(receipt->findData(QStringLiteral("xp58")));
    // The width is saved as a consequence of the printer choice, after the channel has answered,
    // so the test waits for the state to reach 58 before it looks into the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->cubit().state().paperSizeMm == 58 && !page->cubit().state().isBusy(); }, 20000));
    drawn();
    EXPECT_EQ(store.get(QStringLiteral("printer")), QStringLiteral("xp58"));
    EXPECT_EQ(store.get(QStringLiteral("paperSize")), QStringLiteral("58"));
    EXPECT_EQ(itemsOf(page->paperSize()->field()),
              (QStringList{QStringLiteral("80 mm"), QStringLiteral("72 mm"), QStringLiteral("58 mm")}));
    EXPECT_EQ(page->paperSize()->field()->currentText(), QStringLiteral("58 mm"));
    settle(*page);
    // A 58 mm roll is drawn 48 mm wide: 48 * 72 / 25.4 = 136.06 points, hence a page size that
    // starts with 136.
    EXPECT_TRUE(pdfPageSizes(*page->cubit().state().preview).front().startsWith(QStringLiteral("136 x")))
        << "the preview is rendered again at 58 mm";

    // The print mode is saved and read back by a new page.
    QComboBox* mode = page->printMode()->field();
    // An emitted signal reaches its slots even when the widget is disabled, so the test waits
    // until a user could really make this choice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mode->isEnabled(); }, 5000));
    // Qt sends activated() for a user's pick and not for setCurrentIndex(), so the test emits it
    // itself. Index 1 is the entry stored as "never".
    mode->activated(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.get(QStringLiteral("receiptPrintMode")) == QStringLiteral("never"); }, 5000));

    // The test print goes to the chosen printer.
    ASSERT_FALSE(page->testPrint()->params().isDisabled);
    page->testPrint()->params().onPressed();
    // Waits at the xp58 queue, not at the default one; a job sent to the office printer would not
    // be found here.
    const QByteArray printed = server->waitForOutput(QStringLiteral("xp58"));
    // The output can reach the queue before the cubit has finished, and the page is destroyed
    // further down, so printing has to be over first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->cubit().state().isPrinting; }, 20000));
    ASSERT_TRUE(printed.startsWith("%PDF"));
    const QString text = pdfFlatText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("MARVO DEMO 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total 45 000 UZS"))) << text.toStdString();

    // The pointers receipt and mode end with this page. The next page shares nothing with it but
    // the repository and the store, so what it shows was read back.
    page.reset();
    PrinterSettingsPage again(repository);
    settle(again);
    EXPECT_EQ(again.printMode()->field()->currentText(), QStringLiteral("Never print"));
    EXPECT_EQ(again.receiptPrinter()->field()->currentText(), QStringLiteral("XP-58 receipt printer"));
    EXPECT_EQ(again.paperSize()->field()->currentText(), QStringLiteral("58 mm"));
}

TEST_F(PrinterSettingsPageTest, theScaleSwitchSavesTheApplicationSetting) {
    Localization::initialize(QStringLiteral("en"));
    AppSettingsDao& settingsDao = t.db->dao<AppSettingsDao>();
    // The page gets a plain pointer to this cubit, so the cubit is declared first and outlives the
    // page.
    auto appSettings = std::make_shared<AppSettingsCubit>(std::make_shared<AppSettingsRepositoryImpl>(settingsDao));
    runSync(appSettings->loadSettings());
    PrinterSettingsPage page(repository, appSettings.get());
    page.resize(1100, 1200);
    page.show();
    settle(page);
    ASSERT_NE(page.scaleSwitch(), nullptr);
    QTest::mouseClick(page.scaleSwitch()->toggle(), Qt::LeftButton);
    // Reads the database, not the cubit, so the wait ends when the setting has really been
    // written; the check below then covers the state in memory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runSync(settingsDao.readScaleWeight()); }, 5000));
    EXPECT_TRUE(appSettings->state().settings.readScaleWeight);
}

// No queue is added, yet settle() still requires a preview: the demo receipt has to render without
// any printer.
TEST_F(PrinterSettingsPageTest, withoutPrintersTheChoosersSaySoAndTheTestPrintIsOff) {
    Localization::initialize(QStringLiteral("en"));
    PrinterSettingsPage page(repository);
    page.show();
    settle(page);
    // The page itself has been shown, so isVisible() being false means that the chooser's field is
    // hidden, not that its window is.
    EXPECT_FALSE(page.receiptPrinter()->field()->isVisible());
    EXPECT_TRUE(page.testPrint()->params().isDisabled);
    EXPECT_EQ(itemsOf(page.paperSize()->field()),
              (QStringList{QStringLiteral("80 mm"), QStringLiteral("72 mm"), QStringLiteral("58 mm")}));
}

}  // namespace
