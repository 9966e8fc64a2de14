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
    QString failureKey;  // set for one state, then empty again

    [[nodiscard]] bool isBusy() const { return isLoading || isSaving || isSizeSaving || isPrinting; }
    bool operator==(const PrinterSettingsState&) const = default;
};

struct ReceiptPrintModeState {
    ReceiptPrintModeState() = default;
    int mode = 0;  // ReceiptPrintMode as its position: always, never, ask
    bool isLoading = true;
    bool isSaving = false;
    QString failureKey;
    bool operator==(const ReceiptPrintModeState&) const = default;
};

}  // namespace marvo
