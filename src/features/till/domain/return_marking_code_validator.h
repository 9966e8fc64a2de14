#pragma once

#include <QString>

#include <optional>

namespace marvo {

// Whether a scanned GS1 marking code belongs to a product: the code's GTIN (characters 3 to 16
// of a code that starts "01" and names its serial, "21", at 17-18 or, when it keeps its field
// boundaries, after a separator; a code without them is one of the known forms, of length 31,
// 35, 37 or 83) equals the product's barcode left-padded with zeros to 14 digits.
class ReturnMarkingCodeValidator {
public:
    [[nodiscard]] static bool belongsToProduct(const QString& markingCode, const std::optional<QString>& productBarcode);
    [[nodiscard]] static std::optional<QString> gtinFromCode(const QString& scanned);
    [[nodiscard]] static std::optional<QString> normalizeProductBarcode(const std::optional<QString>& barcode);
};

}  // namespace marvo
