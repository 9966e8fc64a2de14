#pragma once

#include <QString>

#include <optional>

#include "features/printer_settings/domain/entities/receipt_print_mode.h"
#include "shared/domain/record.h"

namespace marvo {

// The device-local printer settings as read at one moment.
struct PrintingPreferencesEntity {
    std::optional<QString> receiptPrinterUrl;
    std::optional<QString> priceTagPrinterUrl;
    int paperSizeMm = 80;
    bool hasExplicitPaperSize = false;
    ReceiptPrintMode receiptPrintMode = ReceiptPrintMode::always;
};
template <>
struct EntityOf<PrintingPreferencesEntity> {
    using T = PrintingPreferencesEntity;
    static constexpr auto name = "PrintingPreferencesEntity";
    static constexpr auto fields = std::tuple{
        entityField("receiptPrinterUrl", &T::receiptPrinterUrl),
        entityField("priceTagPrinterUrl", &T::priceTagPrinterUrl),
        entityField("paperSizeMm", &T::paperSizeMm),
        entityField("hasExplicitPaperSize", &T::hasExplicitPaperSize),
        entityField("receiptPrintMode", &T::receiptPrintMode),
    };
};

}  // namespace marvo
