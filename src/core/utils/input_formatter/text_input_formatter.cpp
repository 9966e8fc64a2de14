/*
 * Passes a proposed edit through a chain of formatters, and filters text one character at a time.
 * The filter shifts the selection as it drops characters, so the caret keeps its place among those
 * that stay.
 */
#include "core/utils/input_formatter/text_input_formatter.h"

#include <QRegularExpression>

namespace marvo {

TextEditingValue applyFormatters(const InputFormatters& formatters, const TextEditingValue& oldValue,
                                 TextEditingValue newValue) {
    for (const auto& f : formatters) newValue = f->formatEditUpdate(oldValue, newValue);
    return newValue;
}

std::shared_ptr<FilteringTextInputFormatter> FilteringTextInputFormatter::digitsOnly() {
    return std::make_shared<FilteringTextInputFormatter>(QStringLiteral("[0-9]"));
}

TextEditingValue FilteringTextInputFormatter::formatEditUpdate(const TextEditingValue&, const TextEditingValue& newValue) {
    const QRegularExpression allowed(QStringLiteral("^") + _allowedPattern + QStringLiteral("$"));
    TextEditingValue out;
    int base = newValue.base, extent = newValue.extent;
    for (qsizetype i = 0; i < newValue.text.size(); ++i) {
        if (allowed.match(QString(newValue.text[i])).hasMatch()) {
            out.text += newValue.text[i];
        } else {
            // A dropped character moves only the selection ends behind it: "1a2" with the caret at
            // 2 becomes "12" with the caret at 1.
            if (i < newValue.base) --base;
            if (i < newValue.extent) --extent;
        }
    }
    // Negative means no selection, which must stay so and not become position 0.
    out.base = newValue.base < 0 ? -1 : std::max(0, base);
    out.extent = newValue.extent < 0 ? -1 : std::max(0, extent);
    return out;
}

}  // namespace marvo
