/*
 * Cuts a 13-digit scale barcode by position into prefix, item code and amount, giving an empty
 * result for other codes.
 */
#include "core/utils/helpers/sale_helpers.h"

namespace marvo {

ScaleBarcodeInfo SaleHelpers::getScaleInfosFromScaleBarcode(const QString& code) {
    if (code.size() != 13) return {};
    const bool weighed = code.startsWith(QLatin1String("20"));
    if (!weighed && !code.startsWith(QLatin1String("21"))) return {};
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    const int scaleCode = code.mid(2, 5).toInt();
    const std::int64_t raw = code.mid(7, 5).toLongLong();
    if (scaleCode == 0) return {};
    // "2000123015004" gives code 123 and 1500 / 1000 = 1.5; prefix "21" keeps 1500 whole.
    if (weighed) return {true, scaleCode, static_cast<double>(raw) / 1000.0};
    return {true, scaleCode, raw};
}

}  // namespace marvo
