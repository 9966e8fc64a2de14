#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shared/domain/receipt_print_mode.h"

namespace marvo {

// What printing a receipt reads of the workstation's printer settings.
struct ReceiptPrintPreferences {
    ReceiptPrintMode mode = ReceiptPrintMode::always;
    int paperSizeMm = 80;
    std::optional<QString> printerUrl;
};

// The printer settings as the receipt printing reads them, at the moment of each call.
class ReceiptPrintSettings {
public:
    virtual ~ReceiptPrintSettings() = default;

    virtual QCoro::Task<ReceiptPrintPreferences> receiptPrintPreferences() = 0;
    // Whether the system has a printer at all; throws SystemPrintException when the print
    // service cannot be asked.
    virtual QCoro::Task<bool> hasPrinters() = 0;
};

}  // namespace marvo
