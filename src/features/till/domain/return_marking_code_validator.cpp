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

std::optional<QString> ReturnMarkingCodeValidator::gtinFromCode(const QString& code) {
    const auto n = code.size();
    if (n != 31 && n != 35 && n != 37 && n != 83) return std::nullopt;
    for (QChar c : code)
        if (!isMarkingCodeCharacter(c)) return std::nullopt;
    if (!code.startsWith(QLatin1String("01"))) return std::nullopt;
    if (code.mid(16, 2) != QLatin1String("21")) return std::nullopt;
    const QString gtin = code.mid(2, 14);
    if (!asciiDigits(gtin)) return std::nullopt;
    return gtin;
}

std::optional<QString> ReturnMarkingCodeValidator::normalizeProductBarcode(const std::optional<QString>& barcode) {
    if (!barcode || barcode->isEmpty() || barcode->size() > 14 || !asciiDigits(*barcode)) return std::nullopt;
    return barcode->rightJustified(14, QLatin1Char('0'));
}

bool ReturnMarkingCodeValidator::belongsToProduct(const QString& markingCode, const std::optional<QString>& productBarcode) {
    const auto gtin = gtinFromCode(markingCodeOfScan(markingCode));
    const auto barcode = normalizeProductBarcode(productBarcode);
    return gtin && barcode && *gtin == *barcode;
}

}  // namespace marvo
