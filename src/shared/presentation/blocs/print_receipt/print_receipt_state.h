#pragma once

#include <QString>

#include "shared/domain/record.h"

namespace marvo {

struct PrintReceiptState {
    // Message key of the last failed print; empty when there is nothing to report.
    QString failureKey;
};
template <>
struct Fields<PrintReceiptState> {
    using T = PrintReceiptState;
    static constexpr auto name = "PrintReceiptState";
    static constexpr auto fields = entries(field("failureKey", &T::failureKey));
};

}  // namespace marvo
