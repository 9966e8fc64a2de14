#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "features/printer_settings/domain/entities/printer_device_entity.h"

namespace marvo {

struct PrinterSettingsState {
    std::vector<PrinterDeviceEntity> printers;
    std::optional<QString> receiptPrinterUrl;
    std::optional<QString> priceTagPrinterUrl;
    int paperSizeMm = 80;
    std::vector<int> paperSizesMm{80, 72, 58};  // only grows while the page is open
    std::optional<QByteArray> preview;
    bool previewFailed = false;
    bool isLoading = true;
    bool isSaving = false;
    bool isSizeSaving = false;
    bool isPrinting = false;

    [[nodiscard]] bool isBusy() const { return isLoading || isSaving || isSizeSaving || isPrinting; }
    bool operator==(const PrinterSettingsState&) const = default;
};

struct ReceiptPrintModeState {
    ReceiptPrintModeState() = default;
    int mode = 0;  // ReceiptPrintMode as its position: always, never, ask
    bool isLoading = true;
    bool isSaving = false;
    bool loadFailed = false;  // the mode could not be read: the chooser offers a retry
    bool operator==(const ReceiptPrintModeState&) const = default;
};

// A failure the page tells the cashier about once: a message key.
struct PrinterSettingsNotice {
    QString key;
    bool operator==(const PrinterSettingsNotice&) const = default;
};

}  // namespace marvo
