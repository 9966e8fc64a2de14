#pragma once

#include <QString>

namespace marvo::number_field_text {

// Digits and points only ("[^0-9.]" removed; so never negative); empty gives 0, a text that does
// not read as one number (two points, a lone ".") gives 0.
[[nodiscard]] double toNumber(const QString& text);
// Digits, "-" and points kept and read; failing that the text with "," as "."; failing that 0.
[[nodiscard]] double toNum(const QString& text);
// At most 3 decimals after the first point; later points dropped ("1.2345" -> "1.234",
// "1.2.3" -> "1.23", "1.." -> "1.").
[[nodiscard]] QString removeDot(const QString& text);
// Spaces removed, the whole part grouped by thousands, the rest from the point on as typed.
[[nodiscard]] QString groupThousands(const QString& text);

}  // namespace marvo::number_field_text
