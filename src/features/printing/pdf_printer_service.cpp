#include "features/printing/pdf_printer_service.h"

#include <exception>
#include <utility>

#include "core/services/logging/log.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printing/public/app_files.h"
#include "shared/domain/order_entity.h"

namespace marvo {

QCoro::Task<bool> PdfPrinterService::printOrderReceipt(std::optional<OrderEntity> order, int paperSizeMm,
                                                       std::optional<QString> printerUrl,
                                                       std::optional<QString> orderId) {
    try {
        auto listing = _printers.listPrinters();
        const std::vector<Printer> printers = co_await listing;
        if (printers.empty()) Log::w(QStringLiteral("[PdfPrinter] no system printers available"));
        const std::optional<Printer> printer = selectSystemPrinter(printers, printerUrl);
        if (!printer) {
            Log::w(QStringLiteral("[PdfPrinter] no target printer resolved url=") + printerUrl.value_or(QString()));
            co_return false;
        }
        auto building = _files.orderReceiptFile(std::move(order), std::move(orderId), paperSizeMm);
        const std::optional<GeneratedPdfFile> receipt = co_await building;
        if (!receipt) co_return false;
        auto printing = _printers.printPdf(*printer, QStringLiteral("Receipt"), receipt->pageSizePt, receipt->bytes);
        const bool printed = co_await printing;
        co_return printed;
    } catch (const PaperSizeUnavailable&) {
        throw;  // the cashier is told what the printer lacks
    } catch (...) {
        Log::e(QStringLiteral("PdfPrinterService.printOrderReceipt failed"), std::current_exception());
        co_return false;
    }
}

}  // namespace marvo
