#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "features/printer_settings/domain/entities/printer_device_entity.h"
#include "features/printer_settings/domain/entities/printing_preferences_entity.h"
#include "shared/domain/receipt_print_settings.h"

namespace marvo {

// A printer setting that did not read back as written.
class PrinterSettingsSaveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The workstation's printer settings. Every read is taken from the settings store at the
// moment of the call; every save is verified by reading the key back. The receipt printing reads
// them as ReceiptPrintSettings (over getPreferences and getDevices).
class PrinterSettingsRepository : public ReceiptPrintSettings {
public:

    virtual QCoro::Task<PrintingPreferencesEntity> getPreferences() = 0;
    virtual QCoro::Task<> saveReceiptPrinter(QString url) = 0;
    virtual QCoro::Task<> savePriceTagPrinter(QString url) = 0;
    virtual QCoro::Task<> savePaperSize(int paperSizeMm) = 0;
    virtual QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode mode) = 0;

    // The system printers with the saved choices resolved among them. Throws when the print
    // service cannot be asked. (Not pure: controllers that only read the preferences need not
    // provide the rest.)
    virtual QCoro::Task<PrinterDevicesEntity> getDevices();
    // The receipt widths the printer takes, in mm; empty when the host cannot tell.
    virtual QCoro::Task<std::vector<int>> getReceiptPaperWidthsMm(QString printerUrl);
    // The demo receipt's PDF at `paperSizeMm`; none when it cannot be made.
    virtual QCoro::Task<std::optional<QByteArray>> buildDemoReceipt(int paperSizeMm);
    // Prints the demo receipt on the saved receipt printer at the saved width.
    virtual QCoro::Task<bool> printDemoReceipt();

    QCoro::Task<ReceiptPrintPreferences> receiptPrintPreferences() override;
    QCoro::Task<bool> hasPrinters() override;
};

}  // namespace marvo
