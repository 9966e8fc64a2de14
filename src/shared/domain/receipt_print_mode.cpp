#include "shared/domain/receipt_print_mode.h"

namespace marvo {

ReceiptPrintMode parseReceiptPrintMode(const std::optional<QString>& text) {
    if (!text) return ReceiptPrintMode::always;
    return enumFromName<ReceiptPrintMode>(*text).value_or(ReceiptPrintMode::always);
}

QString receiptPrintModeName(ReceiptPrintMode mode) {
    return QString::fromLatin1(enumName(mode));
}

}  // namespace marvo
