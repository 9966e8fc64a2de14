#include "features/price_tags/data/price_tag_printer.h"

#include "core/services/logging/log.h"
#include "core/utils/printer/system_print_service.h"

namespace marvo {

QCoro::Task<bool> PriceTagPrinter::hasPrinters() {
    auto listing = _printers.listPrinters();
    const std::vector<Printer> printers = co_await listing;
    co_return !printers.empty();
}

QCoro::Task<bool> PriceTagPrinter::printPdf(QSizeF pageSizePt, QByteArray pdf) {
    auto listing = _printers.listPrinters();
    const std::vector<Printer> printers = co_await listing;
    std::optional<QString> saved;
    if (!printers.empty() && _savedUrl) {
        auto asking = _savedUrl();
        saved = co_await asking;
    }
    const std::optional<Printer> printer = selectSystemPrinter(printers, saved);
    if (!printer) {
        Log::w(QStringLiteral("[PriceTag] no system printers available"));
        co_return false;
    }
    auto printing = _printers.printPdf(*printer, QStringLiteral("MARVO PRICE TAG"), pageSizePt, pdf);
    const bool printed = co_await printing;
    co_return printed;
}

}  // namespace marvo
