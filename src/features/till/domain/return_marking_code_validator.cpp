#include "features/till/domain/return_marking_code_validator.h"

#include "features/till/domain/marking_code_text.h"

namespace marvo {

namespace {

bool asciiDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

std::optional<QString> ReturnMarkingCodeValidator::gtinFromCode(const QString& scanned) {
    const QString code = markingCodeOfScan(scanned);
    // A code that keeps its field boundaries says where its fields end; one without them is
    // read by the layout of the known forms, which its length names.
    if (!markingCodeHasSeparators(code)) {
        const auto n = code.size();
        if (n != 31 && n != 35 && n != 37 && n != 83) return std::nullopt;
    }
    for (QChar c : code)
        if (!isMarkingCodeCharacter(c) && c != kMarkingFieldSeparator) return std::nullopt;
    if (!code.startsWith(QLatin1String("01")) || !markingCodeHasSerialField(code)) return std::nullopt;
    const QString gtin = code.mid(2, 14);
    if (gtin.size() != 14 || !asciiDigits(gtin)) return std::nullopt;
    return gtin;
}

std::optional<QString> ReturnMarkingCodeValidator::normalizeProductBarcode(const std::optional<QString>& barcode) {
    if (!barcode || barcode->isEmpty() || barcode->size() > 14 || !asciiDigits(*barcode)) return std::nullopt;
    return barcode->rightJustified(14, QLatin1Char('0'));
}

bool ReturnMarkingCodeValidator::belongsToProduct(const QString& markingCode, const std::optional<QString>& productBarcode) {
    const auto gtin = gtinFromCode(markingCode);
    const auto barcode = normalizeProductBarcode(productBarcode);
    return gtin && barcode && *gtin == *barcode;
}

}  // namespace marvo
