#pragma once

#include <QString>

namespace marvo::number_field_text {

// The number a field's text holds, read by the shared range reader of amount and quantity fields
// (blanks ignored, a comma and a point alike, at most `ParseExtensions::maxFieldNumber`); 0 for a
// blank and for a text the field refuses (not a number, or out of range), which is never applied.
// `toNumber` takes nothing below zero; `toNum` does.
[[nodiscard]] double toNumber(const QString& text);
[[nodiscard]] double toNum(const QString& text);
// A number, or the start of one, with at most 3 decimals after its separator, written as the
// language's ("1.2345" -> "1,234" in Russian, "1," -> "1." in English); any other text as typed,
// for the field to refuse ("1.2.3" is no number, never made into 1.23).
[[nodiscard]] QString removeDot(const QString& text);
// Spaces removed, the digits of the whole part grouped by thousands (leading zeros dropped), the
// rest from the decimal separator on as typed, that separator written as the language's; a whole
// part that is not digits stays as it is.
[[nodiscard]] QString groupThousands(const QString& text);

}  // namespace marvo::number_field_text
