#pragma once

#include <QString>

#include <functional>

#include "core/async/stream.h"

class QWidget;

namespace marvo {

class PrintJobGuard;
class PrinterServiceResolver;
class PrinterSettingsRepository;

// Prints the receipt of every order id `requests` carries (a finished sale, or a postponed one the
// cashier wants on paper) as the receipt print mode says: always, never, or after asking
// "SALE_PRINT_RECEIPT_QUESTION" over `page`. A failed print is shown over the page, saying why
// when the system's printers tell, with the way to the printer settings (`openPrinterSettings`;
// none: no way offered). Lives as long as `page`; the services outlive it.
void printSaleReceipts(QWidget& page, Stream<QString> requests, PrintJobGuard& guard, PrinterServiceResolver& resolver,
                       PrinterSettingsRepository& settings, std::function<void()> openPrinterSettings = {});

}  // namespace marvo
