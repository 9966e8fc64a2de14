#include "core/utils/input_formatter/sum_text_input_formatter.h"

#include <cmath>

#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

QString SumTextInputFormatter::_formatWithSpaces(const QString& digits) {
    QString out;
    const auto n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits[i];
    }
    return out;
}

TextEditingValue SumTextInputFormatter::_stripMinus(const TextEditingValue& value) {
    const int length = static_cast<int>(value.text.size());
    const int caret = std::clamp(value.extent, 0, length);
    int before = 0;
    for (int i = 0; i < caret; ++i)
        if (value.text[i] == QLatin1Char('-')) ++before;
    QString text = value.text;
    text.remove(QLatin1Char('-'));
    return TextEditingValue::withCaret(text, std::clamp(caret - before, 0, static_cast<int>(text.size())));
}

TextEditingValue SumTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                         const TextEditingValue& proposed) {
    const TextEditingValue newValue = _allowNegative ? proposed : _stripMinus(proposed);
    if (newValue.text.isEmpty()) return newValue;
    if (newValue.text == oldValue.text) return newValue;

    const int caret = newValue.extent;
    const int newLength = static_cast<int>(newValue.text.size());
    QString rest = newValue.text;
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative) rest.remove(0, 1);
    if (rest.isEmpty() || rest == QLatin1String(".") || rest == QLatin1String("-.")) return newValue;

    QStringList parts = rest.split(QLatin1Char('.'));
    QString whole = parts.takeFirst();
    whole.remove(QLatin1Char(' '));
    for (QChar c : whole)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return oldValue;

    QString result = (negative ? QStringLiteral("-") : QString()) + _formatWithSpaces(whole);
    if (!parts.isEmpty()) result += QLatin1Char('.') + parts.join(QLatin1Char('.'));

    const auto number = ParseExtensions::toNumNull(result);
    if (number && !std::isfinite(*number)) return oldValue;
    if (_maxValue && number && std::fabs(*number) > *_maxValue) {
        const double old = ParseExtensions::toNumNull(oldValue.text).value_or(0);
        if (std::fabs(*number) >= std::fabs(old)) return oldValue;
    }
    const int length = static_cast<int>(result.size());
    return TextEditingValue::withCaret(result, std::clamp(length + caret - newLength, 0, length));
}

TextEditingValue PositiveIntTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                                 const TextEditingValue& newValue) {
    qsizetype zeros = 0;
    while (zeros < newValue.text.size() && newValue.text[zeros] == QLatin1Char('0')) ++zeros;
    if (zeros == 0) return newValue;
    const QString shortened = newValue.text.mid(zeros);
    const int length = static_cast<int>(shortened.size());
    return TextEditingValue::withCaret(
        shortened, std::clamp(newValue.extent + length - static_cast<int>(newValue.text.size()), 0, length));
}

}  // namespace marvo
