#pragma once

#include <QString>

#include <array>
#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// What happens after a sale; the order is the order of the setting's labels.
enum class ReceiptPrintMode { always, never, ask };

template <>
struct EnumNames<ReceiptPrintMode> {
    static constexpr const char* typeName = "ReceiptPrintMode";
    static constexpr std::array<const char*, 3> names{"always", "never", "ask"};
};

// The value whose name equals `text` exactly; anything else, or nothing, is `always`, so that a
// damaged setting never stops receipts from printing.
[[nodiscard]] ReceiptPrintMode parseReceiptPrintMode(const std::optional<QString>& text);
[[nodiscard]] QString receiptPrintModeName(ReceiptPrintMode mode);

}  // namespace marvo
