/*
 * Draws receipts, the orders report and the printer settings page with fixed sample data and saves
 * them as images. The documents go from input structs through the real renderers to PDF bytes,
 * which are then rasterised and stacked into one picture. The page runs against in-memory
 * repositories and is captured in both languages. Every test shares a fixture that skips unless an
 * output folder is named.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QTest>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/main_window/public/app_settings_repository.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "features/printer_settings/presentation/printer_settings_page.h"
#include "features/printing/public/orders_report_document.h"
#include "features/printing/documents/receipt_document.h"
#include "printing/receipt_fixtures.h"
#include "support/run_sync.h"
#include "support/window_sizes.h"

using namespace marvo;
using namespace marvo::test;

// Renders the printed documents and the printer settings page to PNG under docs/screens, for
// people to look at. Runs only when MARVO_SCREENS_DIR names the folder to write to.
namespace {

QString screensDir() { return qEnvironmentVariable("MARVO_SCREENS_DIR"); }

// Every page of `pdf` stacked, at `scale` pixels per point, on white with a thin frame.
QImage pagesOf(const QByteArray& pdf, double scale) {
    // QBuffer keeps a pointer to the array, and the document reads through the buffer. The copy,
    // the buffer and the document are therefore declared in this order, so each outlives the one
    // that uses it.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    std::vector<QImage> pages;
    int width = 0, height = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        // PDF sizes are in points, so the scale is pixels per point: a page 200 points wide
        // becomes 600 pixels at scale 3.
        const QImage page = document.render(i, (document.pagePointSize(i) * scale).toSize());
        width = std::max(width, page.width());
        // Each page brings the 24 pixel gap below it, and the sheet adds one more above the first.
        // Two pages of 100 and 200 pixels give 124 + 224 + 24 = 372, with the pages drawn at 24
        // and 148.
        height += page.height() + 24;
        pages.push_back(page);
    }
    QImage sheet(width + 48, height + 24, QImage::Format_RGB32);
    sheet.fill(QColor(0xE4, 0xE7, 0xEC));
    QPainter painter(&sheet);
    int y = 24;
    for (const QImage& page : pages) {
        // The rendered page can have a transparent background, so white paper is laid under it;
        // without that the grey sheet would show through the text.
        painter.fillRect(QRect(24, y, page.width(), page.height()), Qt::white);
        painter.drawImage(24, y, page);
        y += page.height() + 24;
    }
    return sheet;
}

// Settings that are read but never changed: the saves complete without storing anything, so the
// page shows the same state in every run.
class ShownSettings : public PrinterSettingsRepository {
public:
    QCoro::Task<PrintingPreferencesEntity> getPreferences() override {
        // The chosen printers are given by id and match two of the devices listed below, so the
        // page can show their names.
        co_return PrintingPreferencesEntity{QStringLiteral("xp80"), QStringLiteral("labels"), 80, true, ReceiptPrintMode::ask};
    }
    QCoro::Task<> saveReceiptPrinter(QString) override { co_return; }
    QCoro::Task<> savePriceTagPrinter(QString) override { co_return; }
    QCoro::Task<> savePaperSize(int) override { co_return; }
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode) override { co_return; }
    QCoro::Task<PrinterDevicesEntity> getDevices() override {
        co_return PrinterDevicesEntity{{{QStringLiteral("xp80"), QStringLiteral("XPrinter XP-80C (USB)"), false},
                                        {QStringLiteral("labels"), QStringLiteral("Godex G500 label printer"), false},
                                        {QStringLiteral("office"), QStringLiteral("HP LaserJet office"), true}},
                                       QStringLiteral("xp80"),
                                       QStringLiteral("labels")};
    }
    QCoro::Task<std::vector<int>> getReceiptPaperWidthsMm(QString) override { co_return std::vector<int>{80, 58}; }
    QCoro::Task<std::optional<QByteArray>> buildDemoReceipt(int paperSizeMm) override {
        // The preview is a real receipt rendered at the width asked for, not a stored picture. The
        // sale time is fixed so that repeated runs draw the same one.
        ReceiptInput input;
        input.order = DemoReceiptLocalSource::demoOrder(std::nullopt, QDateTime(QDate(2026, 3, 12), QTime(14, 25, 7)));
        std::optional<QByteArray> bytes = renderReceipt(input, paperSizeMm).bytes;
        co_return bytes;
    }
    QCoro::Task<bool> printDemoReceipt() override { co_return true; }
};

class ShownAppSettings : public AppSettingsRepository {
public:
    QCoro::Task<AppSettingsEntity> getSettings() override {
        AppSettingsEntity settings;
        // The one setting given a value here; the others keep their defaults.
        settings.readScaleWeight = true;
        co_return settings;
    }
    QCoro::Task<> updateSettings(AppSettingsEntity) override { co_return; }
    QCoro::Task<> updatePriceTagPreferences(std::optional<QString>, std::optional<PriceTagQuantityMode>) override {
        co_return;
    }
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no folder is made
        // and nothing is drawn. A variable that is set but empty counts as not set.
        if (qEnvironmentVariableIsEmpty("MARVO_SCREENS_DIR")) GTEST_SKIP() << "set MARVO_SCREENS_DIR to write the screens";
        QDir().mkpath(screensDir());
    }
};

TEST_F(Screens, receiptsAndReport) {
    Localization::initialize(QStringLiteral("ru"));
    ReceiptInput input;
    // The total follows from the lines: 38900 for the tea, 4 x 12500 less 10 percent = 45000 for
    // the sugar and 2 x 4000 = 8000 for the bread make 91900.
    input.order = anOrder(QStringLiteral("SALE"), QStringLiteral("A-000123"),
                          {aLine(QStringLiteral("Чай зелёный Ahmad Tea, 100 пакетиков по 2 г, упаковка с ярлыками"), 38900, 1, 0, 0, QStringLiteral("Азиз")),
                           aLine(QStringLiteral("Сахар-песок 1 кг"), 12500, 4, 0, 10, QStringLiteral("Азиз")),
                           aLine(QStringLiteral("Хлеб"), 4000, 2, 0, 0, QStringLiteral("Малика"))},
                          91900,
                          {aPayment(QStringLiteral("Наличные"), 50000, 3100), aPayment(QStringLiteral("Uzcard"), 25000)});
    // The builder has already filled in the detail and its user, so both can be reached without a
    // check.
    input.order.orderDetail->user->name = QStringLiteral("Дилноза Каримова");
    DebtEntity debt;
    // The debt closes the sum: 50000 less 3100 returned is 46900, the second payment adds 25000,
    // and 20000 owed brings it to 91900.
    debt.amount = 20000;
    input.order.debt = debt;
    EposInfoEntity epos;
    epos.qrCodeUrl = QStringLiteral("https://ofd.soliq.uz/check?t=EP000000000123&r=42&c=20260314101500&s=318466471925");
    epos.terminalId = QStringLiteral("EP000000000123");
    epos.receiptSeq = QStringLiteral("42");
    epos.fiscalSign = QStringLiteral("318466471925");
    input.order.eposInfo = epos;
    input.shop = aShop(QStringLiteral("12"));
    input.cheque = aTemplate();
    // The positions are those of aTemplate. The barcode and the last option keep the names given
    // there.
    input.cheque->chequeItems[0].chequeOption.name = QStringLiteral("Магазин");
    input.cheque->chequeItems[1].chequeOption.name = QStringLiteral("Кассир");
    input.cheque->chequeItems[2].chequeOption.name = QStringLiteral("Продавцы");
    input.cheque->chequeItems[3].chequeOption.name = QStringLiteral("Телефон");
    input.cheque->displayText = QStringLiteral("<p align=\"center\"><b>Спасибо за покупку!</b><br>Обмен и возврат в течение 14 дней с чеком.</p>");
    // The same input is rendered at both paper widths, so the two pictures differ only by layout.
    ASSERT_TRUE(pagesOf(renderReceipt(input, 58).bytes, 3).save(screensDir() + QStringLiteral("/receipt_58mm.png")));
    ASSERT_TRUE(pagesOf(renderReceipt(input, 80).bytes, 3).save(screensDir() + QStringLiteral("/receipt_80mm.png")));

    OrdersReportInput report;
    report.periodStart = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    report.periodEnd = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
    report.userFirstName = QStringLiteral("Дилноза");
    report.userLastName = QStringLiteral("Каримова");
    report.printedAt = QDateTime(QDate(2026, 3, 31), QTime(21, 5, 12));
    // The sale above is used again beside a return and an exchange, so the statistics cover three
    // order types. The sale must be complete by now, debt included.
    report.stats = ordersStatsOf({input.order,
                                  anOrder(QStringLiteral("RETURN"), QStringLiteral("R-1"), {aLine(QStringLiteral("Хлеб"), 4000, 2, 1)}, 4000,
                                          {aPayment(QStringLiteral("Наличные"), 4000)}),
                                  anOrder(QStringLiteral("EXCHANGE"), QStringLiteral("E-1"), {aLine(QStringLiteral("Хлеб"), 4000, 2, 1)}, 4000,
                                          {aPayment(QStringLiteral("Uzcard"), 4000)})});
    ASSERT_TRUE(pagesOf(renderOrdersReport(report, 80).bytes, 3).save(screensDir() + QStringLiteral("/orders_report_80mm.png")));
}

TEST_F(Screens, printerSettingsPage) {
    // As the application draws it: its stylesheet gives the page its white body and framed preview.
    const QFont font = QApplication::font();
    const QString sheet = qApp->styleSheet();
    AppStyle::install(*qApp);
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(QString::fromLatin1(locale));
        ShownSettings settings;
        // The page gets a bare pointer to this cubit. Declared before the page, the cubit is
        // destroyed after it.
        auto appSettings = std::make_shared<AppSettingsCubit>(std::make_shared<ShownAppSettings>());
        // Loaded to the end before the page is built, so the page starts with the settings in
        // place.
        test::runSync(appSettings->loadSettings());
        PrinterSettingsPage page(settings, appSettings.get());
        page.resize(test::smallWindow);
        page.show();
        // The preview arrives later than the window, so an idle page alone is not enough: the
        // picture is taken only once there is a preview as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.cubit().state().isBusy() && page.cubit().state().preview; }, 10000));
        // At both till window sizes, every text readable whole.
        test::expectReadableAtBothSizes(page, QStringLiteral("printer_settings_") + QString::fromLatin1(locale));
    }
    qApp->setStyleSheet(sheet);
    QApplication::setFont(font);
}

}  // namespace
