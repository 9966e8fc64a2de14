/*
 * Drives a finished sale from the checkout's print event to a PDF written by a test CUPS queue, or
 * to a notice over the page. The checkout sends effects; the fixture answers them as a till would,
 * with the print question or the failure notice, and the tests then click or type into those real
 * widgets. The saved print mode and the state of the queue decide which way a print goes, and
 * tests change both between prints. Nearly everything happens through the event loop, so results
 * are polled for and not read straight after the event.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <tuple>

#include "core/async/detached.h"
#include "core/async/stream.h"
#include "core/services/localization/localization.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "features/till/public/presentation/receipt_print_question.h"
#include "features/till/public/presentation/till_checkout_bloc.h"
#include "printing/pdf_readers.h"
#include "printing/receipt_fixtures.h"
#include "printing/cups_queue_fixture.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/readable_text.h"
#include "support/print_question.h"
#include "support/run_sync.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// One stored sale as the receipt reads it.
class OneStoredSale : public ReceiptDataSource {
public:
    // The numbers agree with each other: 2 x 12500 is the total of 25000, and the card payment
    // covers it whole. The stored id becomes order-C-7001.
    OrderEntity stored = anOrder(QStringLiteral("SALE"), QStringLiteral("C-7001"), {aLine(QStringLiteral("Yogurt 450 g"), 12500, 2)},
                                 25000, {aPayment(QStringLiteral("Card"), 25000)});
    QCoro::Task<std::optional<OrderEntity>> order(QString id) override {
        std::optional<OrderEntity> found = stored.id == id ? std::optional<OrderEntity>(stored) : std::nullopt;
        co_return found;
    }
    QCoro::Task<std::optional<ShopEntity>> shop(QString) override { co_return aShop(); }
    // With no template, no user name and no settings, the receipt has just the order and the shop
    // to go by.
    QCoro::Task<std::optional<ChequeEntity>> cheque(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString) override { co_return std::nullopt; }
    [[nodiscard]] std::optional<QString> setting(const QString&) const override { return std::nullopt; }
};

// Looked up anew at each use, because the dialog comes and goes; null means no question is on
// screen.
CommonAlertDialog* question() { return test::shownPrintQuestion(); }

QString lastFlash(QWidget* window) {
    QString out;
    // Takes the last bar among the children whether it is visible or not, unlike lastBar below. An
    // empty string means there was no bar.
    for (auto* bar : window->findChildren<AppFlashBar*>()) out = bar->message();
    return out;
}

// A till whose cart is never paid here: only receipts are asked of its checkout.
class NoCart final : public TillCheckoutCart {
public:
    QCoro::Task<CheckoutStart> writeOrder(CheckoutRequest) override { co_return CheckoutStart{}; }
    QCoro::Task<> closePaid(CheckoutOrder) override { co_return; }
};

// A till's receipt through its checkout's print step and a real CUPS queue that writes to a file;
// the page shows the checkout's question and failures with the kit's dialogs, as both tills do.
struct SaleReceiptPrinting : CupsQueueTest {
    void SetUp() override {
        CupsQueueTest::SetUp();
        // If the queue fixture is not ready, the checkout stays null and nothing may be sent to
        // it.
        if (!ready()) return;
        page.resize(900, 700);
        page.show();
        // The cubit made below is given these settings, so the printers are set before it exists.
        settings.printers = &cups;
        checkout = std::make_unique<TillCheckoutBloc>(std::make_shared<NoCart>(), CheckoutPayment{},
                                                      std::make_shared<PrintReceiptCubit>(guard, resolver, settings));
        // An effect holds one alternative at a time, so at most one of the two branches runs. The
        // listener is a plain function and cannot await the dialog, which is why the answer runs
        // detached.
        shown = checkout->listenEffects([this](const TillCheckoutEffect& effect) {
            if (const auto* ask = std::get_if<CheckoutAskToPrint>(&effect)) startDetached(answer(*ask), QStringLiteral("test: question"));
            if (const auto* failed = std::get_if<CheckoutPrintFailed>(&effect))
                showReceiptNotPrinted(&page, failed->failureKey, [this] { ++settingsOpened; });
        });
    }
    // The effect is taken by value: the listener's reference ends when it returns, while this
    // coroutine still needs the effect after the dialog closes. Completing the answer is what lets
    // the checkout go on to print or to stop.
    QCoro::Task<> answer(CheckoutAskToPrint ask) {
        auto asking = askToPrintReceipt(&page);
        ask.answer.complete(co_await std::move(asking));
    }
    // The receipt of a finished sale, as the till's checkout asks for it.
    void finish(const QString& orderId) { checkout->add(CheckoutPrintEvent{orderId}); }

    // Members are declared in the order they depend on each other: the files refer to the source
    // and the logos, and the resolver's service to the files and the queue client. Destruction
    // runs backwards, so the subscription ends before the checkout, and the checkout before the
    // page its effects draw on.
    OneStoredSale source;
    ReceiptLogoLoader logos;
    AppFiles files{source, logos};
    CupsPrintService cups;
    PrintJobGuard guard;
    PrinterServiceResolver resolver{std::make_shared<PdfPrinterService>(files, cups)};
    SavedPrinterSettings settings{ReceiptPrintMode::ask};
    QWidget page;
    std::unique_ptr<TillCheckoutBloc> checkout;
    Subscription shown;
    // Counts presses of the notice's settings button, which stands in for opening the settings
    // page.
    int settingsOpened = 0;
};

AppFlashBar* lastBar(QWidget* window) {
    AppFlashBar* out = nullptr;
    // Hidden bars are passed over, so null means that no notice is on screen now, even if an old
    // bar object still exists.
    for (auto* bar : window->findChildren<AppFlashBar*>())
        if (bar->isVisible()) out = bar;
    return out;
}

TEST_F(SaleReceiptPrinting, asksWhenTheModeSaysSoPrintsOnYesAndShowsAFailureOverThePage) {
    // The four parts share one queue and one checkout, and each starts from what the one before it
    // left: a removed output file, a changed mode, and at the end a removed queue.
    server->addQueue(QStringLiteral("receipt"), QStringLiteral("Receipt printer"), /*isDefault=*/true);
    const QString output = server->outputOf(QStringLiteral("receipt"));

    // Asked, and yes: the receipt reaches the queue.
    finish(QStringLiteral("order-C-7001"));
    ASSERT_TRUE(waitUntil([] { return question() != nullptr; }));
    EXPECT_NE(question()->findChild<QLabel*>(), nullptr);
    QStringList texts;
    for (const QLabel* label : question()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(l10n("SALE_PRINT_RECEIPT_QUESTION"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(question()->confirmButton()->params().text, l10n("SALE_PRINT_RECEIPT_YES"));
    EXPECT_EQ(question()->cancelButton()->params().text, l10n("SALE_PRINT_RECEIPT_NO"));
    QTest::mouseClick(question()->confirmButton(), Qt::LeftButton);
    const QByteArray pdf = server->waitForOutput(QStringLiteral("receipt"));
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "no receipt reached the printer";
    // The printed line is the position number followed directly by the product name.
    EXPECT_TRUE(pdfFlatText(pdf).contains(QStringLiteral("1.Yogurt 450 g")));

    // Asked, and no: nothing is printed.
    QFile::remove(output);
    finish(QStringLiteral("order-C-7001"));
    ASSERT_TRUE(waitUntil([] { return question() != nullptr; }));
    QTest::mouseClick(question()->cancelButton(), Qt::LeftButton);
    // Absence can only be shown by waiting: 1.5 seconds without a file count as not printed.
    EXPECT_TRUE(server->waitForOutput(QStringLiteral("receipt"), 1500).isEmpty());

    // Never: neither asked nor printed.
    settings.preferences.receiptPrintMode = ReceiptPrintMode::never;
    finish(QStringLiteral("order-C-7001"));
    // Here the wait is expected to run out: no question may appear within half a second.
    EXPECT_FALSE(waitUntil([] { return question() != nullptr; }, 500));
    EXPECT_FALSE(QFile::exists(output));

    // Always, with no printer left: the failure shows over the page.
    settings.preferences.receiptPrintMode = ReceiptPrintMode::always;
    // The queue goes before the sale is finished, so the print finds no printer when it looks for
    // one.
    server->removeQueue(QStringLiteral("receipt"));
    finish(QStringLiteral("order-C-7001"));
    EXPECT_TRUE(waitUntil([&] { return lastFlash(page.window()) == l10n("PRINT_FAILED_NO_PRINTER"); }))
        << lastFlash(page.window()).toStdString();
    EXPECT_EQ(question(), nullptr) << "always prints without asking";
}

// The question is the kit's dialog, readable in Russian and English: Enter prints (the confirm has
// the focus), Escape does not.
TEST_F(SaleReceiptPrinting, theQuestionPrintsOnEnterAndNotOnEscape) {
    AppStyle::install(*qApp);
    server->addQueue(QStringLiteral("receipt"), QStringLiteral("Receipt printer"), /*isDefault=*/true);
    const QString output = server->outputOf(QStringLiteral("receipt"));
    // Each language is paired with one key: Russian with Escape, which must print nothing, and
    // English with Return, which must print.
    for (const auto& [language, key, prints] : {std::tuple{"ru", Qt::Key_Escape, false}, std::tuple{"en", Qt::Key_Return, true}}) {
        SCOPED_TRACE(language);
        Localization::initialize(QString::fromLatin1(language));
        QFile::remove(output);
        finish(QStringLiteral("order-C-7001"));
        ASSERT_TRUE(waitUntil([] { return question() != nullptr; }));
        QWidget* window = question()->window();
        // The key goes to whichever widget has the focus, so it is sent only after the confirm
        // button has received it. This also proves that Enter acts on the confirm button.
        ASSERT_TRUE(waitUntil([&] { return window->focusWidget() == question()->confirmButton(); }));
        EXPECT_TRUE(expectReadableAt(*window, window->size()).isEmpty());
        saveScreen(*window, QStringLiteral("sale_print_question_%1").arg(QString::fromLatin1(language)));
        QTest::keyClick(window->focusWidget(), key);
        // The old dialog must be gone before the next round, or that round would find it and take
        // it for its own question.
        ASSERT_TRUE(waitUntil([] { return question() == nullptr; }));
        if (prints) {
            EXPECT_TRUE(server->waitForOutput(QStringLiteral("receipt")).startsWith("%PDF"));
        } else {
            EXPECT_TRUE(server->waitForOutput(QStringLiteral("receipt"), 1500).isEmpty());
        }
    }
    // The language is global to the process, so it is set back for the tests that follow.
    Localization::initialize(QStringLiteral("ru"));
}

// A failed print says why, as the print service tells: a queue that refuses the job, no queue at
// all, no print service to ask; each notice offers the printer settings, and its button opens them.
// The notices are drawn at the till's smaller window in Russian and English.
TEST_F(SaleReceiptPrinting, aFailedPrintSaysWhyAndOpensThePrinterSettings) {
    settings.preferences.receiptPrintMode = ReceiptPrintMode::always;
    AppStyle::install(*qApp);
    page.window()->resize(1366, 768);
    server->addQueue(QStringLiteral("receipt"), QStringLiteral("Receipt printer"), /*isDefault=*/true);
    // The suite's scheduler is named again however the test ends.
    struct Restore {
        QByteArray was = qgetenv("CUPS_SERVER");
        ~Restore() { qputenv("CUPS_SERVER", was); }
    } restore;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* key;
    };
    // The cases run in this order and build on each other. The first replaces the plain queue with
    // a label printer of the same name, the second stops that same queue, the third removes it,
    // and the last leaves the queues alone but names a socket that does not exist. The stopped
    // queue still has the 30x20 mm driver, yet the notice expected for it is the general one and
    // not the paper size.
    const std::vector<Case> cases = {
        {"a driver with no paper the receipt fits on",
         [&] {
             server->removeQueue(QStringLiteral("receipt"));
             server->addDriverQueue(QStringLiteral("receipt"), QStringLiteral("Label printer"),
                                    TestCupsServer::pdfPrinterDriver(QStringLiteral("Label printer 30x20"),
                                                                     {{QStringLiteral("L30x20"), 30, 20}}));
         },
         "PRINT_FAILED_PAPER_SIZE"},
        {"stopped queue", [&] { server->stopQueue(QStringLiteral("receipt")); }, "PRINT_FAILED"},
        {"no queue", [&] { server->removeQueue(QStringLiteral("receipt")); }, "PRINT_FAILED_NO_PRINTER"},
        {"no print service", [] { qputenv("CUPS_SERVER", "/nonexistent/marvo-cups.sock"); }, "PRINT_FAILED_NO_PRINT_SERVICE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        for (const char* language : {"ru", "en"}) {
            Localization::initialize(QString::fromLatin1(language));
            // A bar left by the round before could satisfy the wait below or be measured in place
            // of the new one. findChildren returns a list of its own, so deleting the bars does
            // not disturb the loop.
            for (auto* bar : page.window()->findChildren<AppFlashBar*>()) delete bar;
            finish(QStringLiteral("order-C-7001"));
            AppFlashBar* bar = nullptr;
            // The assignment inside the condition leaves bar pointing at the matching notice for
            // the checks after it. The text is compared in the current language, so an
            // untranslated notice fails too.
            ASSERT_TRUE(waitUntil([&] { return (bar = lastBar(page.window())) != nullptr && bar->message() == l10n(c.key); }, 10000))
                << lastFlash(page.window()).toStdString();
            ASSERT_NE(bar->actionButton(), nullptr) << "no way to the printer settings";
            EXPECT_EQ(bar->actionButton()->params().text, l10n("PRINT_FAILED_OPEN_SETTINGS"));
            // Once it has slid in, the card with its button stands inside the window.
            ASSERT_TRUE(waitUntil([&] { return bar->findChildren<QPropertyAnimation*>().isEmpty(); }, 3000));
            EXPECT_TRUE(page.window()->rect().contains(bar->geometry())) << "the notice leaves the window";
            if (std::string(c.key) == "PRINT_FAILED_NO_PRINT_SERVICE") {
                saveScreen(*page.window(), QStringLiteral("sale_print_failed_no_print_service_%1_1366x768").arg(QString::fromLatin1(language)));
            }
            if (std::string(c.key) == "PRINT_FAILED_PAPER_SIZE") {
                EXPECT_TRUE(expectReadableAt(*page.window(), page.window()->size()).isEmpty());
                saveScreen(*page.window(), QStringLiteral("sale_print_failed_paper_size_%1_1366x768").arg(QString::fromLatin1(language)));
            }
        }
        // The button is pressed once per case, on the notice left by the English round. Comparing
        // with the count before the click keeps the check independent of earlier cases.
        const int before = settingsOpened;
        QTest::mouseClick(lastBar(page.window())->actionButton(), Qt::LeftButton);
        EXPECT_EQ(settingsOpened, before + 1);
        EXPECT_TRUE(waitUntil([&] { return lastBar(page.window()) == nullptr; })) << "the notice goes with its way onward";
    }
}

}  // namespace
