#pragma once

#include <optional>

#include "core/utils/input_formatter/text_input_formatter.h"

namespace marvo {

// Groups the whole part of an amount by thousands while the user types, keeping the caret at the
// same distance from the end of the text.
class SumTextInputFormatter : public TextInputFormatter {
public:
    explicit SumTextInputFormatter(bool allowNegative = false, std::optional<double> maxValue = std::nullopt)
        : _allowNegative(allowNegative), _maxValue(maxValue) {}

    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override;

    [[nodiscard]] static QString _formatWithSpaces(const QString& digits);
    [[nodiscard]] static TextEditingValue _stripMinus(const TextEditingValue& value);

private:
    bool _allowNegative;
    std::optional<double> _maxValue;
};

// Drops leading zeros of whole-number fields (after a digits-only filter).
class PositiveIntTextInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override;
};

}  // namespace marvo
