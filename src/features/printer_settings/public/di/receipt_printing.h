#pragma once

#include <memory>

namespace marvo {

class PrintReceiptCubit;
class ServiceLocator;

// The receipt printing a selling screen's checkout prints through: the program's print job guard
// and printers with the session's printer settings. None when the session has no printer.
[[nodiscard]] std::shared_ptr<PrintReceiptCubit> receiptPrinting(ServiceLocator& locator);

}  // namespace marvo
