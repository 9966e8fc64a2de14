/*
 * Holds one snapshot of the saved printer settings and lists its members for the generic record
 * code.
 */
#pragma once

#include <QString>

#include <optional>

#include "shared/domain/receipt_print_mode.h"
#include "shared/domain/record.h"

namespace marvo {

// The device-local printer settings as read at one moment.
struct PrintingPreferencesEntity {
    // The saved choice as it stands, which may name a printer that is no longer installed; nullopt
    // when none was saved.
    std::optional<QString> receiptPrinterUrl;
    std::optional<QString> priceTagPrinterUrl;
    int paperSizeMm = 80;
    // Tells a saved width from the default 80; only a width that was not saved may be replaced by
    // the printer's own.
    bool hasExplicitPaperSize = false;
    ReceiptPrintMode receiptPrintMode = ReceiptPrintMode::always;
};
template <>
struct Fields<PrintingPreferencesEntity> {
    using T = PrintingPreferencesEntity;
    static constexpr auto name = "PrintingPreferencesEntity";
    static constexpr auto fields = entries(
        field("receiptPrinterUrl", &T::receiptPrinterUrl),
        field("priceTagPrinterUrl", &T::priceTagPrinterUrl),
        field("paperSizeMm", &T::paperSizeMm),
        field("hasExplicitPaperSize", &T::hasExplicitPaperSize),
        field("receiptPrintMode", &T::receiptPrintMode)
    );
};

}  // namespace marvo
