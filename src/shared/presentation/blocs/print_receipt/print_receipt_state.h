#pragma once

#include <QString>

#include "shared/domain/record.h"

namespace marvo {

struct PrintReceiptState {
    // Message key of the last failed print; empty when there is nothing to report. It says why
    // when the system's printers tell: "PRINT_FAILED_NO_PRINT_SERVICE" (no print service to ask),
    // "PRINT_FAILED_NO_PRINTER" (no printer added); else "PRINT_FAILED".
    QString failureKey;
};
template <>
struct Fields<PrintReceiptState> {
    using T = PrintReceiptState;
    static constexpr auto name = "PrintReceiptState";
    static constexpr auto fields = entries(field("failureKey", &T::failureKey));
};

}  // namespace marvo
