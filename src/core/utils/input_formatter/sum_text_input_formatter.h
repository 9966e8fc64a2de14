#pragma once

#include "core/utils/input_formatter/text_input_formatter.h"

namespace marvo {

// Groups the whole part of an amount by thousands while the user types, keeping the caret at the
// same distance from the end of the text, and writes a typed comma or point as the language's
// decimal separator (`ParseExtensions::fieldDecimalSeparator`). It never makes a text into another
// number: a text that
// is not a plain number (a letter, an exponent, a second point, a minus where the field takes no
// sign) stays as typed, for the field's reader to refuse and say why; how large a number may be
// is the reader's to judge too.
class SumTextInputFormatter : public TextInputFormatter {
public:
    explicit SumTextInputFormatter(bool allowNegative = false) : _allowNegative(allowNegative) {}

    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override;

    [[nodiscard]] static QString _formatWithSpaces(const QString& digits);

private:
    bool _allowNegative;
};

// Drops leading zeros of whole-number fields (after a digits-only filter).
class PositiveIntTextInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override;
};

}  // namespace marvo
