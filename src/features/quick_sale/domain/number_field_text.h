#pragma once

#include <QString>

namespace marvo::number_field_text {

// The number a field's text holds, read by the shared range reader of amount and quantity fields
// (blanks ignored, at most `ParseExtensions::maxFieldNumber`); 0 for a blank and for a text the
// field refuses (not a number, or out of range), which is never applied. `toNumber` takes
// nothing below zero; `toNum` does.
[[nodiscard]] double toNumber(const QString& text);
[[nodiscard]] double toNum(const QString& text);
// At most 3 decimals after the first point; later points dropped ("1.2345" -> "1.234",
// "1.2.3" -> "1.23", "1.." -> "1.").
[[nodiscard]] QString removeDot(const QString& text);
// Spaces removed, the digits of the whole part grouped by thousands (leading zeros dropped), the
// rest from the point on as typed; a whole part that is not digits stays as it is.
[[nodiscard]] QString groupThousands(const QString& text);

}  // namespace marvo::number_field_text
