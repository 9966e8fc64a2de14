#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/di/sale_receipt_printing.h"
#include "core/async/stream.h"
#include "core/services/localization/localization.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/domain/repositories/printer_settings_repository.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "printing/pdf_readers.h"
#include "printing/receipt_fixtures.h"
#include "printing/cups_queue_fixture.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// One stored sale as the receipt reads it.
class OneStoredSale : public ReceiptDataSource {
public:
    OrderEntity stored = anOrder(QStringLiteral("SALE"), QStringLiteral("C-7001"), {aLine(QStringLiteral("Yogurt 450 g"), 12500, 2)},
                                 25000, {aPayment(QStringLiteral("Card"), 25000)});
    QCoro::Task<std::optional<OrderEntity>> order(QString id) override {
        std::optional<OrderEntity> found = stored.id == id ? std::optional<OrderEntity>(stored) : std::nullopt;
        co_return found;
    }
    QCoro::Task<std::optional<ShopEntity>> shop(QString) override { co_return aShop(); }
    QCoro::Task<std::optional<ChequeEntity>> cheque(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString) override { co_return std::nullopt; }
    [[nodiscard]] std::optional<QString> setting(const QString&) const override { return std::nullopt; }
};

QMessageBox* question() {
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

QString lastFlash(QWidget* window) {
    QString out;
    for (auto* bar : window->findChildren<AppFlashBar*>()) out = bar->message();
    return out;
}

// The sale page's receipt after a finished sale, through a real CUPS queue that writes to a file.
struct SaleReceiptPrinting : CupsQueueTest {
    void SetUp() override {
        CupsQueueTest::SetUp();
        if (!ready()) return;
        page.resize(900, 700);
        page.show();
        printSaleReceipts(page, finished, guard, resolver, settings);
    }

    OneStoredSale source;
    ReceiptLogoLoader logos;
    AppFiles files{source, logos};
    CupsPrintService cups;
    PrintJobGuard guard;
    PrinterServiceResolver resolver{std::make_shared<PdfPrinterService>(files, cups)};
    SavedPrinterSettings settings{ReceiptPrintMode::ask};
    QWidget page;
    Stream<QString> finished;  // what the sale page puts out after a successful payment
};

TEST_F(SaleReceiptPrinting, asksWhenTheModeSaysSoPrintsOnYesAndShowsAFailureOverThePage) {
    server->addQueue(QStringLiteral("receipt"), QStringLiteral("Receipt printer"), /*isDefault=*/true);
    const QString output = server->outputOf(QStringLiteral("receipt"));

    // Asked, and yes: the receipt reaches the queue.
    finished.add(QStringLiteral("order-C-7001"));
    ASSERT_TRUE(waitUntil([] { return question() != nullptr; }));
    EXPECT_EQ(question()->text(), l10n("SALE_PRINT_RECEIPT_QUESTION"));
    QTest::mouseClick(question()->button(QMessageBox::Yes), Qt::LeftButton);
    const QByteArray pdf = server->waitForOutput(QStringLiteral("receipt"));
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "no receipt reached the printer";
    EXPECT_TRUE(pdfFlatText(pdf).contains(QStringLiteral("1.Yogurt 450 g")));

    // Asked, and no: nothing is printed.
    QFile::remove(output);
    finished.add(QStringLiteral("order-C-7001"));
    ASSERT_TRUE(waitUntil([] { return question() != nullptr; }));
    QTest::mouseClick(question()->button(QMessageBox::No), Qt::LeftButton);
    EXPECT_TRUE(server->waitForOutput(QStringLiteral("receipt"), 1500).isEmpty());

    // Never: neither asked nor printed.
    settings.preferences.receiptPrintMode = ReceiptPrintMode::never;
    finished.add(QStringLiteral("order-C-7001"));
    EXPECT_FALSE(waitUntil([] { return question() != nullptr; }, 500));
    EXPECT_FALSE(QFile::exists(output));

    // Always, with no printer left: the failure shows over the page.
    settings.preferences.receiptPrintMode = ReceiptPrintMode::always;
    server->removeQueue(QStringLiteral("receipt"));
    finished.add(QStringLiteral("order-C-7001"));
    EXPECT_TRUE(waitUntil([&] { return lastFlash(page.window()) == l10n("PRINT_FAILED"); })) << lastFlash(page.window()).toStdString();
    EXPECT_EQ(question(), nullptr) << "always prints without asking";
}

}  // namespace
