/*
 * Picks a system printer, has the receipt rendered as a PDF and hands it over for printing, one
 * awaited step after another. The printer comes first, so no receipt is rendered when none can be
 * chosen. Failures end as false, except PaperSizeUnavailable, which reaches the caller.
 */
#include "features/printing/pdf_printer_service.h"

#include <exception>
#include <stdexcept>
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
        // An empty list is only logged here; the missing selection below is what ends the call.
        if (printers.empty()) Log::w(QStringLiteral("[PdfPrinter] no system printers available"));
        const std::optional<Printer> printer = selectSystemPrinter(printers, printerUrl);
        if (!printer) {
            Log::w(QStringLiteral("[PdfPrinter] no target printer resolved url=") + printerUrl.value_or(QString()));
            co_return false;
        }
        // Both arguments are moved from here, so later code must not read them.
        auto building = _files.orderReceiptFile(std::move(order), std::move(orderId), paperSizeMm);
        const std::optional<GeneratedPdfFile> receipt = co_await building;
        if (!receipt) co_return false;
        // A printer whose pages are shorter than the receipt gets it on several of them.
        SystemPrintService::PageSplit split;
        // The lambda holds its own copy of the page function and so does not depend on the local
        // receipt. Without one, the splitter stays empty.
        if (receipt->pages)
            split = [pages = receipt->pages](qreal pageHeightPt) -> QByteArray {
                try {
                    return pages(pageHeightPt).bytes;
                } catch (const std::invalid_argument&) {
                    return {};  // a page too short for the roll's margins
                }
            };
        auto printing = _printers.printSplittablePdf(*printer, QStringLiteral("Receipt"), receipt->pageSizePt,
                                                     receipt->bytes, std::move(split));
        const bool printed = co_await printing;
        co_return printed;
    } catch (const PaperSizeUnavailable&) {
        // Must stay ahead of the catch-all, which would turn it into a plain false.
        throw;  // the cashier is told what the printer lacks
    } catch (...) {
        Log::e(QStringLiteral("PdfPrinterService.printOrderReceipt failed"), std::current_exception());
        co_return false;
    }
}

}  // namespace marvo
