/*
 * Turns the optional strings that describe a template's elements into enums. None of these parsers
 * reports an error: absent or unrecognised text gives a fallback, which is no value for a barcode
 * type and a fixed enumerator for the others.
 */
#include "features/price_tags/public/price_tag_entities.h"

namespace marvo {

PriceTagPropertyType parsePriceTagPropertyType(const std::optional<QString>& text) {
    if (!text) return PriceTagPropertyType::unknown;
    // Case matters: "Text" is not a known type.
    if (*text == QLatin1String("text")) return PriceTagPropertyType::text;
    if (*text == QLatin1String("barcode")) return PriceTagPropertyType::barcode;
    if (*text == QLatin1String("customField")) return PriceTagPropertyType::customField;
    if (*text == QLatin1String("image")) return PriceTagPropertyType::image;
    return PriceTagPropertyType::unknown;
}

// Upper-casing makes the match ignore case, so "Center" gives center. Absent, empty or other text,
// "justify" for instance, gives left.
PriceTagAlignment parsePriceTagAlignment(const std::optional<QString>& text) {
    const QString upper = text.value_or(QString()).toUpper();
    if (upper == QLatin1String("CENTER")) return PriceTagAlignment::center;
    if (upper == QLatin1String("RIGHT")) return PriceTagAlignment::right;
    return PriceTagAlignment::left;
}

std::optional<PriceTagBarcodeType> parsePriceTagBarcodeType(const std::optional<QString>& text) {
    // "EAN-8", "UPC_A" and "upc a" name the same symbologies as "EAN8" and "UPCA".
    QString upper = text.value_or(QString()).toUpper();
    upper.remove(u'-').remove(u'_').remove(u' ');
    if (upper == QLatin1String("EAN13")) return PriceTagBarcodeType::ean13;
    if (upper == QLatin1String("CODE128")) return PriceTagBarcodeType::code128;
    if (upper == QLatin1String("EAN8")) return PriceTagBarcodeType::ean8;
    if (upper == QLatin1String("UPCA")) return PriceTagBarcodeType::upcA;
    // No default symbology is put in here, so a caller can tell an unrecognised type from a chosen
    // Code 128.
    return std::nullopt;
}

// Only the whole word counts, in any case: "Percentage" gives percentage, while "percent" or
// absent text gives fixedPrice.
PriceTagDiscountType parsePriceTagDiscountType(const std::optional<QString>& text) {
    return text.value_or(QString()).toUpper() == QLatin1String("PERCENTAGE") ? PriceTagDiscountType::percentage
                                                                              : PriceTagDiscountType::fixedPrice;
}

}  // namespace marvo
