/*
 * Reshapes a number field's text after each edit and places the caret to suit. The sum formatter
 * unifies the decimal separator, regroups the whole part and leaves text it cannot read as a
 * number ungrouped; the integer formatter strips leading zeros.
 */
#include "core/utils/input_formatter/sum_text_input_formatter.h"

#include <algorithm>

#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

QString SumTextInputFormatter::_formatWithSpaces(const QString& digits) {
    QString out;
    const auto n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A space goes in wherever a multiple of three digits remains: "1234567" becomes "1 234
        // 567".
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits[i];
    }
    return out;
}

TextEditingValue SumTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                         const TextEditingValue& newValue) {
    if (newValue.text.isEmpty() || newValue.text == oldValue.text) return newValue;
    // A comma and a point are the same decimal key: the field shows the language's.
    const QChar separator = ParseExtensions::fieldDecimalSeparator();
    QString rest = ParseExtensions::withFieldDecimalSeparator(newValue.text);
    // Swapping the separator keeps the length, so the caret position still fits.
    const TextEditingValue asTyped = rest == newValue.text ? newValue : TextEditingValue::withCaret(rest, newValue.extent);
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative) rest.remove(0, 1);
    // A sign the field does not take, a lone sign or separator: as typed.
    if ((negative && !_allowNegative) || rest.isEmpty() || rest == QString(separator)) return asTyped;

    const qsizetype point = rest.indexOf(separator);
    QString whole = point < 0 ? rest : rest.left(point);
    const QString fraction = point < 0 ? QString() : rest.mid(point + 1);
    // Spaces from the previous grouping would fail the digit check and sit in the wrong places
    // after an edit.
    whole.remove(QLatin1Char(' '));
    const auto digitsOnly = [](const QString& part) {
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    if (!digitsOnly(whole) || !digitsOnly(fraction)) return asTyped;

    QString result = (negative ? QStringLiteral("-") : QString()) + _formatWithSpaces(whole);
    if (point >= 0) result += separator + fraction;
    const int length = static_cast<int>(result.size());
    const int caret = newValue.extent;
    // The caret keeps its distance from the end: "1234" with caret 4 becomes "1 234" with 5 + 4 -
    // 4 = 5. The clamp covers a caret that would land before the start.
    return TextEditingValue::withCaret(result, std::clamp(length + caret - static_cast<int>(newValue.text.size()), 0, length));
}

TextEditingValue PositiveIntTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                                 const TextEditingValue& newValue) {
    qsizetype zeros = 0;
    while (zeros < newValue.text.size() && newValue.text[zeros] == QLatin1Char('0')) ++zeros;
    if (zeros == 0) return newValue;
    const QString shortened = newValue.text.mid(zeros);
    const int length = static_cast<int>(shortened.size());
    // "007" with caret 3 becomes "7" with 3 + 1 - 3 = 1; a lone "0" leaves an empty text.
    return TextEditingValue::withCaret(
        shortened, std::clamp(newValue.extent + length - static_cast<int>(newValue.text.size()), 0, length));
}

}  // namespace marvo
