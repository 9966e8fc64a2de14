#pragma once

#include "core/utils/printer/printer_service.h"

namespace marvo {

class AppFiles;
class SystemPrintService;

// Prints receipts as PDF documents straight to a system printer, without a dialog.
class PdfPrinterService : public PrinterService {
public:
    PdfPrinterService(AppFiles& files, SystemPrintService& printers) : _files(files), _printers(printers) {}

    QCoro::Task<bool> printOrderReceipt(std::optional<OrderEntity> order, int paperSizeMm,
                                        std::optional<QString> printerUrl, std::optional<QString> orderId) override;

private:
    AppFiles& _files;
    SystemPrintService& _printers;
};

}  // namespace marvo
