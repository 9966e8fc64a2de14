/*
 * Converts the receipt print mode to and from its stored name through the one EnumNames table.
 */
#include "features/printer_settings/domain/entities/receipt_print_mode.h"

namespace marvo {

ReceiptPrintMode parseReceiptPrintMode(const std::optional<QString>& text) {
    if (!text) return ReceiptPrintMode::always;
    const auto& names = EnumNames<ReceiptPrintMode>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index is the enum value, so the names must keep the order of the enumerators: "ask"
        // at index 2 gives ReceiptPrintMode::ask.
        if (*text == QLatin1String(names[i])) return static_cast<ReceiptPrintMode>(i);
    }
    return ReceiptPrintMode::always;
}

QString receiptPrintModeName(ReceiptPrintMode mode) {
    return QString::fromLatin1(EnumNames<ReceiptPrintMode>::names[static_cast<std::size_t>(mode)]);
}

}  // namespace marvo
