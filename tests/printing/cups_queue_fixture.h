#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/services/localization/localization.h"
#include "features/printer_settings/data/data_source/printer_device_local_source.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"

namespace marvo::test {

// Printer settings as saved: the receipt goes to the queue "receipt" on 80 mm paper, in `mode`.
class SavedPrinterSettings : public PrinterSettingsRepository {
public:
    explicit SavedPrinterSettings(ReceiptPrintMode mode)
        : preferences{QStringLiteral("receipt"), std::nullopt, 80, true, mode} {}
    PrintingPreferencesEntity preferences;
    QCoro::Task<PrintingPreferencesEntity> getPreferences() override {
        PrintingPreferencesEntity result = preferences;
        co_return result;
    }
    QCoro::Task<> saveReceiptPrinter(QString) override { co_return; }
    QCoro::Task<> savePriceTagPrinter(QString) override { co_return; }
    QCoro::Task<> savePaperSize(int) override { co_return; }
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode) override { co_return; }
    // The system's printers as the printer settings list them, when a print service is given.
    SystemPrintService* printers = nullptr;
    QCoro::Task<PrinterDevicesEntity> getDevices() override {
        if (!printers) {
            auto unsupported = PrinterSettingsRepository::getDevices();
            co_return co_await unsupported;
        }
        PrinterDeviceLocalSource source(*printers);
        auto listing = source.getDevices(preferences.priceTagPrinterUrl, preferences.receiptPrinterUrl);
        co_return co_await listing;
    }
};

// A suite printing through the test's own CUPS scheduler (one a suite), with the documents read
// back by pdftotext and the texts in English. Skipped only where cupsd or pdftotext is not
// installed; a scheduler that is installed but does not run fails the test.
struct CupsQueueTest : ::testing::Test {
    static void SetUpTestSuite() { server = std::make_unique<TestCupsServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        if (!server->installed()) GTEST_SKIP() << server->problem().toStdString();
        ASSERT_TRUE(server->running()) << server->problem().toStdString();
        if (!hasTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
        Localization::initialize(QStringLiteral("en"));
    }
    // Whether the suite's own set-up may go on after this one's.
    [[nodiscard]] bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    static inline std::unique_ptr<TestCupsServer> server;
};

}  // namespace marvo::test
