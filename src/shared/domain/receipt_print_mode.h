#pragma once

#include <QString>

#include <array>
#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// What happens after a sale; the order is the order of the setting's labels.
enum class ReceiptPrintMode { always, never, ask };

template <>
struct EnumDescription<ReceiptPrintMode> {
    static constexpr const char* name = "ReceiptPrintMode";
    static constexpr std::array values{
        std::pair{ReceiptPrintMode::always, "always"},
        std::pair{ReceiptPrintMode::never, "never"},
        std::pair{ReceiptPrintMode::ask, "ask"},
    };
};

// The value whose name equals `text` exactly; anything else, or nothing, is `always`, so that a
// damaged setting never stops receipts from printing.
[[nodiscard]] ReceiptPrintMode parseReceiptPrintMode(const std::optional<QString>& text);
[[nodiscard]] QString receiptPrintModeName(ReceiptPrintMode mode);

}  // namespace marvo
